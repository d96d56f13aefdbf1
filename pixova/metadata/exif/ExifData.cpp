/*
 * Holds EXIF tags as one table per directory, indexed by `ExifIfd`, together with a thumbnail and
 * any thumbnail found in a Photoshop resource. `Initialize` parses a TIFF-structured block: it
 * reads the header, the first directory and the one chained after it, the sub-directories reached
 * through pointer tags, and then the thumbnail. The `parsed_ifds_` bit mask keeps any directory
 * from being entered twice. `SerializeForJpeg` rebuilds the block for a JPEG APP1 segment from the
 * tables. It drops tags that it regenerates itself, adds fresh pointer and thumbnail entries, lays
 * out every directory, and writes them with offsets counted from the TIFF header. A maker note can
 * be kept at its parsed offset.
 */
#include "pixova/metadata/exif/ExifData.h"

#include <algorithm>
#include <cstring>

#include "pixova/Common/BitmapData.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/AdobeResourceBlockIterator.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifTagTable.h"
#include "pixova/metadata/exif/ExifThumbnailTiff.h"
#include "pixova/metadata/exif/ExifValueFormatter.h"
#include "pixova/metadata/exif/TiffBlockReader.h"
#include "pixova/metadata/exif/TiffBlockWriter.h"
#include "platform/com/MemoryStream.h"

namespace Pixova {
namespace {

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kYResolution = 283;
constexpr std::uint16_t kResolutionUnit = 296;
constexpr std::uint16_t kJpegOffset = 513;
constexpr std::uint16_t kJpegLength = 514;
constexpr std::uint16_t kExifPointer = 34665;
constexpr std::uint16_t kGpsPointer = 34853;
constexpr std::uint16_t kInteropPointer = 40965;
constexpr std::uint16_t kPhotoshop = 34377;
// A directory's entry count is stored in 16 bits.
constexpr std::size_t kMaxTags = 65535;
constexpr std::uint16_t kIfdType = 13;
// The length field of a JPEG segment is 16 bits wide.
constexpr std::uint64_t kMaxSegment = 65535;
constexpr std::uint32_t kMaxUncompressedThumbnailSide = 400;
constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

std::size_t Index(ExifIfd ifd) {
  return static_cast<std::size_t>(ifd);
}

// Written by the encoder from the picture itself, or by this writer.
bool IsNeverWritten(std::uint16_t tag) {
  // Both ranges include their ends: tags 256 to 259 and 277 to 279.
  return (tag >= kImageWidth && tag <= kCompression) || tag == 262 || tag == kStripOffsets ||
         (tag >= 277 && tag <= kStripByteCounts) || tag == 284 || tag == kJpegOffset ||
         tag == kJpegLength || tag == 530 || tag == kExifPointer || tag == kGpsPointer ||
         tag == kInteropPointer || tag == kPhotoshop;
}

// Values start on even offsets: a size of 5 becomes 6, and 6 stays 6.
std::uint64_t Padded(std::uint64_t size) {
  return size + (size & 1);
}

// The product is taken in 64 bits, so a count near 2^32 times an 8-byte type cannot overflow.
std::uint64_t ValueSize(const ExifEntry& entry) {
  return std::uint64_t{entry.count} * ExifTagTable::TypeSize(entry.type);
}

// `data` is kept in host byte order, the same order the parser leaves it in. For Short, each word
// becomes 2 bytes and the count is the number of words. For 8-byte types, two words make one
// element: {n, 100000} as Rational gives count 1.
ExifEntry MakeEntry(ExifDataType type, std::initializer_list<std::uint32_t> words) {
  ExifEntry entry;
  entry.type = type;
  const std::uint32_t size = ExifTagTable::TypeSize(type);
  entry.count = static_cast<std::uint32_t>(words.size() * 4 / (size == 8 ? 8 : 4));
  for (std::uint32_t word : words) {
    if (type == ExifDataType::Short) {
      const auto value = static_cast<std::uint16_t>(word);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
      entry.data.insert(entry.data.end(), bytes, bytes + 2);
    } else {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&word);
      entry.data.insert(entry.data.end(), bytes, bytes + 4);
    }
  }
  if (type == ExifDataType::Short) entry.count = static_cast<std::uint32_t>(words.size());
  return entry;
}

ExifEntry ResolutionEntry(double dpi) {
  // Clamping to 42949 keeps 42949 × 100000 below 2^32. For example, 72 dpi becomes 7200000/100000,
  // and fractions below 0.00001 are cut off by the cast.
  const double scaled = std::clamp(dpi, 0.0, 42949.0) * 100000.0;
  return MakeEntry(ExifDataType::Rational, {static_cast<std::uint32_t>(scaled), 100000});
}

double RationalValue(const ExifEntry* entry) {
  // A missing entry, another type, no elements or a zero denominator all read as 0.
  if (entry == nullptr || entry->type != ExifDataType::Rational || entry->count == 0) return 0.0;
  const UnsignedRational value = entry->RationalAt(0);
  return value.denominator == 0 ? 0.0 : double(value.numerator) / value.denominator;
}

// Runs a sub-parse whose failure must not stop the parse: it stays recorded for the thread.
template <class Body>
void Tolerate(Body&& body) {
  // Library exceptions are dropped here without being recorded; only other exceptions are pushed
  // to the thread's exception record.
  try {
    body();
  } catch (const Exception&) {
  } catch (...) {
    ExceptionManager::PushStdException(CurrentThreadId());
  }
}

// JPEG data at the thumbnail quality.
std::vector<std::uint8_t> EncodeThumbnail(const BitmapData& bitmap) {
  // The bitmap is converted to 24-bit RGB and written as JPEG into a memory stream. The inner
  // scope detaches and destroys the encoder before `Data()` is read, so the stream holds complete
  // output.
  try {
    auto stream = com::MakeObject<com::MemoryStream>();
    {
      const std::unique_ptr<MetaData> encoder = MetaData::CreateWrite(FileFormatJpeg, stream.Get());
      MetaDataItem quality(ItemQuality);
      quality.Set(ExifData::kThumbnailQuality);
      encoder->SetItem(quality);
      MetaDataItem frame(ItemFrame);
      ColorSpaceManager colors;
      frame.Set(std::shared_ptr<BitmapData>(colors.TransformBitmapData(bitmap, Format24bppRgb)));
      encoder->SetItem(frame);
      encoder->Detach();
    }
    return stream->Data();
  } catch (const Exception&) {
    // Only library exceptions are turned into this message; any other exception passes through
    // unchanged.
    Raise(UnexpectedException(u"Error during thumbnail encoding."));
  }
}

}  // namespace

