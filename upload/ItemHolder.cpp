#include "upload/ItemHolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/FileFormat.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "platform/com/Guid.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Unicode.h"
#include "platform/crypt/Base64.h"
#include "platform/shell/ShellFolder.h"
#include "thumbnails/ProgressStages.h"
#include "thumbnails/SharedDecode.h"
#include "thumbnails/ThumbnailImaging.h"
#include "thumbnails/Thumbnailer.h"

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

}  // namespace

ItemHolder::ItemHolder(std::filesystem::path path, bool isFolder)
    : path_(std::move(path)),
      pidl_(shell::Pidl::FromPath(path_)),
      file_name_(com::Utf8ToUtf16(path_.native())),
      is_folder_(isFolder),
      guid_(com::Utf8ToUtf16(com::Guid::Create().ToString())) {}

// Only "/" separates folders here: a backslash is an ordinary character of a file name.
std::u16string ItemHolder::GetUploadFileName() const {
  const std::size_t slash = file_name_.find_last_of(u'/');
  return slash == std::u16string::npos ? file_name_ : file_name_.substr(slash + 1);
}

const ItemHolder::FileFacts& ItemHolder::Facts() {
  std::call_once(facts_once_, [this] {
    struct statx info {};
    if (::statx(AT_FDCWD, path_.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0) {
      return;
    }
    facts_.known = true;
    facts_.size = info.stx_size;
    if (info.stx_mask & STATX_MTIME) {
      facts_.modified = FileTime{info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec};
    }
    // Not every file system keeps a creation time; without one the field stays empty.
    if (info.stx_mask & STATX_BTIME) {
      facts_.created = FileTime{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
    }
  });
  return facts_;
}

std::uint64_t ItemHolder::GetFileSize() {
  return Facts().size;
}

std::optional<FileTime> ItemHolder::GetCreationTime() {
  return Facts().created;
}

std::optional<FileTime> ItemHolder::GetLastWriteTime() {
  return Facts().modified;
}

bool ItemHolder::HasFileFacts() {
  return Facts().known;
}

const thumbnails::HeaderFacts& ItemHolder::Image(com::IStream* opened) const {
  std::call_once(image_once_, [this, opened] {
    thumbnails::HeaderFacts facts;
    // A file the library does not read, or cannot read, keeps 0 x 0 and format 0.
    Pixova::CatchAll([&] {
      com::ComPtr<com::IStream> stream(opened);
      if (!stream) stream = OpenItemStream();
      if (stream) facts = thumbnails::Thumbnailer::RetrieveHeaderFacts(stream.Get());
    });
    Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
    image_ = facts;
  });
  return image_;
}

std::int32_t ItemHolder::GetFileFormat() const {
  return Image().fileFormat;
}

std::int32_t ItemHolder::GetOriginalImageWidth() const {
  return Image().size.width;
}

std::int32_t ItemHolder::GetOriginalImageHeight() const {
  return Image().size.height;
}

std::int32_t ItemHolder::GetOriginalImageHorizontalResolution() const {
  return Image().horizontalDpi;
}

std::int32_t ItemHolder::GetOriginalImageVerticalResolution() const {
  return Image().verticalDpi;
}

const std::u16string& ItemHolder::GetTypeText() const {
  std::call_once(type_once_, [this] { type_text_ = shell::ShellFolder::GetTypeName(pidl_); });
  return type_text_;
}

com::ComPtr<com::IStream> ItemHolder::OpenItemStream() const {
  com::ComPtr<com::IStream> stream;
  if (com::Failed(thumbnails::Thumbnailer::OpenItemStream(pidl_, &stream))) return nullptr;
  return stream;
}

com::ComPtr<com::IStream> ItemHolder::OpenContents() const {
  com::ComPtr<com::IStream> file = OpenItemStream();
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

void ItemHolder::AddExifFields(PreparedItem& out, com::IStream& stream, Pixova::IProgressHost& host,
                               const std::vector<std::uint32_t>& keys) const {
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

void ItemHolder::Prepare(PreparedItem& out, Pixova::IProgressHost& host,
                         const PrepareSettings& settings) {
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
  const com::ComPtr<com::IStream> contents = OpenContents();
  const thumbnails::HeaderFacts& image = Image(contents.Get());
  add(u"Description", description_);
  add(u"Width", Decimal(std::int64_t{image.size.width}));
  add(u"Height", Decimal(std::int64_t{image.size.height}));
  add(u"Angle", Decimal(std::int64_t{angle_}));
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

  const FileFacts& facts = Facts();
  // The full size: the low 32 bits alone would be negative or wrong above 2 GiB.
  out.fields.emplace_back(u"SourceFileSize", Decimal(facts.size));
  out.fields.emplace_back(u"SourceFileCreatedDateTime", FormatFileTime(facts.created, false));
  out.fields.emplace_back(u"SourceFileLastModifiedDateTime", FormatFileTime(facts.modified, false));
  out.fields.emplace_back(u"SourceFileCreatedDateTimeLocal", FormatFileTime(facts.created, true));
  out.fields.emplace_back(u"SourceFileLastModifiedDateTimeLocal",
                          FormatFileTime(facts.modified, true));
  out.fields.emplace_back(u"FileName", file_name_);

  if (settings.uploadSourceFile) {
    range.Next();
    host.SetProgressMaxValue(100);
    out.source = contents;
    if (!out.source) Pixova::Raise(Pixova::UnexpectedException(file_name_));
    host.Increment(100);
    com::StreamStat stat;
    if (com::Failed(out.source->Stat(&stat, com::STATFLAG_NONAME))) {
      Pixova::Raise(Pixova::UnexpectedException(file_name_));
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
      requests.size() > 1 ? thumbnails::SharedDecode::Plan(pidl_, requests, angle_) : nullptr;
  for (std::size_t n = 0; n < settings.thumbnails.size(); ++n) {
    const ThumbnailSettings& thumbnail = settings.thumbnails[n];
    if (thumbnail.fitMode == thumbnails::FitModeOff) continue;
    range.Next();
    thumbnails::ThumbnailRequest request;
    request.fitMode = thumbnail.fitMode;
    request.box = {thumbnail.width, thumbnail.height};
    request.angle = angle_;
    request.keepExif = thumbnail.copyExif;
    request.jpegQuality = thumbnail.jpegQuality;
    request.host = &host;
    request.shared = shared.get();
    const auto [stream, size] =
        thumbnails::Thumbnailer::GetThumbnailForEverythingAsStream(pidl_, request);
    out.thumbnails[n] = stream;
    com::StreamStat stat;
    if (!out.thumbnails[n] || com::Failed(out.thumbnails[n]->Stat(&stat, com::STATFLAG_NONAME))) {
      Pixova::Raise(Pixova::UnexpectedException(file_name_));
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

std::u16string FormatFileTime(const std::optional<FileTime>& time, bool local) {
  if (!time) return {};
  const std::time_t seconds = static_cast<std::time_t>(time->seconds);
  std::tm parts{};
  if ((local ? ::localtime_r(&seconds, &parts) : ::gmtime_r(&seconds, &parts)) == nullptr)
    return {};
  char text[32];
  if (std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", parts.tm_year + 1900,
                    parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                    parts.tm_sec) >= static_cast<int>(sizeof text)) {
    return {};
  }
  return com::Utf8ToUtf16(text);
}

}  // namespace upload
