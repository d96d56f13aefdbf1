/*
 * Drives whole-bitmap, per-row and single-colour conversions through ColorTransformChain objects
 * configured from the manager's settings. Convert creates the destination, builds a palette first
 * for indexed destinations, then pushes each source row through the chain; with alpha blending on,
 * each row is first unpacked to a working format by a second chain and composited over the
 * background. The per-row API keeps a chain, its destination palette and the row width between
 * InitializePerScanlineHandling and TransformScanline, and TransformColor reuses that state for
 * one pixel.
 */
#include "pixova/colorconversion/ColorSpaceManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/OctreeColorQuantizer.h"
#include "pixova/colorconversion/WorkingFormats.h"

namespace Pixova {
namespace {

// Composites a working-format row (ARGB, AGrayscale or CMYKA at 8 or 16 bits) over the
// background and makes it opaque.
void CompositeRow(std::uint8_t* row, PixelFormat working, std::uint32_t width,
                  std::uint32_t background) {
  // The last channel is alpha and the others are colours; the 5-slot array below covers CMYKA, the
  // widest layout.
  const int channels = static_cast<int>(PixelFormatChannelsCount(working));
  const bool wide = IsExtendedPixelFormat(working);
  // Wide layouts are composited on a 0..65535 scale, others on 0..255.
  const std::uint32_t max = wide ? 65535 : 255;
  // The background's own alpha byte is ignored.
  const std::uint32_t red = (background >> 16) & 0xFF, green = (background >> 8) & 0xFF,
                      blue = background & 0xFF;
  std::uint32_t values[4] = {};
  // The background is converted into the working layout once, before the loop; CMYK values follow
  // the k, y, m, c order of CMYKA rows.
  if (IsCmykPixelFormat(working)) {
    const std::uint32_t c = 255 - red, m = 255 - green, y = 255 - blue;
    // Example: background red 255, green 128, blue 0 gives k 0, y 255, m 127, c 0.
    const std::uint32_t k = std::min({c, m, y});
    values[0] = k;
    values[1] = y - k;
    values[2] = m - k;
    values[3] = c - k;
  } else if (IsGrayscalePixelFormat(working)) {
    // The same 30/59/11 luma as the gray conversions.
    values[0] = (30 * red + 59 * green + 11 * blue) / 100;
  } else {
    values[0] = blue;
    values[1] = green;
    values[2] = red;
  }
  if (wide) {
    // Multiplying by 257 maps 0..255 exactly onto 0..65535, since 255 × 257 = 65535.
    for (auto& v : values) v *= 257;
  }
  const int colors = channels - 1;
  for (std::uint32_t x = 0; x < width; ++x) {
    if (wide) {
      auto* p = row + std::size_t{x} * channels * 2;
      std::uint16_t v[5];
      std::memcpy(v, p, std::size_t(channels) * 2);
      // memcpy copies the values out so a row at any byte address can be read.
      const std::uint32_t alpha = v[colors];
      for (int c = 0; c < colors; ++c) {
        // Linear mix of background and pixel weighted by alpha, computed in 64 bits.
        v[c] = static_cast<std::uint16_t>(
            (std::uint64_t{values[c]} * (max - alpha) + std::uint64_t{v[c]} * alpha) / max);
      }
      // Every composited pixel becomes opaque, so the chain that follows sees full alpha.
      v[colors] = static_cast<std::uint16_t>(max);
      std::memcpy(p, v, std::size_t(channels) * 2);
    } else {
      auto* p = row + std::size_t{x} * channels;
      const std::uint32_t alpha = p[colors];
      for (int c = 0; c < colors; ++c) {
        // Example: pixel 0 over background 255 with alpha 64 gives 255 × 191 / 255 = 191; alpha
        // 255 keeps the pixel and alpha 0 gives the background.
        p[c] = static_cast<std::uint8_t>((values[c] * (max - alpha) + p[c] * alpha) / max);
      }
      p[colors] = static_cast<std::uint8_t>(max);
    }
  }
}

}  // namespace

ColorSpaceManager::ColorSpaceManager() = default;
ColorSpaceManager::~ColorSpaceManager() = default;

// Example: 0.5 gives floor(32767.5) = 32767; values outside 0..1 are clamped to 0 or 65535.
std::uint16_t ColorSpaceManager::DefaultAlpha16() const {
  return static_cast<std::uint16_t>(std::floor(std::clamp(default_alpha_ * 65535.0, 0.0, 65535.0)));
}

LinkSettings ColorSpaceManager::MakeSettings(std::uint32_t width) const {
  LinkSettings settings;
  settings.width = width;
  settings.defaultAlpha = DefaultAlpha16();
  settings.ditheringType = dithering_type_;
  // Stored as a whole percent: 0.555 gives 55, and values outside 0..1 are clamped to 0 or 100.
  settings.ditheringLevel =
      static_cast<std::uint32_t>(std::clamp(std::trunc(dithering_level_ * 100), 0.0, 100.0));
  // Links report progress through this manager; const_cast is needed only because MakeSettings is
  // const.
  settings.events = const_cast<ColorSpaceManager*>(this);
  return settings;
}

std::unique_ptr<BitmapData> ColorSpaceManager::TransformBitmapData(const BitmapData& source,
                                                                   PixelFormat format) {
  // Allocates a fresh destination and fills it through the other overload.
  auto destination = std::make_unique<BitmapData>();
  TransformBitmapData(source, format, *destination);
  return destination;
}

void ColorSpaceManager::TransformBitmapData(const BitmapData& source, PixelFormat format,
                                            BitmapData& destination) {
  PassLibraryExceptions([&] {
    // Convert recreates the destination before reading any source row, so converting a bitmap into
    // itself goes through a temporary that is then moved in.
    if (&source == &destination) {
      BitmapData converted;
      Convert(source, format, converted);
      destination = std::move(converted);
    } else {
      Convert(source, format, destination);
    }
  });
}

ColorMap ColorSpaceManager::BuildDestinationPalette(const BitmapData& source,
                                                    PixelFormat chainSource,
                                                    PixelFormat destination) {
  // The palette size follows the destination depth: 4 bits gives 16 entries, 8 bits gives 256.
  const std::uint32_t bits = GetPixelFormatSize(destination);
  const std::uint32_t capacity = 1u << bits;
  // Zero means no cap, and a cap above the capacity is ignored.
  const std::uint32_t limit =
      max_palette_entries_ == 0 ? capacity : std::min(max_palette_entries_, capacity);
  const PixelFormat entryFormat = palette_with_alpha_ ? Format32bppArgb : Format24bppRgb;

  // Runs `use` on every row of the source as Format32bppArgb.
  const auto forEachArgbRow = [&](auto&& use) {
    // Always a chain to 32-bit ARGB without colour management, fed the source palette, and it
    // starts its own progress count through BeginEvents.
    ColorTransformChain chain(chainSource, Format32bppArgb, false);
    LinkSettings settings = MakeSettings(source.GetWidth());
    settings.sourcePalette = source.GetColorMap();
    chain.Initialize(settings);
    BeginEvents(source.GetHeight() * static_cast<std::uint32_t>(chain.GetLinksCount()));
    std::vector<std::uint8_t> row(std::size_t{source.GetWidth()} * 4);
    for (std::uint32_t y = 0; y < source.GetHeight(); ++y) {
      chain.Apply(source.GetScanlineRef(y), row.data());
      use(row.data());
    }
  };

  // Predefined and custom palettes take this path, and so does an optimal request at 1 bit, which
  // gets black and white.
  if (palette_type_ != ColorMapTypeOptimal || bits == 1) {
    ColorMap palette;
    if (palette_type_ == ColorMapTypeCustom) {
      if (custom_palette_.GetEntriesCount() == 0) Raise(PaletteException(u"Custom"));
      palette = custom_palette_;
    } else {
      FillPalette(palette,
                  palette_type_ == ColorMapTypeOptimal ? ColorMapTypeBlackAndWhite : palette_type_);
    }
    const std::uint32_t count = palette.GetEntriesCount();
    // The palette is returned whole when it has no more entries than the limit.
    if (std::min(limit, count) == count) return palette;
    // Keep the entries the picture uses most.
    std::vector<std::uint64_t> uses(count, 0);
    forEachArgbRow([&](const std::uint8_t* row) {
      for (std::uint32_t x = 0; x < source.GetWidth(); ++x) {
        const std::uint8_t* p = row + std::size_t{x} * 4;
        // Counts how many pixels map to each entry, with red, green and blue taken from bytes 2, 1
        // and 0.
        ++uses[palette.FindNearestEntryIndex(p[2], p[1], p[0])];
      }
    });
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Most used first; the stable sort keeps ties in palette order, so earlier entries win at the
    // cut.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return uses[a] > uses[b]; });
    // The kept indices go back into palette order, so keeping entries 7, 2 and 40 writes them as
    // 2, 7, 40.
    order.resize(limit);
    std::sort(order.begin(), order.end());
    ColorMap reduced(limit, palette.GetEntryFormat());
    for (std::uint32_t i = 0; i < limit; ++i)
      reduced.SetEntryArgb(i, palette.GetEntryArgb(order[i]));
    return reduced;
  }
  // An optimal palette is built from every pixel of the picture by an octree capped at `limit`
  // colours.
  OctreeColorQuantizer quantizer(limit);
  forEachArgbRow([&](const std::uint8_t* row) { quantizer.AddColors(row, source.GetWidth()); });
  ColorMap palette = quantizer.GetPalette(true);
  if (entryFormat == Format32bppArgb) return palette;
  // Without alpha in the entries, each colour is copied into a 24-bit map.
  ColorMap opaque(palette.GetEntriesCount(), Format24bppRgb);
  for (std::uint32_t i = 0; i < palette.GetEntriesCount(); ++i) {
    opaque.SetEntryArgb(i, palette.GetEntryArgb(i));
  }
  return opaque;
}

void ColorSpaceManager::Convert(const BitmapData& source, PixelFormat format,
                                BitmapData& destination) {
  if (source.IsEmpty()) Raise(ArgumentException(u"objSrcBitmapData", u"instance is empty"));
  const PixelFormat sourceFormat = source.GetPixelFormat();
  if (IsIndexedPixelFormat(sourceFormat) && !source.GetColorMap()) Raise(PaletteException());

  // With blending, rows are unpacked and composited first and the chain starts from there.
  const bool blend =
      alpha_blending_ && IsAlphaPixelFormat(sourceFormat) && !IsAlphaPixelFormat(format);
  // Blending applies only when a source with alpha goes to a destination without it; `working` is
  // then the format rows are unpacked and composited in.
  const PixelFormat working = blend ? GetInteractionPixelFormat(sourceFormat) : 0;
  std::unique_ptr<ColorTransformChain> unpack;
  // The unpack chain never uses colour management; the main chain does when it is enabled.
  if (blend) unpack = std::make_unique<ColorTransformChain>(sourceFormat, working, false);
  const PixelFormat chainSource = blend ? working : sourceFormat;
  ColorTransformChain chain(chainSource, format, color_managed_);

  // The destination takes the source's size and resolution; with zero width or height nothing else
  // happens, so no palette or profile is set.
  destination.Create(source.GetWidth(), source.GetHeight(), format);
  destination.SetHorizontalResolution(source.GetHorizontalResolution());
  destination.SetVerticalResolution(source.GetVerticalResolution());
  if (destination.GetWidth() == 0 || destination.GetHeight() == 0) return;

  ColorMap palette;
  // Built before the chain is initialised because the settings point at it; it reads the original
  // source format, not composited rows.
  if (IsIndexedPixelFormat(format)) palette = BuildDestinationPalette(source, sourceFormat, format);

  LinkSettings settings = MakeSettings(source.GetWidth());
  // When blending, the main chain starts from the working format, which has no palette.
  settings.sourcePalette = blend ? nullptr : source.GetColorMap();
  // `palette` is local and stays at this address until it is moved into the destination after the
  // last row.
  settings.destinationPalette = IsIndexedPixelFormat(format) ? &palette : nullptr;
  chain.Initialize(settings);
  std::vector<std::uint8_t> composited;
  if (blend) {
    LinkSettings unpackSettings = settings;
    unpackSettings.sourcePalette = source.GetColorMap();
    unpackSettings.destinationPalette = nullptr;
    // No events from the unpack chain, so progress counts only the main chain's links, matching
    // BeginEvents below.
    unpackSettings.events = nullptr;
    unpack->Initialize(unpackSettings);
    // One row of the working format, reused for every row.
    composited.resize(CalculateStride(source.GetWidth(), GetPixelFormatSize(working), 4));
  }
  BeginEvents(source.GetHeight() * static_cast<std::uint32_t>(chain.GetLinksCount()));
  for (std::uint32_t y = 0; y < source.GetHeight(); ++y) {
    const std::uint8_t* row = source.GetScanlineRef(y);
    if (blend) {
      unpack->Apply(row, composited.data());
      // Composites in place in the buffer, and the main chain then reads from it instead of the
      // source.
      CompositeRow(composited.data(), working, source.GetWidth(), background_);
      row = composited.data();
    }
    chain.Apply(row, destination.GetScanlineRef(y));
  }
  // Moved only after every row is done, since the chain's settings still point at the local
  // palette.
  if (IsIndexedPixelFormat(format))
    destination.SetColorMap(std::make_unique<ColorMap>(std::move(palette)));

  const std::string* profile = nullptr;
  switch (PixelFormatColorSpace(format)) {
    case ColorSpaceRgb:
      profile = &rgb_profile_;
      break;
    case ColorSpaceCmyk:
      profile = &cmyk_profile_;
      break;
    case ColorSpaceGrayscale:
      profile = &grayscale_profile_;
      break;
    default:
      break;
  }
  // A profile name is set only when colour management is on, the destination's colour space has a
  // non-empty profile and the source carries a profile name.
  if (color_managed_ && profile && !profile->empty() && !source.GetProfileName().empty()) {
    destination.SetProfileName(profile->c_str());
  }
}

void ColorSpaceManager::InitializePerScanlineHandling(PixelFormat source, PixelFormat destination,
                                                      std::uint32_t pixels,
                                                      const ColorMap* sourcePalette) {
  if (pixels == 0) Raise(ArgumentException(u"uintPixelsCount", u"the value must be more than 0"));
  if (IsIndexedPixelFormat(source) && !sourcePalette) {
    Raise(ArgumentException(u"pSrcColorMap", u"source palette must be presented"));
  }
  // The old chain goes first, so if a check below raises, TransformScanline reports NotInitialized
  // instead of using stale state; it also goes before the palette it points at.
  scanline_chain_.reset();
  auto chain = std::make_unique<ColorTransformChain>(source, destination, color_managed_);
  scanline_palette_.reset();
  LinkSettings settings = MakeSettings(pixels);
  settings.sourcePalette = sourcePalette;
  if (IsIndexedPixelFormat(destination)) {
    // The manager owns this palette so it outlives the chain that points at it.
    scanline_palette_ = std::make_unique<ColorMap>();
    if (palette_type_ == ColorMapTypeCustom) {
      if (custom_palette_.GetEntriesCount() == 0) Raise(PaletteException(u"Custom"));
      *scanline_palette_ = custom_palette_;
    } else if (palette_type_ != ColorMapTypeOptimal || GetPixelFormatSize(destination) == 1) {
      // Predefined types, and optimal at 1 bit as black and white.
      FillPalette(*scanline_palette_,
                  palette_type_ == ColorMapTypeOptimal ? ColorMapTypeBlackAndWhite : palette_type_);
    } else {
      // An optimal palette needs the whole picture.
      Raise(PaletteException(u"Optimal"));
    }
    settings.destinationPalette = scanline_palette_.get();
  }
  chain->Initialize(settings);
  // Stored only after Initialize succeeds.
  scanline_chain_ = std::move(chain);
  // Each later TransformScanline must pass this same count.
  scanline_pixels_ = pixels;
}

void ColorSpaceManager::TransformScanline(const std::uint8_t* source, std::uint8_t* destination,
                                          std::uint32_t pixels) {
  if (!source) Raise(ArgumentNullPointerException(u"pSrcScanline"));
  if (!destination) Raise(ArgumentNullPointerException(u"pDestScanline"));
  if (pixels == 0) Raise(ArgumentException(u"uintPixelsCount", u"the value must be more than 0"));
  if (!scanline_chain_) Raise(NotInitializedException(u"ColorTransformChain"));
  // Rows must match the width the chain was initialised for.
  if (pixels != scanline_pixels_) {
    Raise(ArgumentOutOfRangeException(u"uintPixelsCount"));
  }
  scanline_chain_->Apply(source, destination);
}

void ColorSpaceManager::TransformColor(PixelFormat source, const std::uint8_t* value,
                                       PixelFormat destination, std::uint8_t* result,
                                       const ColorMap* sourcePalette) {
  if (!value) Raise(ArgumentNullPointerException(u"pSrcScanline"));
  if (!result) Raise(ArgumentNullPointerException(u"pDestScanline"));
  // Sets up a one-pixel chain that replaces any earlier per-row setup, so TransformScanline
  // afterwards accepts only 1 pixel.
  InitializePerScanlineHandling(source, destination, 1, sourcePalette);
  TransformScanline(value, result, 1);
}

}  // namespace Pixova