void ExifData::Clear() {
  // `order_` and `parsed_ifds_` are not reset here; `Initialize` sets them itself.
  for (Table& table : tables_) table.clear();
  maker_note_offset_ = 0;
  RemoveThumbnail();
  photoshop_thumbnail_.clear();
}

bool ExifData::IsEmpty() const {
  // A Photoshop thumbnail alone does not make the object non-empty.
  return !has_thumbnail_ &&
         std::all_of(tables_.begin(), tables_.end(), [](const Table& t) { return t.empty(); });
}

const ExifData::Table& ExifData::GetTable(ExifIfd ifd) const {
  ExifTagTable::ValidateIfd(ifd);
  return tables_[Index(ifd)];
}

const ExifEntry* ExifData::FindEntry(ExifIfd ifd, std::uint16_t tag) const {
  const Table& table = GetTable(ifd);
  const auto found = table.find(tag);
  return found == table.end() ? nullptr : &found->second;
}

void ExifData::SetEntry(ExifIfd ifd, std::uint16_t tag, ExifEntry entry) {
  ExifTagTable::ValidateIfd(ifd);
  Table& table = tables_[Index(ifd)];
  // At the 65535 limit an existing tag can still be replaced; only adding a new tag raises.
  if (table.size() >= kMaxTags && !table.contains(tag)) {
    Raise(UnexpectedException(u"Number of EXIF tags exceeds limit of 65535 tags"));
  }
  table[tag] = std::move(entry);
}

bool ExifData::RemoveEntry(ExifIfd ifd, std::uint16_t tag) {
  ExifTagTable::ValidateIfd(ifd);
  return tables_[Index(ifd)].erase(tag) != 0;
}

void ExifData::SetThumbnail(ExifThumbnail thumbnail) {
  thumbnail_ = std::move(thumbnail);
  has_thumbnail_ = true;
}

