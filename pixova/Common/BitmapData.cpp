/*
 * Owns or views the pixel rows of an image together with its palette, resolutions and colour
 * profile file. Create and AllocatePixels build an owning bitmap. AttachPartially instead turns
 * the object into a view whose pixels, palette and profile path belong to another bitmap, and
 * attached_ tells Empty and DiscardProfile not to free them. Copies go through Create and then
 * copy row by row, so even a copy of a view owns fresh memory. Moves transfer every field and
 * leave the source empty at 72 dpi.
 */
#include "pixova/Common/BitmapData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pixova/Common/ColorProfile.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

BitmapData::BitmapData(std::uint32_t width, std::uint32_t height, PixelFormat format,
                       const ColorMap* colorMap) {
  Create(width, height, format, colorMap);
}

BitmapData::BitmapData(const BitmapData& other) {
  CopyFrom(other);
}

BitmapData& BitmapData::operator=(const BitmapData& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

BitmapData::BitmapData(BitmapData&& other) noexcept {
  *this = std::move(other);
}

BitmapData& BitmapData::operator=(BitmapData&& other) noexcept {
  if (this == &other) return *this;
  Empty();
  format_ = std::exchange(other.format_, 0);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  stride_ = std::exchange(other.stride_, 0);
  horizontal_resolution_ = std::exchange(other.horizontal_resolution_, 72.0);
  vertical_resolution_ = std::exchange(other.vertical_resolution_, 72.0);
  pixels_ = std::exchange(other.pixels_, nullptr);
  color_map_ = std::exchange(other.color_map_, nullptr);
  // Clearing the moved-from path keeps the source's destructor from deleting the file this object
  // now owns.
  profile_ = std::move(other.profile_);
  other.profile_.clear();
  memory_ = std::move(other.memory_);
  owned_color_map_ = std::move(other.owned_color_map_);
  attached_ = std::exchange(other.attached_, false);
  return *this;
}

BitmapData::~BitmapData() {
  Empty();
}

void BitmapData::CopyFrom(const BitmapData& other) {
  Create(other.width_, other.height_, other.format_, other.color_map_);
  horizontal_resolution_ = other.horizontal_resolution_;
  vertical_resolution_ = other.vertical_resolution_;
  // The profile is duplicated into a new temporary file rather than sharing the path, because an
  // owning bitmap deletes its file when discarding it.
  SetProfileName(other.profile_.empty() ? nullptr : other.profile_.c_str());
  if (!pixels_ || !other.pixels_) return;
  // Rows are copied one at a time because the two strides can differ, and only the used bytes are
  // copied. For example, 10 pixels at 1 bit per pixel make (10 + 7) / 8 = 2 bytes.
  const std::size_t rowBytes = (std::uint64_t{width_} * GetPixelFormatSize(format_) + 7) / 8;
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::memcpy(GetScanlineRef(y), other.GetScanlineRef(y), rowBytes);
  }
}

void BitmapData::Create(std::uint32_t width, std::uint32_t height, PixelFormat format,
                        const ColorMap* colorMap) {
  // The map may belong to this very bitmap; copy it before emptying.
  std::unique_ptr<ColorMap> map = colorMap ? std::make_unique<ColorMap>(*colorMap) : nullptr;
  Empty();
  if (format == 0) Raise(ArgumentException(u"format", u"Pixel format should be known."));
  horizontal_resolution_ = 72.0;
  vertical_resolution_ = 72.0;
  AllocatePixels(width, height, format);
  width_ = width;
  height_ = height;
  format_ = format;
  owned_color_map_ = std::move(map);
  color_map_ = owned_color_map_.get();
}

void BitmapData::AllocatePixels(std::uint32_t width, std::uint32_t height, PixelFormat format) {
  memory_.Free();
  pixels_ = nullptr;
  stride_ = 0;
  if (width == 0 || height == 0) return;
  std::uint32_t stride = 0;
  try {
    // With alignment 4, for example, 10 pixels at 24 bits give 30 bytes, padded to a stride of 32.
    stride = CalculateStride(width, GetPixelFormatSize(format), 4);
  } catch (const OverflowException&) {
    ExceptionManager::ClearException(CurrentThreadId());
    Raise(OverflowException(u"The bounds of bitmap data overflow maximum memory size."));
  }
  const std::uint64_t bytes = std::uint64_t{stride} * height;
  // The total must fit 32 bits; for example, stride 40,000 times height 200,000 is 8,000,000,000
  // bytes and is refused.
  if (bytes > 0xFFFFFFFFull) {
    Raise(OverflowException(u"The bounds of bitmap data overflow maximum memory size."));
  }
  memory_.AllocateSize(static_cast<std::size_t>(bytes));
  stride_ = stride;
  pixels_ = memory_.Get();
}

void BitmapData::Empty() {
  // A view frees nothing, because its memory, palette and profile file belong to the source.
  if (attached_) {
    pixels_ = nullptr;
    color_map_ = nullptr;
    profile_.clear();
  } else {
    memory_.Free();
    pixels_ = nullptr;
    owned_color_map_.reset();
    color_map_ = nullptr;
    DiscardProfile();
  }
  attached_ = false;
  format_ = 0;
  width_ = 0;
  height_ = 0;
  stride_ = 0;
}

