/*
 * Reads each fact about a file once, on first request, behind its own std::call_once: statx for
 * the size and times, the thumbnailer for image header facts, the shell for the type name and MIME
 * type. Callers on any thread get the same stored result, and a failed read leaves the defaults.
 * FormatFileTime turns a FileTime into text.
 */
#include "upload/FileRecord.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/com/Unicode.h"
#include "platform/shell/ShellFolder.h"

namespace upload {

// path_ is declared first, so it holds the moved-in path before pidl_ and file_name_ are made from
// it.
FileRecord::FileRecord(std::filesystem::path path, bool isFolder)
    : path_(std::move(path)),
      pidl_(shell::Pidl::FromPath(path_)),
      file_name_(com::Utf8ToUtf16(path_.native())),
      is_folder_(isFolder) {}

// Only "/" separates folders here: a backslash is an ordinary character of a file name.
std::u16string FileRecord::GetUploadFileName() const {
  const std::size_t slash = file_name_.find_last_of(u'/');
  // "/photos/b.jpg" gives "b.jpg"; a name with no slash is returned whole.
  return slash == std::u16string::npos ? file_name_ : file_name_.substr(slash + 1);
}

const FileRecord::FileFacts& FileRecord::Facts() {
  std::call_once(facts_once_, [this] {
    struct statx info {};
    // When statx fails, known stays false and every fact keeps its default: size 0, no times.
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

std::uint64_t FileRecord::GetFileSize() {
  return Facts().size;
}

std::optional<FileTime> FileRecord::GetCreationTime() {
  return Facts().created;
}

std::optional<FileTime> FileRecord::GetLastWriteTime() {
  return Facts().modified;
}

bool FileRecord::HasFileFacts() {
  return Facts().known;
}

const thumbnails::HeaderFacts& FileRecord::GetImageFacts(com::IStream* opened) const {
  std::call_once(image_once_, [this, opened] {
    thumbnails::HeaderFacts facts;
    // A file the library does not read, or cannot read, keeps 0 x 0 and format 0.
    Pixova::CatchAll([&] {
      // The caller's open stream is used when given, instead of opening the file a second time.
      com::ComPtr<com::IStream> stream(opened);
      if (!stream) stream = OpenItemStream();
      if (stream) facts = thumbnails::Thumbnailer::RetrieveHeaderFacts(stream.Get());
    });
    Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
    image_ = facts;
  });
  return image_;
}

const std::u16string& FileRecord::GetTypeText() const {
  std::call_once(type_once_, [this] { type_ = shell::ShellFolder::GetFileType(pidl_); });
  return type_.name;
}

const std::string& FileRecord::GetMimeTypeName() const {
  // Called for its once-only fill of type_, which carries both the type name and the MIME name.
  GetTypeText();
  return type_.mimeName;
}

com::ComPtr<com::IStream> FileRecord::OpenItemStream() const {
  com::ComPtr<com::IStream> stream;
  if (com::Failed(thumbnails::Thumbnailer::OpenItemStream(pidl_, &stream))) return nullptr;
  return stream;
}

std::u16string FormatFileTime(const std::optional<FileTime>& time, bool local) {
  if (!time) return {};
  const std::time_t seconds = static_cast<std::time_t>(time->seconds);
  std::tm parts{};
  if ((local ? ::localtime_r(&seconds, &parts) : ::gmtime_r(&seconds, &parts)) == nullptr)
    return {};
  char text[32];
  // The seconds 0 in UTC give "1970:01:01 00:00:00"; snprintf reports the length it needed, so a
  // result that would not fit gives an empty string.
  if (std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", parts.tm_year + 1900,
                    parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                    parts.tm_sec) >= static_cast<int>(sizeof text)) {
    return {};
  }
  return com::Utf8ToUtf16(text);
}

}  // namespace upload