std::shared_ptr<BitmapData> ExifData::DecodeThumbnail() const {
  if (!has_thumbnail_) return nullptr;
  // The reader picks the format from the bytes, which are either JPEG or a TIFF built from strips.
  // The stored dpi then overrides whatever resolution the decoder gives.
  auto stream = com::MakeObject<com::MemoryStream>(thumbnail_.data);
  const std::unique_ptr<MetaData> decoder = MetaData::CreateRead(stream.Get());
  MetaDataItem frame(ItemFrame);
  decoder->GetItem(frame);
  auto bitmap = frame.Get<std::shared_ptr<BitmapData>>();
  bitmap->SetHorizontalResolution(thumbnail_.dpiX);
  bitmap->SetVerticalResolution(thumbnail_.dpiY);
  return bitmap;
}

void ExifData::SetThumbnailBitmap(const BitmapData& bitmap) {
  ExifThumbnail thumbnail;
  thumbnail.dpiX = bitmap.GetHorizontalResolution();
  thumbnail.dpiY = bitmap.GetVerticalResolution();
  thumbnail.data = EncodeThumbnail(bitmap);
  SetThumbnail(std::move(thumbnail));
}

std::vector<std::uint8_t> ExifData::ThumbnailJpeg() const {
  // JPEG data passes through unchanged. An uncompressed thumbnail is decoded and encoded again as
  // JPEG, because the JPEG writer stores thumbnails only as JPEG.
  if (!thumbnail_.uncompressed) return thumbnail_.data;
  std::shared_ptr<BitmapData> bitmap;
  try {
    bitmap = DecodeThumbnail();
  } catch (const Exception&) {
    Raise(UnexpectedException(u"Error during thumbnail encoding."));
  }
  return EncodeThumbnail(*bitmap);
}

void ExifData::RemoveThumbnail() {
  thumbnail_ = {};
  has_thumbnail_ = false;
}

void ExifData::Initialize(std::span<const std::uint8_t> block) {
  const TiffBlockReader reader(block);
  Initialize(reader);
}

void ExifData::Initialize(const TiffBlockReader& blockReader) {
  PassLibraryExceptions([&] {
    // The copy lets `SetOrder` change byte order without touching the caller's reader.
    TiffBlockReader reader = blockReader;
    auto wrongHeader = [] {
      Raise(ArgumentException(u"pReader", u"Wrong or corrupted TIFF-header has been specified."));
    };
    if (reader.Size() < 8) wrongHeader();
    const auto header = reader.Bytes(0, 2);
    if (header[0] == 'M' && header[1] == 'M') {
      reader.SetOrder(ExifByteOrder::BigEndian);
    } else if (header[0] == 'I' && header[1] == 'I') {
      reader.SetOrder(ExifByteOrder::LittleEndian);
    } else {
      wrongHeader();
    }
    // The 8-byte header is the byte-order mark, the value 42 and then the offset of the first
    // directory.
    if (reader.Read16(2) != 42) wrongHeader();
    order_ = reader.Order();

    // Tables are cleared only once the header has passed its checks, so a bad header leaves
    // earlier contents in place.
    Clear();
    parsed_ifds_ = 0;
    const std::uint32_t next = ParseIfdSection(reader, reader.Read32(4), 0);
    // Only the first two directories of the chain are followed; the second is stored as the
    // thumbnail directory.
    if (next != 0) ParseIfdSection(reader, next, 1);
    ParseThumbnail(reader);
  });
}

std::uint32_t ExifData::ParseIfdSection(const TiffBlockReader& reader, std::uint32_t offset,
                                        std::uint32_t enIfdId) {
  // Each directory id owns one bit in `parsed_ifds_`. A pointer that leads to a directory already
  // parsed raises here, and `Tolerate` then absorbs that error for sub-directories.
  if (enIfdId >= kExifIfdCount) Raise(ArgumentOutOfRangeException(u"enIfdId"));
  // A directory is parsed once: pointers that lead back into parsed ones are ignored.
  const std::uint32_t bit = 1u << enIfdId;
  if (parsed_ifds_ & bit) {
    Raise(ArgumentException(u"enIfdId", u"The directory has been parsed already."));
  }
  parsed_ifds_ |= bit;
  const std::uint16_t count = reader.Read16(offset);
  const std::uint64_t nextAt = std::uint64_t{offset} + 2 + 12 * std::uint64_t{count};
  // The next-directory offset is read before any entry: for offset 8 and 3 entries it sits at 8 +
  // 2 + 36 = 46. A truncated directory therefore fails as a whole, with no partial entries.
  const std::uint32_t next = reader.Read32(nextAt);
  for (std::uint32_t i = 0; i < count; ++i) {
    ParseIfdField(reader, std::uint64_t{offset} + 2 + 12 * std::uint64_t{i},
                  static_cast<ExifIfd>(enIfdId));
  }
  return next;
}

