#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/crypt/Hasher.h"
#include "platform/shell/Pidl.h"
#include "thumbnails/Thumbnailer.h"

namespace Pixova {
class IProgressHost;
}

namespace upload {

// One thumbnail of an uploaded file, as the control's UploadThumbnailN... properties set it.
struct ThumbnailSettings {
  thumbnails::FitMode fitMode = thumbnails::FitModeOff;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t jpegQuality = 0;
  bool copyExif = false;
};

using crypto::HashAlgorithm;

// "MD2", "MD5" or "SHA", as the HashCode fields name them.
std::u16string HashAlgorithmName(HashAlgorithm algorithm);

// What one preparation sends, from the settings of the session.
struct PrepareSettings {
  bool uploadSourceFile = true;
  std::array<ThumbnailSettings, 3> thumbnails{};
  std::vector<HashAlgorithm> hashAlgorithms;
  // ExtractExif as EXIF keys of the imaging library, in the order named.
  std::vector<std::uint32_t> exifFields;
};

using TextField = std::pair<std::u16string, std::u16string>;

// What one file contributes to a package: its text fields in order and its data streams.
struct PreparedItem {
  std::vector<TextField> fields;
  com::ComPtr<com::IStream> source;
  std::array<com::ComPtr<com::IStream>, 3> thumbnails;
};

// Modification and creation times as seconds and nanoseconds since 1970 (UTC).
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

// One file of a list: its path, its facts read once on first use, the visitor's angle and
// description, and its upload weight. Facts are cached behind once-flags because the
// upload worker and the window thread read the same item.
class ItemHolder : public std::enable_shared_from_this<ItemHolder> {
 public:
  explicit ItemHolder(std::filesystem::path path, bool isFolder = false);
  virtual ~ItemHolder() = default;
  ItemHolder(const ItemHolder&) = delete;
  ItemHolder& operator=(const ItemHolder&) = delete;

  const std::filesystem::path& GetPath() const { return path_; }
  // The full path; the name sent in "FileName".
  const std::u16string& GetFileName() const { return file_name_; }
  // The last component of the file name, the file name of the source part.
  std::u16string GetUploadFileName() const;
  // 0 when the file cannot be read; never truncated to 32 bits.
  std::uint64_t GetFileSize();
  std::optional<FileTime> GetCreationTime();
  std::optional<FileTime> GetLastWriteTime();
  // Whether the size and times could be read.
  bool HasFileFacts();

  // Image facts, read once through the thumbnailer; 0 for a file that is not an image.
  std::int32_t GetFileFormat() const;
  std::int32_t GetOriginalImageWidth() const;
  std::int32_t GetOriginalImageHeight() const;
  // Dots per inch of a JPEG or GIF file; 0 when unknown.
  std::int32_t GetOriginalImageHorizontalResolution() const;
  std::int32_t GetOriginalImageVerticalResolution() const;
  // The type name the desktop shows for the file ("JPEG image").
  const std::u16string& GetTypeText() const;
  const shell::Pidl& GetPidl() const { return pidl_; }

  std::int32_t GetAngle() const { return angle_; }
  void SetAngle(std::int32_t angle) { angle_ = angle; }
  const std::u16string& GetDescription() const { return description_; }
  void SetDescription(std::u16string description) { description_ = std::move(description); }
  const std::u16string& GetGuid() const { return guid_; }
  bool IsFolder() const { return is_folder_; }
  bool IsChecked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  double GetWeight() const { return weight_; }
  void SetWeight(double weight) { weight_ = weight; }

  // Opens the file for reading; null when it cannot be opened.
  com::ComPtr<com::IStream> OpenItemStream() const;

  // Builds the fields and streams one upload of this file sends, reporting into `host`'s
  // user range. Raises AbortedException when the host asks to stop, UnexpectedException
  // when the source file cannot be opened.
  void Prepare(PreparedItem& out, Pixova::IProgressHost& host, const PrepareSettings& settings);

 private:
  struct FileFacts {
    bool known = false;
    std::uint64_t size = 0;
    std::optional<FileTime> created;
    std::optional<FileTime> modified;
  };
  const FileFacts& Facts();
  // Read once, from `opened` when the caller has the file open already, else by opening it.
  const thumbnails::HeaderFacts& Image(com::IStream* opened = nullptr) const;
  // The file open for one preparation: a file up to kReadWholeLimit read whole into memory
  // (every reader then takes the same bytes without going back to the disk), a larger one
  // as a file stream. Null when it cannot be opened.
  com::ComPtr<com::IStream> OpenContents() const;
  void AddExifFields(PreparedItem& out, com::IStream& stream, Pixova::IProgressHost& host,
                     const std::vector<std::uint32_t>& keys) const;

  std::filesystem::path path_;
  shell::Pidl pidl_;
  std::u16string file_name_;
  bool is_folder_;
  // The check box of a check-box pane, which starts clear and changes only by the visitor's
  // acts; an item of any other pane is chosen by being there, whatever this says.
  bool checked_ = false;
  std::int32_t angle_ = 0;
  std::u16string description_;
  std::u16string guid_;
  double weight_ = 0;
  std::once_flag facts_once_;
  FileFacts facts_;
  // Read from the window thread and the upload worker alike; each is filled once.
  mutable std::once_flag image_once_;
  mutable thumbnails::HeaderFacts image_;
  mutable std::once_flag type_once_;
  mutable std::u16string type_text_;
};

// MIME type of the source part for a file format code of the imaging library.
std::u16string MimeTypeOfFileFormat(std::int32_t fileFormat);

// "YYYY:MM:DD HH:MM:SS" in UTC or in local time; empty when the time cannot be converted.
std::u16string FormatFileTime(const std::optional<FileTime>& time, bool local);

}  // namespace upload
