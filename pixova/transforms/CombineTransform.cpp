/*
 * Combines a source rectangle into a destination bitmap at x_, y_. ValidateCombineParameters
 * decides which format pairs and modes may meet. ApplyTransformInternal checks the selected
 * channels and bounds and starts progress with one step per source row. It then hands off to
 * CombineIndexed for palette indexes and 5-bit formats, or to CombinePixels. CombinePixels reads
 * each source pixel into the destination's channel order and copies it, alpha-blends it or runs a
 * blend function, weighted by source alpha and opacity. Writes respect the per-channel selection,
 * with alpha only when it is included.
 */
#include "pixova/transforms/CombineTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"
#include "pixova/transforms/PackedPixels.h"

namespace Pixova {
namespace {

// Where a format keeps its channels: colour channels first (blue, green, red; gray; or
// the four inks), then alpha.
struct Layout {
  // Bytes per channel: 1, or 2 for wide channels.
  std::uint32_t channelBytes;
  // Colour channels: 1 for gray, 4 for CMYK, 3 otherwise.
  std::uint32_t colors;
  std::int32_t alpha;  // channel index, or -1
  // Bytes per whole pixel; 0 in the layout CombinePixels uses for indexed sources, which are read
  // by index instead.
  std::uint32_t pixelBytes;
};

Layout LayoutOf(PixelFormat format) {
  // The alpha index equals the colour count, so gray with alpha keeps alpha at index 1 and CMYK
  // with alpha at index 4.
  const std::uint32_t bytes = GetPixelFormatSize(format) / 8;
  const std::uint32_t channelBytes = HasWideChannels(format) ? 2 : 1;
  const std::uint32_t colors = IsGrayscalePixelFormat(format) ? 1
                               : IsCmykPixelFormat(format)    ? 4
                                                              : 3;
  const bool alpha = IsAlphaPixelFormat(format) || format == Format40bppCmyka ||
                     format == Format80bppCmyka || format == Format16bppAGrayscale ||
                     format == Format32bppAGrayscale;
  return {channelBytes, colors, alpha ? static_cast<std::int32_t>(colors) : -1, bytes};
}

std::uint32_t ReadChannel(const std::uint8_t* pixel, std::uint32_t index, std::uint32_t bytes) {
  // The index counts channels, not bytes; wide channels are read with memcpy in host byte order,
  // which also copes with unaligned rows.
  if (bytes == 1) return pixel[index];
  std::uint16_t value;
  std::memcpy(&value, pixel + index * 2, 2);
  return value;
}

void WriteChannel(std::uint8_t* pixel, std::uint32_t index, std::uint32_t bytes,
                  std::uint32_t value) {
  // Values wider than the channel are cut by the cast, so callers keep them within 0..maximum.
  if (bytes == 1) {
    pixel[index] = static_cast<std::uint8_t>(value);
  } else {
    const auto wide = static_cast<std::uint16_t>(value);
    std::memcpy(pixel + index * 2, &wide, 2);
  }
}

// The blend functions on values 0..1, per channel.
double BlendChannel(std::int32_t mode, double s, double d) {
  // s is the source and d the destination, both 0..1. Screen of 0.5 over 0.5 gives 0.75, and
  // Overlay with d = 0.25, s = 0.6 gives 0.3. Modes not listed, such as AlphaBlend, return the
  // source.
  switch (mode) {
    case CombineMethodMultiply:
      return s * d;
    case CombineMethodScreen:
      return s + d - s * d;
    case CombineMethodOverlay:
      return d <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case CombineMethodDarken:
      return std::min(s, d);
    case CombineMethodLighten:
      return std::max(s, d);
    case CombineMethodColorDodge:
      // The s >= 1 and s <= 0 tests keep both divisions away from zero.
      return s >= 1 ? 1 : std::min(1.0, d / (1 - s));
    case CombineMethodColorBurn:
      return s <= 0 ? 0 : 1 - std::min(1.0, (1 - d) / s);
    case CombineMethodHardLight:
      return s <= 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case CombineMethodSoftLight:
      return (1 - 2 * s) * d * d + 2 * s * d;
    case CombineMethodDifference:
      return std::fabs(s - d);
    case CombineMethodTexturize:  // the source's relief on the destination
      // A mid-gray source (0.5) leaves the destination unchanged.
      return std::clamp(d + s - 0.5, 0.0, 1.0);
    case CombineMethodExclusion:
      return s + d - 2 * s * d;
    case CombineMethodAdd:
      return std::min(1.0, s + d);
    case CombineMethodSubtract:
      return std::max(0.0, d - s);
    case CombineMethodAverage:
      return (s + d) / 2;
    case CombineMethodNegation:
      return 1 - std::fabs(1 - s - d);
    default:
      return s;
  }
}

using Rgb = std::array<double, 3>;  // blue, green, red

double Luminosity(const Rgb& c) {
  // The weights apply to blue, green and red in that order and sum to 1, so pure green has
  // luminosity 0.59.
  return 0.11 * c[0] + 0.59 * c[1] + 0.3 * c[2];
}

Rgb ClipColor(Rgb c) {
  // Channels outside 0..1 are pulled towards the luminosity so that it is kept; n and x come from
  // the colour before any change.
  const double l = Luminosity(c);
  const double n = std::min({c[0], c[1], c[2]});
  const double x = std::max({c[0], c[1], c[2]});
  for (double& v : c) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}

Rgb SetLuminosity(Rgb c, double l) {
  // Adds the same amount to every channel: gray 0.2 set to luminosity 0.5 becomes gray 0.5, before
  // clipping.
  const double delta = l - Luminosity(c);
  for (double& v : c) v += delta;
  return ClipColor(c);
}

double Saturation(const Rgb& c) {
  return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

Rgb SetSaturation(Rgb c, double s) {
  const double high = std::max({c[0], c[1], c[2]});
  const double low = std::min({c[0], c[1], c[2]});
  // The smallest channel becomes 0, the largest s and the middle one scales between them, so (0.2,
  // 0.5, 0.8) at s = 0.3 gives (0, 0.15, 0.3); a gray colour becomes all 0.
  for (double& v : c) v = high > low ? (v - low) * s / (high - low) : 0.0;
  return c;
}

bool IsColorMethod(std::int32_t mode) {
  // Relies on Color, Hue, Saturation and Luminosity being numbered without gaps.
  return mode >= CombineMethodColor && mode <= CombineMethodLuminosity;
}

// Colour, hue, saturation and luminosity of the source over the destination.
Rgb BlendColor(std::int32_t mode, const Rgb& s, const Rgb& d) {
  // Color takes the source's hue and saturation, Hue only its hue, Saturation only its saturation,
  // and Luminosity only its luminosity; the rest comes from the destination.
  switch (mode) {
    case CombineMethodColor:
      return SetLuminosity(s, Luminosity(d));
    case CombineMethodHue:
      return SetLuminosity(SetSaturation(s, Saturation(d)), Luminosity(d));
    case CombineMethodSaturation:
      return SetLuminosity(SetSaturation(d, Saturation(s)), Luminosity(d));
    default:  // CombineMethodLuminosity
      return SetLuminosity(d, Luminosity(s));
  }
}

}  // namespace

void CombineTransform::SetCombineMode(std::int32_t mode) {
  // Relies on the modes and methods being numbered from CombineModeCopy to CombineMethodNegation
  // without gaps.
  if (mode < CombineModeCopy || mode > CombineMethodNegation) {
    Raise(ArgumentOutOfRangeException(u"CombineMode",
                                      u"Unsupported combine mode has been specified."));
  }
  mode_ = mode;
}

void CombineTransform::SetAlpha(double opacity) {
  // The negated range test also rejects a NaN opacity.
  if (!(opacity >= 0.0 && opacity <= 1.0)) {
    Raise(ArgumentOutOfRangeException(u"Opacity", opacity, 0.0, 1.0));
  }
  opacity_ = opacity;
}

void CombineTransform::ValidateSource(const BitmapData& source) const {
  // The destination must be set, and zero-sized bitmaps on either side are rejected.
  if (destination_ == nullptr) Raise(ArgumentNullPointerException(u"destination bitmap data"));
  if (source.GetWidth() == 0) {
    Raise(ArgumentException(u"source bitmap data", u"Width of source bimap must be above zero."));
  }
  if (source.GetHeight() == 0) {
    Raise(ArgumentException(u"source bitmap data", u"Height of source bimap must be above zero."));
  }
  if (destination_->GetWidth() == 0) {
    Raise(ArgumentException(u"destination bitmap data",
                            u"Width of destination bitmap must be above zero."));
  }
  if (destination_->GetHeight() == 0) {
    Raise(ArgumentException(u"destination bitmap data",
                            u"Height of destination bitmap must be above zero."));
  }
}

void CombineTransform::ValidateCombineParameters(PixelFormat source,
                                                 PixelFormat destination) const {
  // 5-bit formats are only copied, and only onto their own format, because CombineIndexed moves
  // them as raw 16-bit words.
  if (HasFiveBitChannels(source) || HasFiveBitChannels(destination)) {
    if (source != destination || mode_ != CombineModeCopy) {
      Raise(ArgumentException(u"CombineMode",
                              u"This combine mode is not supported for specified pixel formats"));
    }
    return;
  }
  const bool sourceIndexed = IsIndexedPixelFormat(source);
  const bool destinationIndexed = IsIndexedPixelFormat(destination);
  if (sourceIndexed || destinationIndexed) {
    // Indexed pixels can only be copied or alpha-blended.
    if (mode_ != CombineModeCopy && mode_ != CombineModeAlphaBlend) {
      Raise(ArgumentException(u"CombineMode",
                              u"This combine mode is not supported for specified pixel formats"));
    }
    if (sourceIndexed && destinationIndexed) {
      if (mode_ != CombineModeCopy) {
        Raise(ArgumentException(u"CombineMode",
                                u"Between two indexed images only CombineModeCopy could be "
                                u"specifyed."));
      }
      return;
    }
    // An indexed destination takes only an indexed source.
    if (destinationIndexed) Raise(UnsupportedPixelFormatException());
    const Layout target = LayoutOf(destination);
    // An indexed source is expanded through its palette into 8-bit blue, green, red, so the
    // destination must be an 8-bit-per-channel RGB format.
    if (!IsRgbPixelFormat(destination) || IsGrayscalePixelFormat(destination) ||
        IsCmykPixelFormat(destination) || target.channelBytes != 1) {
      Raise(UnsupportedPixelFormatException());
    }
    return;
  }
  const Layout from = LayoutOf(source);
  const Layout to = LayoutOf(destination);
  bool accepted = false;
  // Gray goes only onto gray and CMYK only onto CMYK, while RGB takes any non-CMYK source. Channel
  // widths must match, so 8-bit onto 16-bit is refused.
  if (IsGrayscalePixelFormat(destination)) {
    accepted = IsGrayscalePixelFormat(source);
  } else if (IsCmykPixelFormat(destination)) {
    accepted = IsCmykPixelFormat(source);
  } else if (IsRgbPixelFormat(destination)) {
    accepted = !IsCmykPixelFormat(source);
  }
  if (!accepted || from.channelBytes != to.channelBytes) Raise(UnsupportedPixelFormatException());
  // The colour methods work on three channels, so grayscale and CMYK destinations refuse them.
  if (IsColorMethod(mode_) && to.colors != 3) {
    Raise(ArgumentException(u"CombineMode",
                            u"This combine mode is not supported for specified pixel formats"));
  }
}

void CombineTransform::ApplyTransformInternal() {
  CheckBitmaps();
  const PixelFormat sourceFormat = source_->GetPixelFormat();
  const PixelFormat destinationFormat = destination_->GetPixelFormat();
  ValidateCombineParameters(sourceFormat, destinationFormat);

  const Layout to = LayoutOf(destinationFormat);
  bool anySelected = false;
  // An indexed destination has one channel, the index.
  const std::uint32_t channelCount =
      IsIndexedPixelFormat(destinationFormat) ? 1 : to.colors + (to.alpha >= 0 ? 1 : 0);
  for (std::uint32_t c = 0; c < channelCount; ++c) {
    const bool isAlpha = static_cast<std::int32_t>(c) == to.alpha;
    // Alpha counts only when it is selected and alpha is included; with nothing selected, the call
    // completes its progress and changes nothing.
    if (channels_.GetIsChannelSelected(c) && (!isAlpha || channels_.GetIncludeAlpha())) {
      anySelected = true;
    }
  }
  if (!anySelected) {
    BeginEvents(10);
    UpdateEvents(10);
    return;
  }
  // The sums are taken in 64 bits so that a large x_ cannot wrap; the rectangle must lie wholly
  // inside the destination, with no clipping here.
  if (std::int64_t{x_} + source_rect_.Width() > destination_->GetWidth() ||
      std::int64_t{y_} + source_rect_.Height() > destination_->GetHeight() || x_ < 0 || y_ < 0) {
    Raise(ArgumentOutOfRangeException(u"DestinationRectangle"));
  }
  BeginEvents(static_cast<std::uint32_t>(source_rect_.Height()));
  // After validation, an indexed destination implies an indexed source, and a 5-bit source implies
  // the same format on both sides.
  if (IsIndexedPixelFormat(destinationFormat) || HasFiveBitChannels(sourceFormat)) {
    CombineIndexed();
  } else {
    CombinePixels();
  }
}

// Indexed onto indexed, and the 16-bit formats with 5-bit channels, onto their own format.
void CombineTransform::CombineIndexed() {
  const PixelFormat sourceFormat = source_->GetPixelFormat();
  const std::uint32_t sourceBits = GetPixelFormatSize(sourceFormat);
  const std::uint32_t destinationBits = GetPixelFormatSize(destination_->GetPixelFormat());
  std::vector<std::uint32_t> map;
  if (IsIndexedPixelFormat(sourceFormat)) {
    const ColorMap* from = source_->GetColorMap();
    ColorMap* to = destination_->GetColorMap();
    if (from == nullptr || to == nullptr) Raise(NotInitializedException(u"ColorMap"));
    // Equal palettes map each index to itself; otherwise each source colour goes to the nearest
    // destination entry by red, green and blue alone.
    const bool equal = *from == *to;
    map.resize(from->GetEntriesCount());
    for (std::uint32_t i = 0; i < map.size(); ++i) {
      const RgbTriple rgb = from->GetEntryRgb(i);
      map[i] = equal ? i : to->FindNearestEntryIndex(rgb.red, rgb.green, rgb.blue);
    }
  }
  for (std::int64_t row = 0; row < source_rect_.Height(); ++row) {
    UpdateEvents(1);
    const std::uint8_t* in =
        source_->GetScanlineRef(static_cast<std::uint32_t>(source_rect_.top + row));
    std::uint8_t* out = destination_->GetScanlineRef(static_cast<std::uint32_t>(y_ + row));
    for (std::int64_t column = 0; column < source_rect_.Width(); ++column) {
      const auto sx = static_cast<std::uint32_t>(source_rect_.left + column);
      const auto dx = static_cast<std::uint32_t>(x_ + column);
      // 5-bit pixels are copied as raw 2-byte words.
      if (sourceBits == 16 && !IsIndexedPixelFormat(sourceFormat)) {
        std::memcpy(out + dx * 2, in + sx * 2, 2);
        continue;
      }
      const std::uint32_t index = sourceBits == 8 ? in[sx] : GetPackedPixel(in, sx, sourceBits);
      // An index past the source palette writes index 0.
      const std::uint32_t mapped = index < map.size() ? map[index] : 0;
      if (destinationBits == 8) {
        out[dx] = static_cast<std::uint8_t>(mapped);
      } else {
        PutPackedPixel(out, dx, destinationBits, mapped);
      }
    }
  }
}

void CombineTransform::CombinePixels() {
  const PixelFormat sourceFormat = source_->GetPixelFormat();
  const bool indexedSource = IsIndexedPixelFormat(sourceFormat);
  // Indexed sources are read through the palette as 8-bit blue, green, red with alpha at index 3.
  const Layout from = indexedSource ? Layout{1, 3, 3, 0} : LayoutOf(sourceFormat);
  const Layout to = LayoutOf(destination_->GetPixelFormat());
  const std::uint32_t sourceBits = GetPixelFormatSize(sourceFormat);
  // The channel scale follows the destination; validation makes source and destination widths
  // equal.
  const std::uint32_t maximum = to.channelBytes == 2 ? 65535 : 255;
  const std::uint32_t shift = to.channelBytes == 2 ? 16 : 8;
  // Opacity in channel units: 1.0 is 255 on 8 bits and 65535 on 16.
  const std::uint32_t opacity = static_cast<std::uint32_t>(Round(opacity_ * maximum));

  std::vector<std::array<std::uint32_t, 4>> palette;  // blue, green, red, alpha
  bool paletteOpaque = true;
  if (indexedSource) {
    const ColorMap* map = source_->GetColorMap();
    if (map == nullptr) Raise(NotInitializedException(u"ColorMap"));
    for (std::uint32_t i = 0; i < map->GetEntriesCount(); ++i) {
      const RgbTriple rgb = map->GetEntryRgb(i);
      const std::uint32_t alpha = map->GetAlpha(i);
      // paletteOpaque stays true only if every entry's alpha is 255; an empty palette counts as
      // opaque.
      paletteOpaque = paletteOpaque && alpha == 255;
      palette.push_back({rgb.blue, rgb.green, rgb.red, alpha});
    }
  }
  // An opaque palette is treated as a source without alpha.
  const bool sourceAlpha = from.alpha >= 0 && !(indexedSource && paletteOpaque);
  // Pixels are written without reading the destination for Copy, and for AlphaBlend at full
  // opacity when neither side has alpha or the source palette is opaque.
  const bool plainCopy =
      mode_ == CombineModeCopy ||
      (mode_ == CombineModeAlphaBlend && !sourceAlpha && to.alpha < 0 && opacity_ == 1.0) ||
      (mode_ == CombineModeAlphaBlend && indexedSource && paletteOpaque && opacity_ == 1.0);

  // Per destination channel: selected and, for alpha, included; entries past the layout stay
  // false.
  std::array<bool, PerChannelItem::kChannels> writable{};
  for (std::uint32_t c = 0; c < to.colors + (to.alpha >= 0 ? 1 : 0); ++c) {
    const bool isAlpha = static_cast<std::int32_t>(c) == to.alpha;
    writable[c] = channels_.GetIsChannelSelected(c) && (!isAlpha || channels_.GetIncludeAlpha());
  }

  // The source pixel's colour channels in destination order, room for up to four inks.
  std::array<std::uint32_t, 5> s{};
  for (std::int64_t row = 0; row < source_rect_.Height(); ++row) {
    UpdateEvents(1);
    const std::uint8_t* in =
        source_->GetScanlineRef(static_cast<std::uint32_t>(source_rect_.top + row));
    std::uint8_t* out = destination_->GetScanlineRef(static_cast<std::uint32_t>(y_ + row));
    for (std::int64_t column = 0; column < source_rect_.Width(); ++column) {
      const auto sx = static_cast<std::uint32_t>(source_rect_.left + column);
      std::uint8_t* target = out + static_cast<std::size_t>(x_ + column) * to.pixelBytes;
      // The source pixel in the destination's channel order, alpha last.
      std::uint32_t alpha = maximum;
      if (indexedSource) {
        const std::uint32_t index = sourceBits == 8 ? in[sx] : GetPackedPixel(in, sx, sourceBits);
        // An index past the palette uses entry 0; palette.at throws std::out_of_range when the
        // palette is empty.
        const auto& entry = index < palette.size() ? palette[index] : palette.at(0);
        s = {entry[0], entry[1], entry[2], 0, 0};
        alpha = entry[3];
      } else {
        const std::uint8_t* pixel = in + std::size_t{sx} * from.pixelBytes;
        for (std::uint32_t c = 0; c < to.colors; ++c) {
          // A gray source fills every destination colour channel from its single value; otherwise
          // channel c is read as it is.
          s[c] = ReadChannel(pixel, from.colors == 1 ? 0 : c, from.channelBytes);
        }
        // Without source alpha, alpha stays at maximum, fully opaque.
        if (from.alpha >= 0) alpha = ReadChannel(pixel, from.alpha, from.channelBytes);
      }

      if (plainCopy) {
        for (std::uint32_t c = 0; c < to.colors; ++c) {
          if (writable[c]) WriteChannel(target, c, to.channelBytes, s[c]);
        }
        if (to.alpha >= 0 && writable[to.alpha])
          WriteChannel(target, to.alpha, to.channelBytes, alpha);
        continue;
      }
      // The share of the source: its alpha times the opacity, or the opacity alone.
      const std::uint32_t share = sourceAlpha ? (alpha * opacity) >> shift : opacity;
      if (mode_ == CombineModeAlphaBlend) {
        for (std::uint32_t c = 0; c < to.colors; ++c) {
          if (!writable[c]) continue;
          const std::uint32_t d = ReadChannel(target, c, to.channelBytes);
          std::uint32_t value;
          if (to.channelBytes == 2) {
            // Each product is shifted on its own: 65535 * 65535 still fits in 32 bits, but the sum
            // of two such products would not.
            value = ((share * s[c]) >> 16) + ((d * (maximum - share)) >> 16);
          } else {
            // For example, s = 200, d = 100 and share = 127 give (25400 + 12800) >> 8 = 149.
            value = (s[c] * share + d * (maximum - share)) >> 8;
          }
          WriteChannel(target, c, to.channelBytes, std::min(value, maximum));
        }
        // AlphaBlend and the blend functions change only colour channels; the destination's alpha
        // stays as it was.
        continue;
      }
      // The blend functions: their result mixed in by the source's share.
      const double weight = double(share) / maximum;
      std::array<double, 4> blended{};
      if (IsColorMethod(mode_)) {
        // The colour methods use the first three channels; validation ensures the destination has
        // exactly three colours.
        const Rgb source{double(s[0]) / maximum, double(s[1]) / maximum, double(s[2]) / maximum};
        const Rgb under{double(ReadChannel(target, 0, to.channelBytes)) / maximum,
                        double(ReadChannel(target, 1, to.channelBytes)) / maximum,
                        double(ReadChannel(target, 2, to.channelBytes)) / maximum};
        const Rgb result = BlendColor(mode_, source, under);
        blended = {result[0], result[1], result[2], 0};
      } else {
        for (std::uint32_t c = 0; c < to.colors; ++c) {
          blended[c] = BlendChannel(mode_, double(s[c]) / maximum,
                                    double(ReadChannel(target, c, to.channelBytes)) / maximum);
        }
      }
      for (std::uint32_t c = 0; c < to.colors; ++c) {
        if (!writable[c]) continue;
        const double d = double(ReadChannel(target, c, to.channelBytes)) / maximum;
        const double value = std::clamp(d + (blended[c] - d) * weight, 0.0, 1.0);
        WriteChannel(target, c, to.channelBytes,
                     static_cast<std::uint32_t>(Round(value * maximum)));
      }
    }
  }
}

}  // namespace Pixova
