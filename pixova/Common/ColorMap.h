#pragma once

#include <cstdint>
#include <memory>

#include "pixova/Common/PixelFormat.h"
#include "pixova/MemoryManagement/Memory.h"

namespace Pixova {

class HeckbertColorMapper;

// Blue, green, red bytes of one colour.
struct RgbTriple {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  bool operator==(const RgbTriple&) const = default;
};

// A palette. Entries are Format24bppRgb (blue, green, red) or Format32bppArgb (blue, green,
// red, alpha). Any change of an entry makes the nearest-colour search rebuild itself.
class ColorMap final {
 public:
  ColorMap();
  // `entryFormat` is 0, Format24bppRgb or Format32bppArgb.
  ColorMap(std::uint32_t count, PixelFormat entryFormat);
  ~ColorMap();
  ColorMap(const ColorMap& other);
  ColorMap& operator=(const ColorMap& other);
  ColorMap(ColorMap&& other) noexcept;
  ColorMap& operator=(ColorMap&& other) noexcept;

  // Raises UnsupportedPixelFormatException for entry formats other than 0, 24 and 32 bits.
  static void CheckPixelFormat(PixelFormat entryFormat);

  std::uint32_t GetEntriesCount() const { return count_; }
  PixelFormat GetEntryFormat() const { return entry_format_; }
  bool HasAlpha() const { return entry_format_ == Format32bppArgb; }
  const std::uint8_t* GetEntries() const { return entries_.Get(); }

  // 0xAARRGGBB; 24-bit entries read with alpha 255.
  std::uint32_t GetEntryArgb(std::uint32_t index) const;
  RgbTriple GetEntryRgb(std::uint32_t index) const;
  void SetEntryRgb(std::uint32_t index, RgbTriple rgb);
  void SetEntryArgb(std::uint32_t index, std::uint32_t argb);
  std::uint8_t GetAlpha(std::uint32_t index) const;
  // A 24-bit map first becomes a 32-bit map with alpha 255 everywhere.
  void SetAlpha(std::uint32_t index, std::uint8_t alpha);

  std::uint32_t FindNearestEntryIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  // Adopts the other map's prepared search when this one's is out of date.
  void CopyColorMapperSettings(const ColorMap& other);

  bool operator==(const ColorMap& other) const;

 private:
  std::uint8_t* EntryAt(std::uint32_t index) const;
  std::uint32_t EntrySize() const { return entry_format_ == Format32bppArgb ? 4 : 3; }
  void Changed() { mapper_valid_ = false; }

  MemPtr<std::uint8_t> entries_;
  PixelFormat entry_format_ = 0;
  std::uint32_t count_ = 0;
  bool mapper_valid_ = false;
  std::unique_ptr<HeckbertColorMapper> mapper_;
};

}  // namespace Pixova