std::uint8_t* BitmapData::GetScanlineRef(std::uint32_t row) const {
  if (!pixels_) return nullptr;
  if (row >= height_) {
    Raise(
        ArgumentException(u"intScanline", u"the argument value exceeds the height of the bitmap"));
  }
  // For a view the stride is the source's, so each row step lands on the next source row; for
  // example, row 3 with stride 32 starts 96 bytes in.
  return pixels_ + std::size_t{row} * stride_;
}

double BitmapData::GetHorizontalResolution(std::int32_t unit) const {
  return horizontal_resolution_ * ResolutionUnitSize(unit);
}

double BitmapData::GetVerticalResolution(std::int32_t unit) const {
  return vertical_resolution_ * ResolutionUnitSize(unit);
}

void BitmapData::SetHorizontalResolution(double value, std::int32_t unit) {
  // Non-positive values reset to 72 dpi. The get methods multiply by the same unit factor this
  // divides by, so a value set and read in one unit returns unchanged up to rounding.
  horizontal_resolution_ = value > 0 ? value / ResolutionUnitSize(unit) : 72.0;
}

void BitmapData::SetVerticalResolution(double value, std::int32_t unit) {
  vertical_resolution_ = value > 0 ? value / ResolutionUnitSize(unit) : 72.0;
}

void BitmapData::SetColorMap(std::unique_ptr<ColorMap> map) {
  // Moving a map this bitmap already owns into owned_color_map_ would destroy it; the second owner
  // is released instead.
  if (map && map.get() == color_map_) {
    (void)map.release();  // already ours
    return;
  }
  if (attached_) {
    color_map_ = nullptr;
  }
  owned_color_map_ = std::move(map);
  color_map_ = owned_color_map_.get();
}

void BitmapData::SetColorMap(const ColorMap& map) {
  if (&map == color_map_) return;
  SetColorMap(std::make_unique<ColorMap>(map));
}

void BitmapData::AttachPartially(const BitmapData& source, std::int32_t x1, std::int32_t y1,
                                 std::int32_t x2, std::int32_t y2) {
  if (!source.pixels_) Raise(ArgumentException(u"objData", u"instance is empty"));
  const std::int64_t left = std::min(x1, x2);
  const std::int64_t top = std::min(y1, y2);
  // A corner outside the source would point the view at foreign memory.
  if (left < 0 || top < 0 || left >= source.width_ || top >= source.height_) {
    Raise(ArgumentOutOfRangeException(u"rectangle"));
  }
  // The size is clipped at the source's right and bottom edges. On a 100 by 50 source, (90,
  // 10)-(120, 20) gives left 90, width min(30, 10) = 10 and height 10.
  const std::int64_t width =
      std::min<std::int64_t>(std::llabs(std::int64_t{x1} - x2), source.width_ - left);
  const std::int64_t height =
      std::min<std::int64_t>(std::llabs(std::int64_t{y1} - y2), source.height_ - top);
  const std::uint32_t bits = GetPixelFormatSize(source.format_);
  // A view narrower than the source must start and end on whole bytes, so at 1 bit per pixel a
  // left edge of 3 is refused; a full-width view skips the check.
  if (width < source.width_ && ((width * bits) % 8 != 0 || (left * bits) % 8 != 0)) {
    Raise(ArgumentException(u"rectangle", u"memory region should be aligned to byte boundary"));
  }
  Empty();
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  stride_ = source.stride_;
  horizontal_resolution_ = source.horizontal_resolution_;
  vertical_resolution_ = source.vertical_resolution_;
  format_ = source.format_;
  // Example: at 24 bits per pixel, left 2, top 1 and stride 32 point 6 + 32 = 38 bytes into the
  // source.
  pixels_ = source.pixels_ + left * bits / 8 + top * std::int64_t{source.stride_};
  profile_ = source.profile_;
  color_map_ = source.color_map_;
  attached_ = true;
}

void BitmapData::DiscardProfile() {
  // A view's path belongs to the source, so only an owning bitmap deletes the file.
  if (!attached_) DeleteProfileFile(profile_);
  profile_.clear();
}

void BitmapData::SetProfile(const std::uint8_t* buffer, std::size_t size) {
  if (!buffer) Raise(ArgumentNullPointerException(u"pProfileBuffer"));
  DiscardProfile();
  profile_ = CreateProfileByData(buffer, size);
}

void BitmapData::SetProfileName(const char* path) {
  if (!path) {
    DiscardProfile();
    return;
  }
  if (!pixels_) {
    DiscardProfile();
    Raise(NotInitializedException(u"BitmapData"));
  }
  // Copy before discarding: the path may be our own profile.
  std::string copy = DuplicateColorProfile(path);
  DiscardProfile();
  profile_ = std::move(copy);
}

}  // namespace Pixova