void ExifData::ParseIfdField(const TiffBlockReader& reader, std::uint64_t entryOffset,
                             ExifIfd ifd) {
  ExifEntry entry;
  std::uint16_t tag = 0;
  try {
    tag = reader.Read16(entryOffset);
    const std::uint16_t type = reader.Read16(entryOffset + 2);
    entry.count = reader.Read32(entryOffset + 4);
    // An IFD-typed value (libtiff writes sub-directory pointers so) is a 32-bit offset.
    entry.type = type == kIfdType ? ExifDataType::Long : static_cast<ExifDataType>(type);
    const std::uint32_t size = ExifTagTable::TypeSize(entry.type);
    const std::uint64_t length = std::uint64_t{entry.count} * size;
    if (length == 0) return;
    // Values of 4 bytes or less sit in the entry itself, at entryOffset + 8; longer values are
    // found through the offset stored there.
    const std::uint64_t dataOffset = length <= 4 ? entryOffset + 8 : reader.Read32(entryOffset + 8);
    const auto bytes = reader.Bytes(dataOffset, length);
    if (size == 1) {
      entry.data.assign(bytes.begin(), bytes.end());
      // ASCII text without a terminator gets one added and its count raised by one, so "abc" with
      // count 3 becomes count 4.
      if (entry.type == ExifDataType::Ascii && entry.data.back() != 0) {
        entry.data.push_back(0);
        ++entry.count;
      }
    } else {
      // Values are converted from file order to host order element by element; 8-byte types such
      // as rationals are read as two 32-bit halves.
      const std::uint32_t word = size == 8 ? 4 : size;
      entry.data.resize(bytes.size());
      for (std::uint64_t at = 0; at < length; at += word) {
        if (word == 2) {
          const std::uint16_t value = reader.Read16(dataOffset + at);
          std::memcpy(&entry.data[at], &value, 2);
        } else {
          const std::uint32_t value = reader.Read32(dataOffset + at);
          std::memcpy(&entry.data[at], &value, 4);
        }
      }
    }
    if (ifd == ExifIfd::Exif && tag == kMakerNoteTag) {
      // The offset is relative to the TIFF header. `SerializeForJpeg` uses it to put the maker
      // note back at the same place.
      maker_note_offset_ = static_cast<std::uint32_t>(dataOffset);
    }
  } catch (const Exception&) {
    return;  // this entry only is dropped
  }

  // The pointer entry stays in the table even when parsing its sub-directory fails.
  SetEntry(ifd, tag, entry);
  if (tag == kExifPointer) {
    Tolerate([&] { ParseSubIfd(reader, entry, ExifIfd::Exif); });
  } else if (tag == kGpsPointer) {
    Tolerate([&] { ParseSubIfd(reader, entry, ExifIfd::Gps); });
  } else if (tag == kInteropPointer) {
    Tolerate([&] { ParseSubIfd(reader, entry, ExifIfd::Interoperability); });
  } else if (tag == kPhotoshop) {
    Tolerate([&] { ParsePhotoshopTag(entry.data); });
  }
}

void ExifData::ParseSubIfd(const TiffBlockReader& reader, const ExifEntry& pointer, ExifIfd ifd) {
  if (pointer.type != ExifDataType::Long && pointer.type != ExifDataType::Short) {
    Raise(ArgumentException(u"enIfdId", u"Directory pointer is not an offset."));
  }
  // Only the first value of the pointer is used as the directory offset.
  ParseIfdSection(reader, pointer.UnsignedAt(0), static_cast<std::uint32_t>(ifd));
}

void ExifData::ParsePhotoshopTag(std::span<const std::uint8_t> data) {
  if (data.size() < 12) return;
  AdobeResourceBlockIterator blocks(data);
  while (const auto block = blocks.Next()) {
    // The first block with a matching id and more than 28 bytes wins; its first 28 bytes are
    // skipped.
    if ((block->id == 1033 || block->id == 1036) && block->data.size() > 28) {
      photoshop_thumbnail_.assign(block->data.begin() + 28, block->data.end());
      return;
    }
  }
}

