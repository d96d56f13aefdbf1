/*
 * Holds a palette of count entries, stored as 3 bytes (blue, green, red) or as 4 bytes with alpha
 * last. Nearest-colour lookups go through a HeckbertColorMapper built on first use. Each edit
 * calls Changed, and FindNearestEntryIndex rebuilds the mapper whenever mapper_valid_ is false.
 * Copies take the entries but not the source's mapper, while moves carry the mapper along and
 * leave the source with count and format zero.
 */
#include "pixova/Common/ColorMap.h"

#include <cstring>

#include "pixova/colorconversion/HeckbertColorMapper.h"

namespace Pixova {

ColorMap::ColorMap() = default;

ColorMap::ColorMap(std::uint32_t count, PixelFormat entryFormat) {
  CheckPixelFormat(entryFormat);
  entry_format_ = entryFormat;
  // A zero format gives an empty map with count 0 and no storage.
  if (entryFormat == 0) return;
  entries_.AllocateSize(std::size_t{count} * EntrySize());
  count_ = count;
}

ColorMap::~ColorMap() = default;

ColorMap::ColorMap(const ColorMap& other) {
  *this = other;
}

ColorMap& ColorMap::operator=(const ColorMap& other) {
  if (this == &other) return *this;
  MemPtr<std::uint8_t> copy;
  copy.AllocateSize(other.entries_.SizeInBytes());
  if (other.entries_) std::memcpy(copy.Get(), other.entries_.Get(), other.entries_.SizeInBytes());
  entries_ = std::move(copy);
  entry_format_ = other.entry_format_;
  count_ = other.count_;
  Changed();
  return *this;
}

ColorMap::ColorMap(ColorMap&& other) noexcept {
  *this = std::move(other);
}

ColorMap& ColorMap::operator=(ColorMap&& other) noexcept {
  if (this == &other) return *this;
  entries_ = std::move(other.entries_);
  entry_format_ = other.entry_format_;
  count_ = other.count_;
  mapper_ = std::move(other.mapper_);
  mapper_valid_ = other.mapper_valid_;
  other.count_ = 0;
  other.entry_format_ = 0;
  other.mapper_valid_ = false;
  return *this;
}

void ColorMap::CheckPixelFormat(PixelFormat entryFormat) {
  if (entryFormat != 0 && entryFormat != Format24bppRgb && entryFormat != Format32bppArgb) {
    Raise(UnsupportedPixelFormatException());
  }
}

std::uint8_t* ColorMap::EntryAt(std::uint32_t index) const {
  // An empty map raises before the index is checked, so every accessor fails the same way on it.
  if (count_ == 0 || !entries_) Raise(NotInitializedException(u"ColorMap"));
  if (index >= count_) Raise(ArgumentOutOfRangeException(u"uintIndex"));
  return entries_.Get() + std::size_t{index} * EntrySize();
}

std::uint32_t ColorMap::GetEntryArgb(std::uint32_t index) const {
  const std::uint8_t* e = EntryAt(index);
  const std::uint32_t alpha = entry_format_ == Format32bppArgb ? e[3] : 255;
  // Example: a 24-bit entry with bytes 0x10, 0x20, 0x30 yields 0xFF302010, opaque because no alpha
  // is stored.
  return (alpha << 24) | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
}

RgbTriple ColorMap::GetEntryRgb(std::uint32_t index) const {
  const std::uint8_t* e = EntryAt(index);
  return {e[0], e[1], e[2]};
}

void ColorMap::SetEntryRgb(std::uint32_t index, RgbTriple rgb) {
  std::uint8_t* e = EntryAt(index);
  e[0] = rgb.blue;
  e[1] = rgb.green;
  e[2] = rgb.red;
  Changed();
}

void ColorMap::SetEntryArgb(std::uint32_t index, std::uint32_t argb) {
  std::uint8_t* e = EntryAt(index);
  e[0] = static_cast<std::uint8_t>(argb);
  e[1] = static_cast<std::uint8_t>(argb >> 8);
  e[2] = static_cast<std::uint8_t>(argb >> 16);
  // A 24-bit map drops the alpha byte of argb.
  if (entry_format_ == Format32bppArgb) e[3] = static_cast<std::uint8_t>(argb >> 24);
  Changed();
}

std::uint8_t ColorMap::GetAlpha(std::uint32_t index) const {
  const std::uint8_t* e = EntryAt(index);
  return entry_format_ == Format32bppArgb ? e[3] : 255;
}

void ColorMap::SetAlpha(std::uint32_t index, std::uint8_t alpha) {
  // The index is validated before any widening, so a bad index leaves the format unchanged.
  EntryAt(index);
  // Storing an alpha widens the whole map to 32 bits with every alpha set to 255, so 3 entries
  // grow from 9 to 12 bytes; only then does the one entry get its value.
  if (entry_format_ == Format24bppRgb) {
    MemPtr<std::uint8_t> wide;
    wide.AllocateSize(std::size_t{count_} * 4);
    for (std::uint32_t i = 0; i < count_; ++i) {
      std::memcpy(wide.Get() + std::size_t{i} * 4, entries_.Get() + std::size_t{i} * 3, 3);
      wide[std::size_t{i} * 4 + 3] = 255;
    }
    entries_ = std::move(wide);
    entry_format_ = Format32bppArgb;
  }
  EntryAt(index)[3] = alpha;
  Changed();
}

std::uint32_t ColorMap::FindNearestEntryIndex(std::uint8_t red, std::uint8_t green,
                                              std::uint8_t blue) {
  if (count_ == 0) Raise(NotInitializedException(u"ColorMap"));
  // The mapper object is reused, and it is re-attached only when its data is stale.
  if (!mapper_valid_ || !mapper_) {
    if (!mapper_) mapper_ = std::make_unique<HeckbertColorMapper>();
    mapper_->Attach(*this);
    mapper_valid_ = true;
  }
  return mapper_->FindNearestEntryIndex(red, green, blue);
}

void ColorMap::CopyColorMapperSettings(const ColorMap& other) {
  if (other.count_ != count_) {
    Raise(ArgumentException(u"objColorMap",
                            u"The count of entries should be the same as the instance has."));
  }
  // Counts must match. The other map's mapper is copied only when this map has none valid and the
  // other's is built, which saves a rebuild.
  if (mapper_valid_ || !other.mapper_valid_ || !other.mapper_) return;
  mapper_ = std::make_unique<HeckbertColorMapper>(*other.mapper_);
  mapper_valid_ = true;
}

bool ColorMap::operator==(const ColorMap& other) const {
  if (count_ != other.count_ || entry_format_ != other.entry_format_) return false;
  // Empty maps of one format compare equal without touching storage.
  if (count_ == 0) return true;
  return std::memcmp(entries_.Get(), other.entries_.Get(), std::size_t{count_} * EntrySize()) == 0;
}

}  // namespace Pixova
