#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/com/Stream.h"
#include "platform/shell/Pidl.h"
#include "platform/shell/ShellFolder.h"
#include "thumbnails/Thumbnailer.h"

namespace upload {

// Modification and creation times as seconds and nanoseconds since 1970 (UTC).
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

// What is known of one file: where it is, and the facts read from it once on first use.
// The window thread, the panes' loaders and the upload worker read the same record, so
// each fact is filled behind its own once-flag and never changes after.
class FileRecord {
 public:
  explicit FileRecord(std::filesystem::path path, bool isFolder = false);
  FileRecord(const FileRecord&) = delete;
  FileRecord& operator=(const FileRecord&) = delete;

  const std::filesystem::path& GetPath() const { return path_; }
  const shell::Pidl& GetPidl() const { return pidl_; }
  // The full path; the name sent in "FileName".
  const std::u16string& GetFileName() const { return file_name_; }
  // The last component of the file name, the file name of the source part.
  std::u16string GetUploadFileName() const;
  bool IsFolder() const { return is_folder_; }

  // 0 when the file cannot be read; never truncated to 32 bits.
  std::uint64_t GetFileSize();
  std::optional<FileTime> GetCreationTime();
  std::optional<FileTime> GetLastWriteTime();
  // Whether the size and times could be read.
  bool HasFileFacts();

  // Image facts, read once through the thumbnailer, from `opened` when the caller has the
  // file open already; 0 x 0 and format 0 for a file that is not an image.
  const thumbnails::HeaderFacts& GetImageFacts(com::IStream* opened = nullptr) const;
  std::int32_t GetFileFormat() const { return GetImageFacts().fileFormat; }
  std::int32_t GetOriginalImageWidth() const { return GetImageFacts().size.width; }
  std::int32_t GetOriginalImageHeight() const { return GetImageFacts().size.height; }
  // Dots per inch of a JPEG or GIF file; 0 when unknown.
  std::int32_t GetOriginalImageHorizontalResolution() const {
    return GetImageFacts().horizontalDpi;
  }
  std::int32_t GetOriginalImageVerticalResolution() const { return GetImageFacts().verticalDpi; }
  // The type name the desktop shows for the file ("JPEG image").
  const std::u16string& GetTypeText() const;
  // The file's MIME type ("image/jpeg"), read with the type name.
  const std::string& GetMimeTypeName() const;

  // Opens the file for reading; null when it cannot be opened.
  com::ComPtr<com::IStream> OpenItemStream() const;

 private:
  struct FileFacts {
    bool known = false;
    std::uint64_t size = 0;
    std::optional<FileTime> created;
    std::optional<FileTime> modified;
  };
  const FileFacts& Facts();

  std::filesystem::path path_;
  shell::Pidl pidl_;
  std::u16string file_name_;
  bool is_folder_;
  std::once_flag facts_once_;
  FileFacts facts_;
  mutable std::once_flag image_once_;
  mutable thumbnails::HeaderFacts image_;
  mutable std::once_flag type_once_;
  mutable shell::ShellFolder::FileType type_;
};

// "YYYY:MM:DD HH:MM:SS" in UTC or in local time; empty when the time cannot be converted.
std::u16string FormatFileTime(const std::optional<FileTime>& time, bool local);

}  // namespace upload
