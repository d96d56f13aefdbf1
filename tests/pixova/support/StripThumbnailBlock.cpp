/*
 * Builds by hand the TIFF bytes of an EXIF block: an IFD0 with one ASCII entry, an IFD1 that
 * describes an uncompressed thumbnail stored in strips, and then the strip bytes, with optional
 * faults in the strip tags. It also splices such a block into a JPEG as an APP1 segment. Entry
 * holds one directory entry, and Count, ValueBytes and DirectorySize give the TIFF sizes so every
 * offset is known before any writing starts. Writer emits integers in the chosen byte order and
 * lays out each directory, followed by its out-of-line values.
 */
#include "tests/pixova/support/StripThumbnailBlock.h"

#include <algorithm>
#include <stdexcept>

namespace pixova_test {
namespace {

// TIFF field type codes, written into each entry's type field.
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;
constexpr std::uint16_t kAscii = 2;

struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::vector<std::uint32_t> values;  // rationals as numerator, denominator pairs
  std::vector<std::uint8_t> text;     // ASCII
};

// This is the TIFF count field: characters for ASCII, pairs for rationals, values otherwise. For
// example, the rational {72, 1} counts 1.
std::uint32_t Count(const Entry& entry) {
  if (entry.type == kAscii) return static_cast<std::uint32_t>(entry.text.size());
  if (entry.type == kRational) return static_cast<std::uint32_t>(entry.values.size() / 2);
  return static_cast<std::uint32_t>(entry.values.size());
}

// SHORT takes 2 bytes per value, and LONG and each rational half take 4. So {72, 1} as a rational
// needs 8 bytes and must be stored out of line.
std::uint32_t ValueBytes(const Entry& entry) {
  if (entry.type == kAscii) return Count(entry);
  return static_cast<std::uint32_t>(entry.values.size()) * (entry.type == kShort ? 2 : 4);
}

// The size is the 2-byte entry count, plus 12 bytes per entry, plus the 4-byte next-directory
// offset, plus every value longer than 4 bytes rounded up to even. For example, IFD0's single
// 9-byte ASCII entry gives 2 + 12 + 4 + 10 = 28, which puts IFD1 at 36.
std::uint32_t DirectorySize(const std::vector<Entry>& entries) {
  std::uint32_t size = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  for (const Entry& entry : entries) {
    if (ValueBytes(entry) > 4) size += (ValueBytes(entry) + 1) & ~1u;
  }
  return size;
}

class Writer {
 public:
  explicit Writer(bool bigEndian) : big_(bigEndian) {}
  void Put16(std::uint32_t value) { Put(value, 2); }
  void Put32(std::uint32_t value) { Put(value, 4); }
  void PutBytes(const std::vector<std::uint8_t>& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  // Only pads, never shrinks.
  void PadTo(std::size_t size) { out_.resize(std::max(out_.size(), size), 0); }
  std::size_t Size() const { return out_.size(); }
  void PutValues(const Entry& entry) {
    if (entry.type == kAscii) return PutBytes(entry.text);
    for (std::uint32_t value : entry.values) Put(value, entry.type == kShort ? 2 : 4);
  }
  // `at` is this directory's own offset in the TIFF stream. Out-of-line values start right after
  // the fixed part, which is the same layout DirectorySize counts, so the two must agree or the
  // offsets miss.
  void PutDirectory(const std::vector<Entry>& entries, std::uint32_t at, std::uint32_t next) {
    Put16(static_cast<std::uint32_t>(entries.size()));
    std::uint32_t valueAt = at + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    for (const Entry& entry : entries) {
      Put16(entry.tag);
      Put16(entry.type);
      Put32(Count(entry));
      // Values longer than 4 bytes are replaced by their offset. Shorter ones sit in the entry
      // itself, left-justified and zero-padded to 4 bytes.
      if (ValueBytes(entry) > 4) {
        Put32(valueAt);
        valueAt += (ValueBytes(entry) + 1) & ~1u;
      } else {
        const std::size_t before = Size();
        PutValues(entry);
        PadTo(before + 4);
      }
    }
    Put32(next);
    // The second pass writes the out-of-line values in the same order, and with the same even
    // padding, as the first pass assigned their offsets.
    for (const Entry& entry : entries) {
      if (ValueBytes(entry) <= 4) continue;
      PutValues(entry);
      PadTo(Size() + (ValueBytes(entry) & 1));
    }
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  // Writes the low `bytes` bytes of the value. For example, Put(42, 2) gives 2A 00 in
  // little-endian order and 00 2A in big-endian order.
  void Put(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
      out_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  bool big_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> StripThumbnailExifBlock(const StripThumbnail& t) {
  // For example, width 10 with 3 samples of 8 bits gives 30 bytes per row.
  const std::uint32_t rowBytes = t.width * t.samples * t.bitsPerSample / 8;
  if (t.pixels.size() != std::size_t{rowBytes} * t.height) {
    throw std::invalid_argument("pixels do not match the thumbnail's size");
  }
  // With height 10 and rowsPerStrip 4, the strips hold 4, 4 and 2 rows. With 0 there is a single
  // strip.
  const std::uint32_t rowsPerStrip = t.rowsPerStrip == 0 ? t.height : t.rowsPerStrip;
  std::vector<std::vector<std::uint8_t>> strips;
  for (std::uint32_t y = 0; y < t.height; y += rowsPerStrip) {
    const std::uint32_t rows = std::min(rowsPerStrip, t.height - y);
    const auto from = t.pixels.begin() + std::ptrdiff_t{y} * rowBytes;
    strips.emplace_back(from, from + std::ptrdiff_t{rows} * rowBytes);
  }
  const std::uint16_t stripType = t.shortStripEntries ? kShort : kLong;
  std::vector<std::uint32_t> counts;
  for (const auto& strip : strips) {
    // zeroByteCounts is applied before halving, so both together still give 0.
    std::uint32_t count = static_cast<std::uint32_t>(strip.size());
    if (t.zeroByteCounts) count = 0;
    if (t.halveByteCounts) count /= 2;
    counts.push_back(count);
  }
  // This leaves one count fewer than there are offsets.
  if (t.dropLastByteCount) counts.pop_back();

  const std::vector<Entry> ifd0 = {
      {0x010F, kAscii, {}, {'S', 't', 'r', 'i', 'p', 'C', 'a', 'm', 0}}};
  // Tags are listed in ascending order. Tag 273 takes the strip offsets and starts as zeros until
  // the layout below fills it, and tag 258 repeats bitsPerSample once per sample.
  std::vector<Entry> ifd1 = {
      {254, kLong, {1}, {}},  // a reduced-resolution picture
      {256, kLong, {t.width}, {}},
      {257, kLong, {t.height}, {}},
      {258, kShort, std::vector<std::uint32_t>(t.samples, t.bitsPerSample), {}},
      {259, kShort, {1}, {}},
      {262, kShort, {t.photometric}, {}},
      {273, stripType, std::vector<std::uint32_t>(strips.size(), 0), {}},
      {277, kShort, {t.samples}, {}},
      {278, kLong, {rowsPerStrip}, {}},
      {279, stripType, counts, {}},
      {282, kRational, {t.dpi, 1}, {}},
      {283, kRational, {t.dpi, 1}, {}},
      {296, kShort, {2}, {}},
  };
  // Tag 279 is always in the list, so find_if finds it.
  if (t.omitByteCounts) {
    ifd1.erase(std::find_if(ifd1.begin(), ifd1.end(), [](const Entry& e) { return e.tag == 279; }));
  }
  // The 8-byte header holds the byte-order mark, 42 and the offset of the first directory.
  const std::uint32_t ifd0At = 8;
  const std::uint32_t ifd1At = ifd0At + DirectorySize(ifd0);
  // The strips follow IFD1 back to back. offsetShift changes only the written offsets and not the
  // running position, so every offset misses its strip by exactly the shift.
  std::uint32_t stripAt = ifd1At + DirectorySize(ifd1);
  for (Entry& entry : ifd1) {
    if (entry.tag != 273) continue;
    for (std::size_t i = 0; i < strips.size(); ++i) {
      entry.values[i] = stripAt + t.offsetShift;
      stripAt += static_cast<std::uint32_t>(strips[i].size());
    }
  }

  Writer writer(t.bigEndian);
  writer.PutBytes(t.bigEndian ? std::vector<std::uint8_t>{'M', 'M'}
                              : std::vector<std::uint8_t>{'I', 'I'});
  writer.Put16(42);
  writer.Put32(ifd0At);
  writer.PutDirectory(ifd0, ifd0At, ifd1At);
  // A next offset of 0 ends the directory chain after IFD1.
  writer.PutDirectory(ifd1, ifd1At, 0);
  for (const auto& strip : strips) writer.PutBytes(strip);
  return writer.Take();
}

std::vector<std::uint8_t> WithExifBlock(const std::vector<std::uint8_t>& jpeg,
                                        const std::vector<std::uint8_t>& block) {
  // The APP1 length counts its own 2 bytes, the 6 bytes of "Exif\0\0" and the block, and it must
  // fit in 16 bits.
  const std::size_t length = 2 + 6 + block.size();
  if (jpeg.size() < 2 || length > 0xFFFF) throw std::invalid_argument("no room for the block");
  std::vector<std::uint8_t> out;
  out.reserve(jpeg.size() + block.size() + 10);
  // Keeps the 2-byte start-of-image marker, so that APP1 follows it directly.
  out.assign(jpeg.begin(), jpeg.begin() + 2);
  const std::uint8_t header[] = {0xFF,
                                 0xE1,
                                 static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length),
                                 'E',
                                 'x',
                                 'i',
                                 'f',
                                 0,
                                 0};
  out.insert(out.end(), std::begin(header), std::end(header));
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace pixova_test
