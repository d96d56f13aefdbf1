#include "upload/ItemHolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "pixova/Common/ProgressHost.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"
#include "platform/com/FileStream.h"
#include "platform/com/Guid.h"
#include "platform/com/Unicode.h"
#include "platform/crypt/Base64.h"

namespace upload {

namespace {

std::u16string Decimal(std::int64_t number) {
  return com::Utf8ToUtf16(std::to_string(number));
}

std::u16string Decimal(std::uint64_t number) {
  return com::Utf8ToUtf16(std::to_string(number));
}

void CheckAbort(Pixova::IProgressHost& host) {
  if (host.CheckAbort()) Pixova::Raise(Pixova::AbortedException());
}

// Each preparation stage (source file, thumbnails) gets an equal share of the host's user
// range; the work of a stage reports inside it.
class StageRange {
 public:
  StageRange(Pixova::IProgressHost& host, std::int32_t stages)
      : host_(host),
        minimum_(host.GetUserProgressMinValue()),
        maximum_(host.GetUserProgressMaxValue()),
        step_(stages > 0 ? (static_cast<double>(maximum_) - minimum_) / stages : 0) {}

  void Enter() {
    host_.SetUserProgressMinValue(minimum_ + Pixova::Round(stage_ * step_));
    host_.SetUserProgressMaxValue(
        std::min(minimum_ + Pixova::Round((stage_ + 1) * step_), maximum_));
    ++stage_;
  }

 private:
  Pixova::IProgressHost& host_;
  std::int32_t minimum_;
  std::int32_t maximum_;
  double step_;
  std::int32_t stage_ = 0;
};

}  // namespace

ItemHolder::ItemHolder(std::filesystem::path path, bool isFolder)
    : path_(std::move(path)),
      file_name_(com::Utf8ToUtf16(path_.string())),
      is_folder_(isFolder),
      guid_(com::Utf8ToUtf16(com::Guid::Create().ToString())) {}

std::u16string ItemHolder::GetUploadFileName() const {
  const std::size_t slash = file_name_.find_last_of(u"\\/");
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

com::ComPtr<com::IStream> ItemHolder::OpenItemStream() const {
  return com::FileStream::Open(path_.string(), com::FileStream::Mode::Read);
}

void ItemHolder::Prepare(PreparedItem& out, Pixova::IProgressHost& host,
                         const PrepareSettings& settings) {
  out = PreparedItem{};
  std::int32_t stages = settings.uploadSourceFile ? 1 : 0;
  for (const auto& thumbnail : settings.thumbnails) {
    if (thumbnail.fitMode != 0) ++stages;
  }
  if (stages == 0) return;
  StageRange range(host, stages);

  const auto add = [&](std::u16string name, std::u16string value) {
    CheckAbort(host);
    out.fields.emplace_back(std::move(name), std::move(value));
  };
  add(u"Description", description_);
  add(u"Width", Decimal(std::int64_t{GetOriginalImageWidth()}));
  add(u"Height", Decimal(std::int64_t{GetOriginalImageHeight()}));
  add(u"Angle", Decimal(std::int64_t{angle_}));
  add(u"HorizontalResolution", Decimal(std::int64_t{GetOriginalImageHorizontalResolution()}));
  add(u"VerticalResolution", Decimal(std::int64_t{GetOriginalImageVerticalResolution()}));
  CheckAbort(host);
  if (!settings.hashAlgorithms.empty()) {
    if (const auto stream = OpenItemStream()) {
      for (const HashAlgorithm algorithm : settings.hashAlgorithms) {
        const auto digest = crypto::HashStream(*stream, algorithm);
        if (digest.empty()) continue;
        out.fields.emplace_back(u"HashCode" + HashAlgorithmName(algorithm),
                                com::Utf8ToUtf16(crypto::Base64Encode(digest)));
      }
    }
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
    range.Enter();
    host.SetProgressMaxValue(100);
    out.source = OpenItemStream();
    if (!out.source) Pixova::Raise(Pixova::UnexpectedException(file_name_));
    host.Increment(100);
    com::StreamStat stat;
    if (com::Failed(out.source->Stat(&stat, com::STATFLAG_NONAME))) {
      Pixova::Raise(Pixova::UnexpectedException(file_name_));
    }
  }
  for (const auto& thumbnail : settings.thumbnails) {
    if (thumbnail.fitMode == 0) continue;
    // The thumbnailer fills this stage; until then no thumbnail part is sent.
    range.Enter();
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
    case 1:
      return u"image/jpeg";
    case 2:
      return u"image/bitmap";
    case 3:
      return u"image/png";
    case 4:
      return u"image/tiff";
    case 5:
      return u"image/pcx";
    case 6:
      return u"image/vnd.wap.wbmp";
    case 7:
      return u"image/gif";
    case 8:
      return u"application/psd";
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
