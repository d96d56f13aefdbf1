/*
 * Builds a small standalone little-endian TIFF from a parsed thumbnail directory, for the TIFF
 * decoder to read. Build first checks that the strip-offset and strip-byte-count entries pair up
 * and stay under kMaxStripBytes. It then copies the directory and rewrites the strip offsets as
 * LONGs that point past the new file's directory and values. Finally it writes the header, the one
 * directory, the out-of-line values and the strip bytes copied from the block. The offsets
 * computed in the first pass are only right because the write loops visit the entries in the same
 * map order and pad them the same way.
 */
#include "pixova/metadata/exif/ExifThumbnailTiff.h"

#include <cstring>
#include <string>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/exif/ExifTagTable.h"
#include "pixova/metadata/exif/TiffBlockReader.h"
#include "pixova/metadata/exif/TiffBlockWriter.h"

namespace Pixova {
namespace {

constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint32_t kHeaderSize = 8;

bool IsInteger(const ExifEntry& entry) {
  return entry.type == ExifDataType::Short || entry.type == ExifDataType::Long;
}

// Rounds an odd size up to even (5 becomes 6), matching the pad byte the value loop writes after
// each odd-length value.
std::uint64_t Padded(std::uint64_t size) {
  return size + (size & 1);
}

// Computed in 64 bits, so a 32-bit count times 8 cannot wrap; TypeSize raises on an unknown type,
// which aborts the whole build.
std::uint64_t ValueSize(const ExifEntry& entry) {
  return std::uint64_t{entry.count} * ExifTagTable::TypeSize(entry.type);
}

[[noreturn]] void Fail(const char16_t* code) {
  Raise(UnexpectedException(std::u16string(u"Error occured while decoding thumbnail (") + code +
                            u")."));
}

}  // namespace

std::vector<std::uint8_t> ExifThumbnailTiff::Build(
    const std::map<std::uint16_t, ExifEntry>& directory, const TiffBlockReader& block) {
  const auto offsetsAt = directory.find(kStripOffsets);
  const auto countsAt = directory.find(kStripByteCounts);
  // A directory without both strip entries has no data to copy.
  if (offsetsAt == directory.end() || countsAt == directory.end()) Fail(u"0x2");
  const ExifEntry& offsets = offsetsAt->second;
  const ExifEntry& counts = countsAt->second;
  // Strip i is described by offsets[i] and counts[i], so both must be SHORT or LONG and hold the
  // same non-zero number of values.
  if (!IsInteger(offsets) || !IsInteger(counts) || offsets.count == 0 ||
      offsets.count != counts.count) {
    Fail(u"0x2");
  }
  std::uint64_t stripBytes = 0;
  // The strip lengths are summed in 64 bits and checked before anything is read, e.g. two strips
  // of 600000 bytes exceed the 1 MiB limit.
  for (std::uint32_t i = 0; i < counts.count; ++i) stripBytes += counts.UnsignedAt(i);
  if (stripBytes > kMaxStripBytes) Fail(u"0x1");

  // The strips go after the directory and its long values, in their order.
  std::map<std::uint16_t, ExifEntry> entries = directory;
  // The copied entry becomes LONG and is zero-filled to its final size first, so the layout pass
  // below sees its real length (one strip fits inline, two or more go out of line).
  ExifEntry& moved = entries[kStripOffsets];
  moved.type = ExifDataType::Long;
  moved.data.assign(std::size_t{offsets.count} * 4, 0);
  // The values start after the 8-byte header, the 2-byte entry count, 12 bytes per entry and the
  // 4-byte next-directory offset; with 10 entries that is 8 + 2 + 120 + 4 = 134.
  std::uint64_t position = kHeaderSize + 2 + 12 * std::uint64_t{entries.size()} + 4;
  for (const auto& [tag, entry] : entries) {
    if (ValueSize(entry) > 4) position += Padded(ValueSize(entry));
  }
  for (std::uint32_t i = 0; i < offsets.count; ++i) {
    const auto at = static_cast<std::uint32_t>(position);
    // The offset is stored in host order, as ExifEntry data is kept; PutElements converts it to
    // little-endian when writing.
    std::memcpy(&moved.data[std::size_t{i} * 4], &at, 4);
    // Strips are laid out back to back in index order with no padding, exactly as the copy loop at
    // the end appends them.
    position += counts.UnsignedAt(i);
  }

  TiffBlockWriter writer(ExifByteOrder::LittleEndian);
  writer.Put8('I');
  writer.Put8('I');
  writer.Put16(42);
  writer.Put32(kHeaderSize);
  writer.Put16(static_cast<std::uint16_t>(entries.size()));
  // Restarts at the same base as the layout pass, so each value offset written here is where the
  // value loop below places it.
  std::uint64_t valueAt = kHeaderSize + 2 + 12 * std::uint64_t{entries.size()} + 4;
  for (const auto& [tag, entry] : entries) {
    writer.Put16(tag);
    writer.Put16(static_cast<std::uint16_t>(entry.type));
    writer.Put32(entry.count);
    const std::uint64_t length = ValueSize(entry);
    if (length > 4) {
      writer.Put32(static_cast<std::uint32_t>(valueAt));
      valueAt += Padded(length);
    } else {
      // Values of 4 bytes or less sit in the entry itself, left-aligned and zero-padded to 4
      // bytes.
      const std::size_t before = writer.Size();
      writer.PutElements(entry.data, ExifTagTable::TypeSize(entry.type));
      writer.PadTo(before + 4);
    }
  }
  // A next-directory offset of 0 ends the chain after this single directory.
  writer.Put32(0);
  for (const auto& [tag, entry] : entries) {
    const std::uint64_t length = ValueSize(entry);
    if (length <= 4) continue;
    writer.PutElements(entry.data, ExifTagTable::TypeSize(entry.type));
    writer.PadTo(writer.Size() + (length & 1));
  }
  for (std::uint32_t i = 0; i < offsets.count; ++i) {
    try {
      // A file-backed reader's span stays valid only until its next read, and PutBytes copies it
      // before the next Bytes call. An out-of-range strip is reported as UnexpectedException.
      writer.PutBytes(block.Bytes(offsets.UnsignedAt(i), counts.UnsignedAt(i)));
    } catch (const Exception&) {
      Fail(u"0x1");
    }
  }
  return writer.Take();
}

}  // namespace Pixova
