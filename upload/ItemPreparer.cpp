#include "upload/ItemPreparer.h"

#include <algorithm>
#include <optional>

#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/FileFormat.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "platform/crypt/Base64.h"
#include "thumbnails/ProgressStages.h"
#include "thumbnails/SharedDecode.h"
#include "thumbnails/ThumbnailImaging.h"

namespace upload {

namespace {

std::u16string Decimal(std::int64_t number) {
  return com::Utf8ToUtf16(std::to_string(number));
}

std::u16string Decimal(std::uint64_t number) {
  return com::Utf8ToUtf16(std::to_string(number));
}

// Files up to this size are read whole once per preparation; larger ones are streamed.
constexpr std::uint64_t kReadWholeLimit = 1 << 20;

void CheckAbort(Pixova::IProgressHost& host) {
  if (host.CheckAbort()) Pixova::Raise(Pixova::AbortedException());
}

// The file open for one preparation: a file up to kReadWholeLimit read whole into memory
// (every reader then takes the same bytes without going back to the disk), a larger one as a
// file stream. Null when it cannot be opened.
com::ComPtr<com::IStream> OpenContents(const FileRecord& record) {
  com::ComPtr<com::IStream> file = record.OpenItemStream();
  if (!file) return nullptr;
  com::StreamStat stat;
  if (com::Failed(file->Stat(&stat, com::STATFLAG_DEFAULT)) || stat.size > kReadWholeLimit) {
    return file;
  }
  // Read to its end, not to its size: the files of /proc and /sys say they are empty and
  // have content all the same. One that goes on past the limit cannot be sent whole.
  constexpr std::size_t kPastLimit = static_cast<std::size_t>(kReadWholeLimit) + 1;
  std::vector<std::uint8_t> bytes(
      std::max<std::size_t>(static_cast<std::size_t>(stat.size) + 1, 4096));
  std::size_t got = 0;
  while (got < kPastLimit) {
    if (got == bytes.size()) bytes.resize(std::min(bytes.size() * 2, kPastLimit));
    std::size_t read = 0;
    if (com::Failed(file->Read(bytes.data() + got, bytes.size() - got, &read))) {
      // Whoever reads next meets the failure the way it always has.
      return file;
    }
    if (read == 0) break;
    got += read;
  }
  if (got > kReadWholeLimit && stat.size == 0) return nullptr;
  if (got > kReadWholeLimit) {
    // It grew past the limit while being read: sent from the file, as a large one is.
    file->Seek(0, com::SeekOrigin::Begin, nullptr);
    return file;
  }
  // A file that shrank since its size was read is sent as it is now.
  bytes.resize(got);
  return com::MakeObject<com::MemoryStream>(std::move(bytes), std::move(stat.name));
}

void AddExifFields(PreparedItem& out, com::IStream& stream, Pixova::IProgressHost& host,
                   const std::vector<std::uint32_t>& keys) {
  std::vector<thumbnails::ExifValue> values;
  try {
    thumbnails::Thumbnailer::RetrieveExifData(&stream, keys, &host, values);
  } catch (const Pixova::AbortedException&) {
    throw;
  } catch (const Pixova::Exception&) {
    // A file without EXIF data still sends every requested name, with an empty value.
    Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
    values.clear();
    for (const std::uint32_t key : keys) {
      std::u16string name;
      bool named = false;
      thumbnails::CatchLibraryFailure(
          [&] { named = Pixova::ExifDataStorage::KeyToString(key, name); });
      if (named) values.emplace_back(name, u"");
    }
  } catch (...) {
    return;
  }
  for (auto& value : values) out.fields.push_back(std::move(value));
}

}  // namespace

void PrepareItem(ItemHolder& item, PreparedItem& out, Pixova::IProgressHost& host,
                 const PrepareSettings& settings) {
  FileRecord& record = item.Record();
  const std::u16string& fileName = record.GetFileName();
  out = PreparedItem{};
  std::int32_t stages = settings.uploadSourceFile ? 1 : 0;
  for (const auto& thumbnail : settings.thumbnails) {
    if (thumbnail.fitMode != thumbnails::FitModeOff) ++stages;
  }
  if (stages == 0) return;
  thumbnails::ProgressStages range(&host, stages);

  const auto add = [&](std::u16string name, std::u16string value) {
    CheckAbort(host);
    out.fields.emplace_back(std::move(name), std::move(value));
  };
  // One opening of the file serves the header, the hashes, the EXIF values and the body.
  const com::ComPtr<com::IStream> contents = OpenContents(record);
  const thumbnails::HeaderFacts& image = record.GetImageFacts(contents.Get());
  add(u"Description", item.GetDescription());
  add(u"Width", Decimal(std::int64_t{image.size.width}));
  add(u"Height", Decimal(std::int64_t{image.size.height}));
  add(u"Angle", Decimal(std::int64_t{item.GetAngle()}));
  add(u"HorizontalResolution", Decimal(std::int64_t{image.horizontalDpi}));
  add(u"VerticalResolution", Decimal(std::int64_t{image.verticalDpi}));
  CheckAbort(host);
  if (contents) {
    for (const HashAlgorithm algorithm : settings.hashAlgorithms) {
      const auto digest = crypto::HashStream(*contents, algorithm);
      if (digest.empty()) continue;
      out.fields.emplace_back(u"HashCode" + HashAlgorithmName(algorithm),
                              com::Utf8ToUtf16(crypto::Base64Encode(digest)));
    }
    if (!settings.exifFields.empty()) AddExifFields(out, *contents, host, settings.exifFields);
  }

  // The full size: the low 32 bits alone would be negative or wrong above 2 GiB.
  out.fields.emplace_back(u"SourceFileSize", Decimal(record.GetFileSize()));
  const std::optional<FileTime> created = record.GetCreationTime();
  const std::optional<FileTime> modified = record.GetLastWriteTime();
  out.fields.emplace_back(u"SourceFileCreatedDateTime", FormatFileTime(created, false));
  out.fields.emplace_back(u"SourceFileLastModifiedDateTime", FormatFileTime(modified, false));
  out.fields.emplace_back(u"SourceFileCreatedDateTimeLocal", FormatFileTime(created, true));
  out.fields.emplace_back(u"SourceFileLastModifiedDateTimeLocal", FormatFileTime(modified, true));
  out.fields.emplace_back(u"FileName", fileName);

  if (settings.uploadSourceFile) {
    range.Next();
    host.SetProgressMaxValue(100);
    out.source = contents;
    if (!out.source) Pixova::Raise(Pixova::UnexpectedException(fileName));
    host.Increment(100);
    com::StreamStat stat;
    if (com::Failed(out.source->Stat(&stat, com::STATFLAG_NONAME))) {
      Pixova::Raise(Pixova::UnexpectedException(fileName));
    }
  }
  // Two or three thumbnails that need decoding are made from one decode of the file.
  std::vector<thumbnails::ThumbnailRequest> requests;
  for (const auto& thumbnail : settings.thumbnails) {
    if (thumbnail.fitMode != thumbnails::FitModeOff) {
      requests.push_back({thumbnail.fitMode, {thumbnail.width, thumbnail.height}});
    }
  }
  const std::unique_ptr<thumbnails::SharedDecode> shared =
      requests.size() > 1
          ? thumbnails::SharedDecode::Plan(record.GetPidl(), requests, item.GetAngle())
          : nullptr;
  for (std::size_t n = 0; n < settings.thumbnails.size(); ++n) {
    const ThumbnailSettings& thumbnail = settings.thumbnails[n];
    if (thumbnail.fitMode == thumbnails::FitModeOff) continue;
    range.Next();
    thumbnails::ThumbnailRequest request;
    request.fitMode = thumbnail.fitMode;
    request.box = {thumbnail.width, thumbnail.height};
    request.angle = item.GetAngle();
    request.keepExif = thumbnail.copyExif;
    request.jpegQuality = thumbnail.jpegQuality;
    request.host = &host;
    request.shared = shared.get();
    const auto [stream, size] =
        thumbnails::Thumbnailer::GetThumbnailForEverythingAsStream(record.GetPidl(), request);
    out.thumbnails[n] = stream;
    com::StreamStat stat;
    if (!out.thumbnails[n] || com::Failed(out.thumbnails[n]->Stat(&stat, com::STATFLAG_NONAME))) {
      Pixova::Raise(Pixova::UnexpectedException(fileName));
    }
    const std::u16string prefix = u"Thumbnail" + Decimal(std::int64_t(n + 1));
    out.fields.emplace_back(prefix + u"FileSize", Decimal(stat.size));
    out.fields.emplace_back(prefix + u"Width", Decimal(std::int64_t{size.width}));
    out.fields.emplace_back(prefix + u"Height", Decimal(std::int64_t{size.height}));
  }
}

std::u16string HashAlgorithmName(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::Md2:
      return u"MD2";
    case HashAlgorithm::Md5:
      return u"MD5";
    case HashAlgorithm::Sha1:
      return u"SHA";
  }
  return {};
}

std::u16string MimeTypeOfFileFormat(std::int32_t fileFormat) {
  switch (fileFormat) {
    case Pixova::FileFormatJpeg:
      return u"image/jpeg";
    case Pixova::FileFormatBmp:
      return u"image/bitmap";
    case Pixova::FileFormatPng:
      return u"image/png";
    case Pixova::FileFormatTiff:
      return u"image/tiff";
    case Pixova::FileFormatPcx:
      return u"image/pcx";
    case Pixova::FileFormatWbmp:
      return u"image/vnd.wap.wbmp";
    case Pixova::FileFormatGif:
      return u"image/gif";
    case Pixova::FileFormatPsd:
      return u"application/psd";
    case Pixova::FileFormatWebp:
      return u"image/webp";
    case Pixova::FileFormatHeic:
      return u"image/heic";
    case Pixova::FileFormatHeif:
      return u"image/heif";
    case Pixova::FileFormatAvif:
      return u"image/avif";
    default:
      return u"application/octet-stream";
  }
}

}  // namespace upload
