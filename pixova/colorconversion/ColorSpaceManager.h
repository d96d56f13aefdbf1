#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/InternalEventsHost.h"
#include "pixova/colorconversion/ColorTransformChain.h"
#include "pixova/colorconversion/Palettes.h"

namespace Pixova {

// Converts bitmaps, rows and single colours between pixel formats through a chain of
// conversion steps; builds palettes (predefined, custom, optimal) and dithers for indexed
// destinations. Progress goes to the attached progress host.
class ColorSpaceManager final : public IInternalEventsHostImpl {
 public:
  ColorSpaceManager();
  ~ColorSpaceManager();

  // Converts the whole of `source` into `destination` (which may be `source` itself).
  void TransformBitmapData(const BitmapData& source, PixelFormat format, BitmapData& destination);
  std::unique_ptr<BitmapData> TransformBitmapData(const BitmapData& source, PixelFormat format);

  // Prepares TransformScanline for rows of `pixels` pixels.
  void InitializePerScanlineHandling(PixelFormat source, PixelFormat destination,
                                     std::uint32_t pixels, const ColorMap* sourcePalette);
  void TransformScanline(const std::uint8_t* source, std::uint8_t* destination,
                         std::uint32_t pixels);

  // Converts one pixel value (given in `source` layout, up to 10 bytes) into `destination`.
  void TransformColor(PixelFormat source, const std::uint8_t* value, PixelFormat destination,
                      std::uint8_t* result, const ColorMap* sourcePalette = nullptr);

  // 0..1; pixels without alpha get this alpha.
  void SetDefaultAlpha(double alpha) { default_alpha_ = alpha; }
  double GetDefaultAlpha() const { return default_alpha_; }
  void SetColorManaged(bool on) { color_managed_ = on; }
  bool GetColorManaged() const { return color_managed_; }
  // Profile files given to destinations of each colour space when the source has one.
  void SetRgbProfile(std::string path) { rgb_profile_ = std::move(path); }
  void SetCmykProfile(std::string path) { cmyk_profile_ = std::move(path); }
  void SetGrayscaleProfile(std::string path) { grayscale_profile_ = std::move(path); }
  void SetRenderingIntent(std::int32_t intent) { rendering_intent_ = intent; }
  std::int32_t GetRenderingIntent() const { return rendering_intent_; }
  // Composites pixels with alpha over the background (0xAARRGGBB) when the destination
  // has no alpha.
  void SetAlphaBlending(bool on) { alpha_blending_ = on; }
  void SetBackgroundColor(std::uint32_t argb) { background_ = argb; }

  void SetPaletteType(std::int32_t type) { palette_type_ = type; }
  void SetCustomPalette(const ColorMap& palette) { custom_palette_ = palette; }
  // 0: as many entries as the destination depth allows.
  void SetMaxPaletteEntries(std::uint32_t count) { max_palette_entries_ = count; }
  void SetPaletteWithAlpha(bool on) { palette_with_alpha_ = on; }
  // 0 for none, else a type of Dithering::CreateDithering.
  void SetDitheringType(std::int32_t type) { dithering_type_ = type; }
  // 0..1.
  void SetDitheringLevel(double level) { dithering_level_ = level; }

 private:
  LinkSettings MakeSettings(std::uint32_t width) const;
  std::uint16_t DefaultAlpha16() const;
  ColorMap BuildDestinationPalette(const BitmapData& source, PixelFormat chainSource,
                                   PixelFormat destination);
  void Convert(const BitmapData& source, PixelFormat format, BitmapData& destination);

  double default_alpha_ = 1.0;
  bool color_managed_ = true;
  std::string rgb_profile_, cmyk_profile_, grayscale_profile_;
  std::int32_t rendering_intent_ = 4;
  bool alpha_blending_ = false;
  std::uint32_t background_ = 0;
  std::int32_t palette_type_ = ColorMapTypeOptimal;
  ColorMap custom_palette_;
  std::uint32_t max_palette_entries_ = 0;
  bool palette_with_alpha_ = true;
  std::int32_t dithering_type_ = 2;
  double dithering_level_ = 1.0;

  std::unique_ptr<ColorTransformChain> scanline_chain_;
  std::unique_ptr<ColorMap> scanline_palette_;
  std::uint32_t scanline_pixels_ = 0;
};

}  // namespace Pixova
