#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pixova/Common/ColorMap.h"
#include "pixova/Common/PixelFormat.h"
#include "pixova/MemoryManagement/Memory.h"

namespace Pixova {

// The library's in-memory image: top-down rows of `stride` bytes (4-byte aligned when the
// bitmap owns its memory), zero-filled at allocation, with an optional palette, resolutions
// in dots per inch and an optional colour profile kept as a temporary file.
class BitmapData {
 public:
  BitmapData() = default;
  BitmapData(std::uint32_t width, std::uint32_t height, PixelFormat format,
             const ColorMap* colorMap = nullptr);
  BitmapData(const BitmapData& other);
  BitmapData& operator=(const BitmapData& other);
  BitmapData(BitmapData&& other) noexcept;
  BitmapData& operator=(BitmapData&& other) noexcept;
  virtual ~BitmapData();

  // Replaces the content with a new zero-filled bitmap; resolutions go back to 72 dpi and
  // any profile is discarded.
  void Create(std::uint32_t width, std::uint32_t height, PixelFormat format,
              const ColorMap* colorMap = nullptr);
  // Releases everything owned; a view just forgets its fields.
  void Empty();

  bool IsEmpty() const { return format_ == 0; }
  PixelFormat GetPixelFormat() const { return format_; }
  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }
  std::uint32_t GetStride() const { return stride_; }
  std::uint8_t* GetPixels() const { return pixels_; }
  bool IsAttached() const { return attached_; }

  // The start of row `row`, or null when there are no pixels.
  std::uint8_t* GetScanlineRef(std::uint32_t row) const;

  // Resolutions are stored in dots per inch and given or asked for in any ResolutionUnit.
  double GetHorizontalResolution(std::int32_t unit = ResolutionUnitInch) const;
  double GetVerticalResolution(std::int32_t unit = ResolutionUnitInch) const;
  void SetHorizontalResolution(double value, std::int32_t unit = ResolutionUnitInch);
  void SetVerticalResolution(double value, std::int32_t unit = ResolutionUnitInch);

  const ColorMap* GetColorMap() const { return color_map_; }
  ColorMap* GetColorMap() { return color_map_; }
  void SetColorMap(std::unique_ptr<ColorMap> map);
  void SetColorMap(const ColorMap& map);

  // Makes this object a view onto the rectangle (x1, y1)-(x2, y2) of `source`. The view
  // owns nothing and must not outlive the source.
  void AttachPartially(const BitmapData& source, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2);

  // The colour profile: the path of a temporary profile file, or empty.
  const std::string& GetProfileName() const { return profile_; }
  void SetProfile(const std::uint8_t* buffer, std::size_t size);
  // Copies the named file into a new temporary profile; null only removes the profile.
  void SetProfileName(const char* path);

 private:
  void AllocatePixels(std::uint32_t width, std::uint32_t height, PixelFormat format);
  void DiscardProfile();
  void CopyFrom(const BitmapData& other);

  PixelFormat format_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t stride_ = 0;
  double horizontal_resolution_ = 72.0;
  double vertical_resolution_ = 72.0;
  std::uint8_t* pixels_ = nullptr;
  ColorMap* color_map_ = nullptr;
  std::string profile_;
  MemPtr<std::uint8_t> memory_;
  std::unique_ptr<ColorMap> owned_color_map_;
  bool attached_ = false;
};

}  // namespace Pixova