void ExifData::ParseThumbnail(const TiffBlockReader& reader) {
  const Table& ifd1 = tables_[Index(ExifIfd::Thumbnail)];
  // Strip offsets take precedence over the JPEG offset and length tags.
  if (ifd1.contains(kStripOffsets)) {
    Tolerate([&] { ParseUncompressedThumbnail(reader); });
    return;
  }
  const ExifEntry* offset = FindEntry(ExifIfd::Thumbnail, kJpegOffset);
  if (offset == nullptr) return;
  const ExifEntry* length = FindEntry(ExifIfd::Thumbnail, kJpegLength);
  // An offset without a length raises outside `Tolerate`, so the error ends the whole `Initialize`
  // call.
  if (length == nullptr) {
    Raise(UnexpectedException(
        u"Thumbnail length tag cannot be found while thumbnail offset tag is presented."));
  }
  // A zero offset or a zero length means there is no thumbnail, and no error is raised.
  if (offset->UnsignedAt(0) == 0 || length->UnsignedAt(0) == 0) return;
  // A damaged thumbnail costs the thumbnail, not the rest of the block.
  Tolerate(
      [&] { ParseJpegCompressedThumbnail(reader, offset->UnsignedAt(0), length->UnsignedAt(0)); });
}

void ExifData::ValidateUncompressedThumbnail() const {
  const ExifEntry* counts = FindEntry(ExifIfd::Thumbnail, kStripByteCounts);
  if (counts == nullptr || counts->count == 0) {
    Raise(UnexpectedException(u"Error occured while decoding thumbnail (0x0)."));
  }
  std::uint64_t sum = 0;
  if (counts->type == ExifDataType::Long || counts->type == ExifDataType::Short) {
    for (std::uint32_t i = 0; i < counts->count; ++i) sum += counts->UnsignedAt(i);
  }
  // Counts of any type other than Long or Short sum to 0 and are rejected here, as are counts
  // whose values are all zero.
  if (sum == 0) Raise(UnexpectedException(u"Error occured while decoding thumbnail (0x3)."));
}

void ExifData::ParseUncompressedThumbnail(const TiffBlockReader& reader) {
  ValidateUncompressedThumbnail();
  ExifThumbnail thumbnail;
  thumbnail.data = ExifThumbnailTiff::Build(tables_[Index(ExifIfd::Thumbnail)], reader);
  thumbnail.uncompressed = true;
  // Only a small RGB picture of 8-bit channels counts.
  auto stream = com::MakeObject<com::MemoryStream>(thumbnail.data);
  const std::unique_ptr<MetaData> decoder = MetaData::CreateRead(stream.Get());
  const IFrameDecoderImpl* frame = decoder->GetDecoder();
  const PixelFormat format = frame->GetPixelFormat();
  // A thumbnail that is too large or not fitting is dropped without an error; the object then has
  // no thumbnail.
  if (frame->GetWidth() > kMaxUncompressedThumbnailSide ||
      frame->GetHeight() > kMaxUncompressedThumbnailSide || (format & PixelFormatRgb8) == 0 ||
      IsIndexedPixelFormat(format)) {
    return;
  }
  // Damaged strips cost the thumbnail now rather than failing whoever asks for it.
  MetaDataItem pixels(ItemFrame);
  // Decoding the pixels now means that any error is raised inside `Tolerate` and not later in
  // `ThumbnailJpeg`.
  decoder->GetItem(pixels);
  SetThumbnail(std::move(thumbnail));
  ReadThumbnailResolution();
}

void ExifData::ParseJpegCompressedThumbnail(const TiffBlockReader& reader, std::uint32_t offset,
                                            std::uint32_t length) {
  std::span<const std::uint8_t> bytes;
  try {
    bytes = reader.Bytes(offset, length);
  } catch (const Exception&) {
    Raise(UnexpectedException(u"Cannot create stream object for thumbnail decoding."));
  }
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) Raise(MediaCorruptedException());
  ExifThumbnail thumbnail;
  thumbnail.data.assign(bytes.begin(), bytes.end());
  SetThumbnail(std::move(thumbnail));
  ReadThumbnailResolution();
}

