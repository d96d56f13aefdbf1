#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pixova/metadata/exif/ExifTypes.h"

namespace Pixova {

class BitmapData;

class TiffBlockReader;

// An embedded thumbnail as the file data it is decoded from (its JPEG data, or a small TIFF
// file holding an uncompressed thumbnail's strips), with its resolution in dots per inch.
struct ExifThumbnail {
  std::vector<std::uint8_t> data;
  bool uncompressed = false;
  double dpiX = 72.0;
  double dpiY = 72.0;
};

// The TIFF-structured EXIF block: five directories of tagged values, the embedded
// thumbnail and the Photoshop thumbnail.
class ExifData final {
 public:
  using Table = std::map<std::uint16_t, ExifEntry>;

  static constexpr int kThumbnailQuality = 90;
  static constexpr std::uint16_t kMakerNoteTag = 37500;

  // Parses a block that starts with the TIFF header. Raises ArgumentException for a block
  // that is not TIFF-structured; bad single entries and bad sub-directories are skipped.
  void Initialize(std::span<const std::uint8_t> block);
  // The same over a block read through `reader`, such as a whole TIFF file.
  void Initialize(const TiffBlockReader& reader);
  void Clear();
  bool IsEmpty() const;

  // The APP1 payload, starting with "Exif\0\0". Raises JpegMarkerException when it could
  // exceed one marker segment.
  std::vector<std::uint8_t> SerializeForJpeg() const;
  // Whether SerializeForJpeg's bound, with the thumbnail's size estimated, stays below
  // 65,535 bytes.
  bool FitsInJpegSegment() const;

  // The value text of a tag: false and an empty text when absent.
  bool GetTagString(std::uint16_t tag, ExifIfd ifd, std::u16string* pTagStr) const;

  ExifByteOrder ByteOrder() const { return order_; }
  void SetByteOrder(ExifByteOrder order) { order_ = order; }
  bool WriteMakerNote() const { return write_maker_note_; }
  void SetWriteMakerNote(bool write) { write_maker_note_ = write; }
  // Where the maker note's data stood in the parsed block, 0 when unknown.
  std::uint32_t MakerNoteOffset() const { return maker_note_offset_; }

  const Table& GetTable(ExifIfd ifd) const;
  const ExifEntry* FindEntry(ExifIfd ifd, std::uint16_t tag) const;
  void SetEntry(ExifIfd ifd, std::uint16_t tag, ExifEntry entry);
  bool RemoveEntry(ExifIfd ifd, std::uint16_t tag);

  const ExifThumbnail* GetThumbnail() const { return has_thumbnail_ ? &thumbnail_ : nullptr; }
  void SetThumbnail(ExifThumbnail thumbnail);
  // The thumbnail decoded, with its resolution; null without one. Damaged data raises the
  // decoder's exception.
  std::shared_ptr<BitmapData> DecodeThumbnail() const;
  // Replaces the thumbnail by `bitmap` encoded as JPEG at kThumbnailQuality.
  void SetThumbnailBitmap(const BitmapData& bitmap);
  void RemoveThumbnail();
  // The JPEG data of a Photoshop thumbnail resource, empty when there is none.
  const std::vector<std::uint8_t>& PhotoshopThumbnail() const { return photoshop_thumbnail_; }

 private:
  std::uint32_t ParseIfdSection(const TiffBlockReader& reader, std::uint32_t offset,
                                std::uint32_t enIfdId);
  void ParseIfdField(const TiffBlockReader& reader, std::uint64_t entryOffset, ExifIfd ifd);
  void ParseSubIfd(const TiffBlockReader& reader, const ExifEntry& pointer, ExifIfd ifd);
  void ParseThumbnail(const TiffBlockReader& reader);
  void ParseUncompressedThumbnail(const TiffBlockReader& reader);
  void ParseJpegCompressedThumbnail(const TiffBlockReader& reader, std::uint32_t offset,
                                    std::uint32_t length);
  void ValidateUncompressedThumbnail() const;
  void ParsePhotoshopTag(std::span<const std::uint8_t> data);
  void ReadThumbnailResolution();
  // The thumbnail as the JPEG data an APP1 block carries.
  std::vector<std::uint8_t> ThumbnailJpeg() const;

  // The bound of the serialised size, with `thumbnailSize` bytes of thumbnail data.
  std::uint64_t SerializedSizeBound(std::uint64_t thumbnailSize) const;

  ExifByteOrder order_ = ExifByteOrder::LittleEndian;
  bool write_maker_note_ = false;
  std::uint32_t maker_note_offset_ = 0;
  std::array<Table, kExifIfdCount> tables_;
  bool has_thumbnail_ = false;
  ExifThumbnail thumbnail_;
  std::vector<std::uint8_t> photoshop_thumbnail_;
  // Directories parsed so far by Initialize, so that offset loops end.
  std::uint32_t parsed_ifds_ = 0;
};

}  // namespace Pixova