void ExifData::ReadThumbnailResolution() {
  const ExifEntry* unit = FindEntry(ExifIfd::Thumbnail, kResolutionUnit);
  double toInch = 1.0;
  // A missing unit tag reads as 2, which falls to the default factor of 1. Example: an X
  // resolution of 72/1 with unit 3 gives 72 × 2.54 = 182.88 dpi.
  switch (unit ? unit->UnsignedAt(0) : 2) {
    case 3:
      toInch = 2.54;
      break;
    case 4:
      toInch = 25.4;
      break;
    case 5:
      toInch = 25400.0;
      break;
    default:
      break;
  }
  thumbnail_.dpiX = RationalValue(FindEntry(ExifIfd::Thumbnail, kXResolution)) * toInch;
  thumbnail_.dpiY = RationalValue(FindEntry(ExifIfd::Thumbnail, kYResolution)) * toInch;
}

bool ExifData::GetTagString(std::uint16_t tag, ExifIfd ifd, std::u16string* pTagStr) const {
  if (static_cast<std::uint32_t>(ifd) >= kExifIfdCount) {
    Raise(ArgumentOutOfRangeException(u"enIfdId"));
  }
  if (pTagStr == nullptr) Raise(ArgumentNullPointerException(u"pTagStr"));
  // The output string is cleared before the lookup, so it is empty whenever false is returned.
  pTagStr->clear();
  const ExifEntry* entry = FindEntry(ifd, tag);
  if (entry == nullptr || entry->count == 0) return false;
  *pTagStr = ExifValueFormatter::Format(*this, ifd, tag, *entry);
  return true;
}

// Gives an upper estimate of the serialized size. It counts 12 bytes per entry, four spare
// entries, one entry for each pointer tag still to be added, every value longer than 4 bytes
// padded to even, the padded thumbnail and 24 fixed bytes. Tags that will be dropped still count,
// which only makes the estimate larger.
std::uint64_t ExifData::SerializedSizeBound(std::uint64_t thumbnailSize) const {
  std::uint64_t entries = 0;
  std::uint64_t values = 0;
  for (std::size_t ifd = 0; ifd < kExifIfdCount; ++ifd) {
    if (ifd == Index(ExifIfd::Thumbnail) && has_thumbnail_) {
      entries += 4;  // compression, two resolutions and their unit replace the table
      values += 16;
      continue;
    }
    entries += tables_[ifd].size();
    for (const auto& [tag, entry] : tables_[ifd]) {
      if (ifd == Index(ExifIfd::Exif) && tag == kMakerNoteTag && !write_maker_note_) continue;
      const std::uint64_t size = ValueSize(entry);
      if (size > 4) values += Padded(size);
    }
  }
  std::uint64_t pointers = 0;
  const auto& primary = tables_[Index(ExifIfd::Primary)];
  if (!tables_[Index(ExifIfd::Gps)].empty() && !primary.contains(kGpsPointer)) ++pointers;
  if (!tables_[Index(ExifIfd::Exif)].empty() && !primary.contains(kExifPointer)) ++pointers;
  if (!tables_[Index(ExifIfd::Interoperability)].empty() &&
      !tables_[Index(ExifIfd::Exif)].contains(kInteropPointer)) {
    ++pointers;
  }
  std::uint64_t size = 12 * (entries + 4) + 12 * pointers + values + Padded(thumbnailSize) + 24;
  // A maker note kept in place starts the layout after its old offset, so that offset is added to
  // the estimate.
  if (write_maker_note_) size += maker_note_offset_;
  return size;
}

bool ExifData::FitsInJpegSegment() const {
  std::uint64_t estimate = 0;
  // JPEG data runs at about a sixth of the 24-bit pixels; without the decoded size, the
  // stored data itself is the estimate.
  if (has_thumbnail_) estimate = thumbnail_.data.size();
  // Uncompressed pixels compress to about a sixth.
  if (has_thumbnail_ && thumbnail_.uncompressed) estimate /= 6;
  return SerializedSizeBound(estimate) < kMaxSegment;
}

std::vector<std::uint8_t> ExifData::SerializeForJpeg() const {
  const std::vector<std::uint8_t> thumbnailJpeg =
      has_thumbnail_ ? ThumbnailJpeg() : std::vector<std::uint8_t>();
  const std::uint64_t thumbnailSize = thumbnailJpeg.size();
  const std::uint64_t bound = SerializedSizeBound(thumbnailSize);
  // The full bound is checked before any work is done, so the error is raised before anything is
  // built.
  if (bound > kMaxSegment) {
    Raise(JpegMarkerException(
        u"EXIF data object is too big, its size exceeds 64K limit (that is defined by Jpeg "
        u"standart for APP1 marker data)."));
  }

  // 1. What each directory gets, pointers still 0.
  std::array<Table, kExifIfdCount> out;
  for (std::size_t ifd = 0; ifd < kExifIfdCount; ++ifd) {
    if (ifd == Index(ExifIfd::Thumbnail)) continue;
    for (const auto& [tag, entry] : tables_[ifd]) {
      if (IsNeverWritten(tag)) continue;
      if (ifd == Index(ExifIfd::Exif) && tag == kMakerNoteTag && !write_maker_note_) continue;
      out[ifd][tag] = entry;
    }
  }
  auto& primary = out[Index(ExifIfd::Primary)];
  auto& exif = out[Index(ExifIfd::Exif)];
  auto& gps = out[Index(ExifIfd::Gps)];
  auto& interop = out[Index(ExifIfd::Interoperability)];
  auto& thumb = out[Index(ExifIfd::Thumbnail)];
  // The interoperability pointer is added first. That can make an otherwise empty EXIF table
  // non-empty, and the primary directory then gets its EXIF pointer on the next line.
  if (!interop.empty()) exif[kInteropPointer] = MakeEntry(ExifDataType::Long, {0});
  if (!exif.empty()) primary[kExifPointer] = MakeEntry(ExifDataType::Long, {0});
  if (!gps.empty()) primary[kGpsPointer] = MakeEntry(ExifDataType::Long, {0});
  if (has_thumbnail_) {
    // The thumbnail directory is rebuilt from these entries alone, since the thumbnail is always
    // written as JPEG. The length is already final; the offset is filled in after layout.
    thumb[kCompression] = MakeEntry(ExifDataType::Short, {6});
    thumb[kXResolution] = ResolutionEntry(thumbnail_.dpiX);
    thumb[kYResolution] = ResolutionEntry(thumbnail_.dpiY);
    thumb[kResolutionUnit] = MakeEntry(ExifDataType::Short, {2});
    thumb[kJpegOffset] = MakeEntry(ExifDataType::Long, {0});
    thumb[kJpegLength] =
        MakeEntry(ExifDataType::Long, {static_cast<std::uint32_t>(thumbnailJpeg.size())});
  }

  // 2. The maker note keeps its parsed offset, so that offsets inside it stay valid.
  const auto makerNote = exif.find(kMakerNoteTag);
  // The maker note stays in place only if it is stored out of line (Undefined, more than 4 bytes)
  // and its offset lies past the 8-byte TIFF header. Example: offset 100 with 51 bytes moves
  // `start` to the even offset 152.
  const bool makerNoteInPlace = makerNote != exif.end() &&
                                makerNote->second.type == ExifDataType::Undefined &&
                                makerNote->second.count > 4 && maker_note_offset_ >= 8;
  std::uint64_t start = 8;
  if (makerNoteInPlace) start = Padded(std::uint64_t{maker_note_offset_} + makerNote->second.count);

  // 3. Place the directories: IFD0, EXIF, GPS, interoperability, IFD1, thumbnail data.
  auto directorySize = [&](std::size_t ifd) {
    // A directory takes a 2-byte count, 12 bytes per entry and a 4-byte next pointer, followed by
    // its out-of-line values. A maker note kept in place adds nothing here.
    std::uint64_t size = 2 + 12 * out[ifd].size() + 4;
    for (const auto& [tag, entry] : out[ifd]) {
      if (makerNoteInPlace && ifd == Index(ExifIfd::Exif) && tag == kMakerNoteTag) continue;
      const std::uint64_t length = ValueSize(entry);
      if (length > 4) size += Padded(length);
    }
    return size;
  };
  constexpr std::size_t kOrder[] = {0, 2, 3, 4, 1};
  std::array<std::uint64_t, kExifIfdCount> at{};
  std::uint64_t position = start;
  for (std::size_t ifd : kOrder) {
    // The primary directory is always placed, even when empty, because the header points to it.
    if (ifd != 0 && out[ifd].empty()) continue;
    at[ifd] = position;
    position += directorySize(ifd);
  }
  const std::uint64_t thumbnailAt = position;
  position += Padded(thumbnailSize);
  // The layout is checked against the bound, including the 6-byte "Exif" prefix.
  if (position + sizeof(kExifHeader) > bound) {
    Raise(UnexpectedException(u"Error during packing ExifData into binary buffer (0x2)."));
  }
  // Only pointer tags that already exist are updated, so a directory that was not placed and has
  // offset 0 is never referenced.
  auto pointTo = [](Table& table, std::uint16_t tag, std::uint64_t offset) {
    if (auto found = table.find(tag); found != table.end()) {
      found->second = MakeEntry(ExifDataType::Long, {static_cast<std::uint32_t>(offset)});
    }
  };
  pointTo(primary, kExifPointer, at[Index(ExifIfd::Exif)]);
  pointTo(primary, kGpsPointer, at[Index(ExifIfd::Gps)]);
  pointTo(exif, kInteropPointer, at[Index(ExifIfd::Interoperability)]);
  pointTo(thumb, kJpegOffset, thumbnailAt);

  // 4. Write, offsets counted from the TIFF header.
  TiffBlockWriter writer(order_);
  writer.PutBytes(kExifHeader);
  // `base` marks where the TIFF header starts; every offset written afterwards is relative to it.
  const std::size_t base = writer.Size();
  writer.PutBytes(
      order_ == ExifByteOrder::LittleEndian
          ? std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("II"), 2)
          : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("MM"), 2));
  writer.Put16(42);
  writer.Put32(static_cast<std::uint32_t>(start));
  if (makerNoteInPlace) {
    // Bytes before the maker note are padded up to its old offset; the directories follow after
    // `start`.
    writer.PadTo(base + maker_note_offset_);
    writer.PutBytes(makerNote->second.data);
  }
  for (std::size_t ifd : kOrder) {
    if (ifd != 0 && out[ifd].empty()) continue;
    writer.PadTo(base + at[ifd]);
    if (writer.Size() != base + at[ifd]) {
      Raise(UnexpectedException(u"Error during packing ExifData into binary buffer (0x3)."));
    }
    // The first out-of-line value is placed right after this directory's next pointer.
    std::uint64_t valueAt = at[ifd] + 2 + 12 * out[ifd].size() + 4;
    writer.Put16(static_cast<std::uint16_t>(out[ifd].size()));
    for (const auto& [tag, entry] : out[ifd]) {
      writer.Put16(tag);
      writer.Put16(static_cast<std::uint16_t>(entry.type));
      writer.Put32(entry.count);
      const std::uint32_t size = ExifTagTable::TypeSize(entry.type);
      const std::uint64_t length = ValueSize(entry);
      if (makerNoteInPlace && ifd == Index(ExifIfd::Exif) && tag == kMakerNoteTag) {
        writer.Put32(maker_note_offset_);
      } else if (length > 4) {
        writer.Put32(static_cast<std::uint32_t>(valueAt));
        valueAt += Padded(length);
      } else {
        // A short value is written left-aligned and padded to fill the 4-byte field.
        const std::size_t before = writer.Size();
        writer.PutElements(entry.data, size);
        writer.PadTo(before + 4);
      }
    }
    // Only the primary directory links to the next directory in the chain, and only when a
    // thumbnail directory exists.
    const bool chainsToThumbnail = ifd == 0 && !thumb.empty();
    writer.Put32(chainsToThumbnail ? static_cast<std::uint32_t>(at[Index(ExifIfd::Thumbnail)]) : 0);
    // Values are written in the same iteration order as the entries above, so each one lands at
    // the offset computed through `valueAt`.
    for (const auto& [tag, entry] : out[ifd]) {
      if (makerNoteInPlace && ifd == Index(ExifIfd::Exif) && tag == kMakerNoteTag) continue;
      const std::uint64_t length = ValueSize(entry);
      if (length <= 4) continue;
      writer.PutElements(entry.data, ExifTagTable::TypeSize(entry.type));
      writer.PadTo(writer.Size() + (length & 1));
    }
    // Each directory must end exactly where `directorySize` says it does, otherwise later offsets
    // would be wrong.
    if (writer.Size() != base + at[ifd] + directorySize(ifd)) {
      Raise(UnexpectedException(u"Error during packing ExifData into binary buffer (0x4)."));
    }
  }
  // The thumbnail data comes last, at the offset already stored in its JPEG offset entry.
  if (has_thumbnail_) {
    if (writer.Size() != base + thumbnailAt) {
      Raise(UnexpectedException(u"Error during packing ExifData into binary buffer (0x5)."));
    }
    writer.PutBytes(thumbnailJpeg);
  }
  return writer.Take();
}

}  // namespace Pixova
