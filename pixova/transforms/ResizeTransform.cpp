/*
 * Scales a bitmap to width_ x height_ and writes the part of the scaled picture that the crop
 * rectangle selects. ApplyTransformInternal resolves the interpolation mode and checks it against
 * the pixel format. When the size is unchanged it copies or crops the source. Otherwise it creates
 * the destination and dispatches to nearest neighbour, bilinear, n x n anisotropic averaging,
 * two-pass separable filtering, or indexed pictures through a temporary gray copy. Positions are
 * mapped from each output pixel's coordinates in the scaled picture through 16.16 fixed-point
 * steps or 16.16 integer weights, so a crop only shifts where sampling starts. Progress goes
 * through BeginEvents and UpdateEvents, mostly one step per output row.
 */
#include "pixova/transforms/ResizeTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"
#include "pixova/transforms/CropTransform.h"
#include "pixova/transforms/PackedPixels.h"

namespace Pixova {
namespace {

// One in 16.16 fixed point; the two bilinear weights of a tap pair add up to it.
constexpr std::int64_t kOne = 65536;

// 16.16 step from a source size to a target size.
std::int64_t Step(std::uint32_t source, std::uint32_t target) {
  // Example: 100 source pixels to 40 gives 2.5, stored as 163840.
  return Round(double(source) / target * 65536.0);
}

std::uint32_t Clamp(std::int64_t value, std::uint32_t size) {
  // Edge clamping: negative positions, and positions past the end that filter taps and sub-samples
  // produce near the borders, land on the first or last pixel.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::int64_t{size} - 1));
}

float Sinc(float x) {
  // The limit at zero, avoiding 0 / 0.
  if (x == 0.0f) return 1.0f;
  const float px = std::numbers::pi_v<float> * x;
  return std::sin(px) / px;
}

[[noreturn]] void RaiseMode(std::u16string_view text) {
  Raise(ArgumentException(u"InterpolationMode", text));
}

}  // namespace

void ResizeTransform::SetWidth(std::uint32_t width) {
  // Zero is refused, so width_ - 1 in ApplyTransformInternal can't wrap for any value set here.
  if (width == 0) {
    Raise(ArgumentOutOfRangeException(u"Width", u"The value of the argument must be above zero."));
  }
  width_ = width;
}

void ResizeTransform::SetHeight(std::uint32_t height) {
  if (height == 0) {
    Raise(ArgumentOutOfRangeException(u"Height", u"The value of the argument must be above zero."));
  }
  height_ = height;
}

void ResizeTransform::SetInterpolationMode(std::int32_t mode) {
  // Only the range is checked here; whether the mode suits the picture's format is decided in
  // ApplyTransformInternal.
  if (mode < InterpolationModeDefault || mode > InterpolationModeIndexedThroughGray) {
    Raise(ArgumentOutOfRangeException(u"InterpolationMode",
                                      u"Unsupported interpolation mode has been specified."));
  }
  mode_ = mode;
}

float ResizeTransform::Filter(std::int32_t mode, float x) {
  // Box is tested before the absolute value is taken: the half-open interval (-0.5, 0.5] gives a
  // point exactly between two samples to one of them only, so it is never counted twice.
  if (mode == InterpolationModeBox) return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
  // The other kernels are symmetric, so they are evaluated on |x|.
  x = std::fabs(x);
  switch (mode) {
    case InterpolationModeHermite:
      // Cubic that is 1 at 0 and falls to 0 with zero slope at 1.
      return x < 1.0f ? (2.0f * x - 3.0f) * x * x + 1.0f : 0.0f;
    case InterpolationModeTriangle:
      return x < 1.0f ? 1.0f - x : 0.0f;
    case InterpolationModeBell:
      if (x < 0.5f) return 0.75f - x * x;
      if (x < 1.5f) return 0.5f * (x - 1.5f) * (x - 1.5f);
      return 0.0f;
    case InterpolationModeBSpline:
      // Cubic B-spline: 2/3 at 0, 1/6 at 1 and never negative, so it blurs rather than sharpens.
      if (x < 1.0f) return x * x * x / 2.0f - x * x + 2.0f / 3.0f;
      if (x < 2.0f) return (2.0f - x) * (2.0f - x) * (2.0f - x) / 6.0f;
      return 0.0f;
    case InterpolationModeLanczos3:
      // Windowed sinc whose negative lobes can push results below 0 or above the maximum, which
      // FilteredSamples clamps.
      return x < 3.0f ? Sinc(x) * Sinc(x / 3.0f) : 0.0f;
    case InterpolationModeMitchell:
      // Mitchell–Netravali cubic with B = C = 1/3.
      if (x < 1.0f) return (7.0f * x * x * x - 12.0f * x * x + 16.0f / 3.0f) / 6.0f;
      if (x < 2.0f) {
        return (-7.0f / 3.0f * x * x * x + 12.0f * x * x - 20.0f * x + 32.0f / 3.0f) / 6.0f;
      }
      return 0.0f;
    default:
      // Any other mode has no kernel, and Contributions then falls back to the nearest sample.
      return 0.0f;
  }
}

void ResizeTransform::AttachToBitmaps(const BitmapData& source, const Rect* sourceRect) {
  source_ = &source;
  // The rectangle must be null or cover the whole source; cropping is set by the crop rectangle,
  // in scaled coordinates.
  if (!IsWholeSource(sourceRect)) {
    Raise(ArgumentException(u"source rectangle",
                            u"Argument must be NULL or equal to image's dimensions "));
  }
  Transform::AttachToBitmaps(source, nullptr);
}

void ResizeTransform::ApplyTransformInternal() {
  CheckBitmaps();
  const PixelFormat format = source_->GetPixelFormat();
  // Resolves the generic modes to concrete ones; the check below ensures one of the modes 3 to 15
  // from here on.
  const std::int32_t mode = ValidateInterpolationMode(mode_, format, true, true);
  if (mode < InterpolationModeNearestNeighbor || mode > InterpolationModeIndexedThroughGray) {
    RaiseMode(u"Specified interpolation mode is not supported.");
  }
  // The full scaled picture with inclusive right and bottom edges, as the crop checks below
  // compare right with whole.right.
  const Rect whole{0, 0, static_cast<std::int32_t>(width_ - 1),
                   static_cast<std::int32_t>(height_ - 1)};
  // Trilinear runs the bilinear path, but is refused with any crop other than the whole picture.
  if (mode == InterpolationModeTrilinear && crop_ && *crop_ != whole) {
    RaiseMode(u"ResizeAndCrop not supports trilinear interpolation mode.");
  }
  if (mode == InterpolationModeIndexedThroughGray && !IsIndexedPixelFormat(format)) {
    RaiseMode(u"Specified interpolation mode is not supported for the image's pixel format.");
  }
  Rect output = whole;
  if (crop_) {
    // The crop rectangle is in scaled-picture coordinates and must be well ordered and lie inside
    // width_ x height_; the output is only that part of the scaled picture.
    if (crop_->left < 0 || crop_->top < 0 || crop_->left > crop_->right ||
        crop_->top > crop_->bottom || crop_->right > whole.right || crop_->bottom > whole.bottom) {
      Raise(ArgumentOutOfRangeException(
          u"CropRectangle",
          u"Coordinates of all points of crop rect must be inside source image."));
    }
    output = *crop_;
  }
  const auto outWidth = static_cast<std::uint32_t>(output.Width());
  const auto outHeight = static_cast<std::uint32_t>(output.Height());

  // No resampling is needed; the progress total equals the one the filtered path begins with, so
  // callers see the same count either way.
  if (width_ == source_->GetWidth() && height_ == source_->GetHeight()) {
    const bool filtered = IsFilterInterpolationMode(mode);
    BeginEvents(outHeight + (filtered ? source_->GetHeight() + 2 * outWidth : 0));
    if (crop_) {
      CropTransform crop;
      crop.SetCropRectangle(output);
      // With equal sizes, scaled and source coordinates coincide, so the crop rectangle applies to
      // the source directly.
      crop.ApplyTransform(source_, nullptr, *destination_);
    } else {
      *destination_ = *source_;
    }
    UpdateEvents(static_cast<std::int32_t>(outHeight +
                                           (filtered ? source_->GetHeight() + 2 * outWidth : 0)));
    return;
  }

  // Indexed pixels can't be blended, so only nearest neighbour or the gray conversion applies to
  // them.
  if (IsIndexedPixelFormat(format)) {
    if (mode != InterpolationModeNearestNeighbor && mode != InterpolationModeIndexedThroughGray) {
      RaiseMode(u"Specified interpolation mode is not supported.");
    }
  } else {
    if (GetPixelFormatSize(format) % 8 != 0) Raise(UnsupportedPixelFormatException());
    // Five-bit channels share bytes, so the per-byte blending of the other modes would mix them;
    // nearest neighbour copies such pixels whole.
    if (HasFiveBitChannels(format) && mode != InterpolationModeNearestNeighbor) {
      RaiseMode(u"Specified interpolation mode is not supported.");
    }
  }
  // IndexedThroughGray creates its own grayscale destination.
  if (mode != InterpolationModeIndexedThroughGray) CreateDestination(outWidth, outHeight, format);

  switch (mode) {
    case InterpolationModeNearestNeighbor:
      Nearest(output);
      break;
    case InterpolationModeBilinear:
    case InterpolationModeTrilinear:
      Bilinear(output);
      break;
    case InterpolationModeAnisotropic2x2:
    case InterpolationModeAnisotropic3x3:
      Anisotropic(output, mode == InterpolationModeAnisotropic2x2 ? 2 : 3);
      break;
    case InterpolationModeIndexedThroughGray:
      IndexedThroughGray(output);
      break;
    default:
      // Only the separable filters, modes 8 to 14, reach here.
      Filtered(output, mode);
      break;
  }
}

void ResizeTransform::Nearest(const Rect& output) {
  const std::uint32_t W = source_->GetWidth(), H = source_->GetHeight();
  // Output pixel i maps to source position i * step, so left edges line up rather than pixel
  // centres.
  const std::int64_t sx = Step(W, width_), sy = Step(H, height_);
  const std::uint32_t outWidth = static_cast<std::uint32_t>(output.Width());
  const std::uint32_t outHeight = static_cast<std::uint32_t>(output.Height());
  const std::uint32_t bits = GetPixelFormatSize(source_->GetPixelFormat());
  const std::uint32_t bytes = bits / 8;
  std::vector<std::uint32_t> columns(outWidth);
  for (std::uint32_t i = 0; i < outWidth; ++i)
    columns[i] = Clamp(((output.left + i) * sx) >> 16, W);
  BeginEvents(outHeight);
  for (std::uint32_t j = 0; j < outHeight; ++j) {
    UpdateEvents(1);
    const std::uint8_t* in = source_->GetScanlineRef(Clamp(((output.top + j) * sy) >> 16, H));
    std::uint8_t* out = destination_->GetScanlineRef(j);
    for (std::uint32_t i = 0; i < outWidth; ++i) {
      // Sub-byte formats go through the packed helpers, which keep the other pixels of the
      // destination byte.
      if (bits % 8 == 0) {
        std::memcpy(out + std::size_t{i} * bytes, in + std::size_t{columns[i]} * bytes, bytes);
      } else {
        PutPackedPixel(out, i, bits, GetPackedPixel(in, columns[i], bits));
      }
    }
  }
}

void ResizeTransform::Bilinear(const Rect& output) {
  const std::uint32_t bytes = GetPixelFormatSize(source_->GetPixelFormat()) / 8;
  // Formats with 16-bit channels are blended as 16-bit samples, so there are half as many samples
  // as bytes per pixel.
  if (HasWideChannels(source_->GetPixelFormat())) {
    BilinearSamples<std::uint16_t>(output, bytes / 2);
  } else {
    BilinearSamples<std::uint8_t>(output, bytes);
  }
}

template <class Sample>
void ResizeTransform::BilinearSamples(const Rect& output, std::uint32_t samplesPerPixel) {
  const std::uint32_t W = source_->GetWidth(), H = source_->GetHeight();
  const std::int64_t sx = Step(W, width_), sy = Step(H, height_);
  const std::uint32_t outWidth = static_cast<std::uint32_t>(output.Width());
  const std::uint32_t outHeight = static_cast<std::uint32_t>(output.Height());
  struct Tap {
    std::uint32_t first, second;
    std::int64_t weightFirst, weightSecond;
  };
  auto tap = [](std::int64_t position, std::uint32_t size) {
    // Example: position 147456 (2.25) gives pixels 2 and 3 with weights 49152 and 16384; at the
    // last pixel both taps fall on the same pixel.
    const std::uint32_t first = Clamp(position >> 16, size);
    const std::uint32_t second = std::min(first + 1, size - 1);
    const std::int64_t fraction = position & 0xFFFF;
    return Tap{first, second, kOne - fraction, fraction};
  };
  std::vector<Tap> columns(outWidth);
  for (std::uint32_t i = 0; i < outWidth; ++i) columns[i] = tap((output.left + i) * sx, W);
  BeginEvents(outHeight);
  for (std::uint32_t j = 0; j < outHeight; ++j) {
    UpdateEvents(1);
    const Tap row = tap((output.top + j) * sy, H);
    const auto* top = reinterpret_cast<const Sample*>(source_->GetScanlineRef(row.first));
    const auto* bottom = reinterpret_cast<const Sample*>(source_->GetScanlineRef(row.second));
    auto* out = reinterpret_cast<Sample*>(destination_->GetScanlineRef(j));
    for (std::uint32_t i = 0; i < outWidth; ++i) {
      const Tap& column = columns[i];
      for (std::uint32_t s = 0; s < samplesPerPixel; ++s) {
        const std::size_t a = std::size_t{column.first} * samplesPerPixel + s;
        const std::size_t b = std::size_t{column.second} * samplesPerPixel + s;
        // Blends across within each row, then between the rows, each time shifting back by 16
        // bits; since the weights add to kOne, results stay within the sample range and are
        // truncated rather than rounded.
        const std::int64_t upper =
            (top[a] * column.weightFirst + top[b] * column.weightSecond) >> 16;
        const std::int64_t lower =
            (bottom[a] * column.weightFirst + bottom[b] * column.weightSecond) >> 16;
        out[std::size_t{i} * samplesPerPixel + s] =
            static_cast<Sample>((upper * row.weightFirst + lower * row.weightSecond) >> 16);
      }
    }
  }
}

void ResizeTransform::Anisotropic(const Rect& output, std::uint32_t n) {
  const std::uint32_t bytes = GetPixelFormatSize(source_->GetPixelFormat()) / 8;
  if (HasWideChannels(source_->GetPixelFormat())) {
    AnisotropicSamples<std::uint16_t>(output, n, bytes / 2);
  } else {
    AnisotropicSamples<std::uint8_t>(output, n, bytes);
  }
}

template <class Sample>
void ResizeTransform::AnisotropicSamples(const Rect& output, std::uint32_t n,
                                         std::uint32_t samplesPerPixel) {
  const std::uint32_t W = source_->GetWidth(), H = source_->GetHeight();
  const std::uint32_t outWidth = static_cast<std::uint32_t>(output.Width());
  const std::uint32_t outHeight = static_cast<std::uint32_t>(output.Height());
  // Sample positions of every output column (or row), n per pixel.
  auto positions = [n](std::uint32_t source, std::uint32_t target, std::int64_t from,
                       std::uint32_t count) {
    const std::int64_t step = Step(source, target);
    // n sub-samples spread over one source step.
    const std::int64_t subStep = Round(double(source) / target / n * 65536.0);
    const std::int64_t half = (n + 1) / 2;
    // Odd n centres the sub-samples: with a step of 2 and n = 3, output column 1 reads columns 1,
    // 2 and 3. Even n starts at the pixel's own position, so with n = 2 the same column reads 2
    // and 3.
    const std::int64_t offset = (n % 2 == 1) ? -half * subStep : (1 - half) * subStep;
    const std::int64_t shift = n % 2 == 1 ? 1 : 0;
    std::vector<std::uint32_t> table(std::size_t{count} * n);
    for (std::uint32_t i = 0; i < count; ++i) {
      for (std::uint32_t k = 0; k < n; ++k) {
        table[std::size_t{i} * n + k] =
            Clamp((((from + i) * step + offset + k * subStep) >> 16) + shift, source);
      }
    }
    return table;
  };
  const auto columns = positions(W, width_, output.left, outWidth);
  const auto rows = positions(H, height_, output.top, outHeight);
  const std::uint32_t maximum = (1u << (8 * sizeof(Sample))) - 1;
  std::vector<const Sample*> in(n);
  BeginEvents(outHeight);
  for (std::uint32_t j = 0; j < outHeight; ++j) {
    UpdateEvents(1);
    for (std::uint32_t k = 0; k < n; ++k) {
      in[k] =
          reinterpret_cast<const Sample*>(source_->GetScanlineRef(rows[std::size_t{j} * n + k]));
    }
    auto* out = reinterpret_cast<Sample*>(destination_->GetScanlineRef(j));
    for (std::uint32_t i = 0; i < outWidth; ++i) {
      for (std::uint32_t s = 0; s < samplesPerPixel; ++s) {
        std::uint32_t sum = 0;
        for (std::uint32_t ky = 0; ky < n; ++ky) {
          for (std::uint32_t kx = 0; kx < n; ++kx) {
            sum += in[ky][std::size_t{columns[std::size_t{i} * n + kx]} * samplesPerPixel + s];
          }
        }
        // The n x n samples are averaged with truncation; edge clamping may count a border pixel
        // more than once.
        const std::uint32_t value = n == 2 ? sum >> 2 : sum / (n * n);
        out[std::size_t{i} * samplesPerPixel + s] = static_cast<Sample>(std::min(value, maximum));
      }
    }
  }
}

std::vector<ResizeTransform::ContributionList> ResizeTransform::Contributions(
    std::int32_t mode, std::uint32_t sourceSize, std::uint32_t targetSize, std::int64_t offset,
    std::uint32_t count) {
  // Corner alignment: the first and last pixels of source and target coincide, so 11 pixels to 6
  // gives a scale of 0.5. A one-pixel source uses the target size as its scale.
  float scale = sourceSize == 1 ? float(targetSize) : float(targetSize - 1) / float(sourceSize - 1);
  // One output pixel over several source pixels: it sits on the middle, and sees them all.
  const bool single = scale == 0.0f;
  if (single) scale = 1.0f / float(sourceSize);
  // Reductions widen the kernel by 1 / scale and weight it by stretch, so its taps still sum to
  // about 65536; enlargements keep its own three-sample reach.
  const float radius = scale < 1.0f ? 3.0f / scale : 3.0f;
  const float stretch = std::min(scale, 1.0f);
  std::vector<ContributionList> lists(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    UpdateEvents(1);
    // The centre is in the scaled picture's coordinates, so a crop's left or top shifts it.
    // Example: at scale 0.5, output pixel 2 from offset 0 centres on 4 and takes taps -2 to 10,
    // the negative ones clamped onto pixel 0.
    const float centre = single ? float(sourceSize - 1) / 2.0f : float(offset + i) / scale;
    ContributionList& list = lists[i];
    const auto first = static_cast<std::int64_t>(std::floor(centre - radius));
    const auto last = static_cast<std::int64_t>(std::ceil(centre + radius));
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int32_t weight =
          Round(Filter(mode, (centre - float(j)) * stretch) * stretch * 65536.0f);
      // Taps past the borders repeat the edge pixel, each with its own weight; only zero weights
      // are dropped.
      if (weight == 0) continue;
      list.items.push_back({Clamp(j, sourceSize), weight});
      // The sum is divided out later, so rounding of the single weights doesn't bias the level of
      // the result.
      list.weightSum += weight;
    }
    if (list.weightSum == 0) {
      // Only at reductions beyond 65,536 : 1: the nearest pixel stands in.
      list.items = {{Clamp(std::llround(centre), sourceSize), 1}};
      list.weightSum = 1;
    }
  }
  return lists;
}

void ResizeTransform::Filtered(const Rect& output, std::int32_t mode) {
  const std::uint32_t bytes = GetPixelFormatSize(source_->GetPixelFormat()) / 8;
  if (HasWideChannels(source_->GetPixelFormat())) {
    FilteredSamples<std::uint16_t>(output, mode, bytes / 2);
  } else {
    FilteredSamples<std::uint8_t>(output, mode, bytes);
  }
}

template <class Sample>
void ResizeTransform::FilteredSamples(const Rect& output, std::int32_t mode,
                                      std::uint32_t samplesPerPixel) {
  const std::uint32_t W = source_->GetWidth(), H = source_->GetHeight();
  const std::uint32_t outWidth = static_cast<std::uint32_t>(output.Width());
  const std::uint32_t outHeight = static_cast<std::uint32_t>(output.Height());
  BeginEvents(2 * outWidth + outHeight + H);
  const auto columns = Contributions(mode, W, width_, output.left, outWidth);
  const auto rows = Contributions(mode, H, height_, output.top, outHeight);
  const std::int64_t maximum = (std::int64_t{1} << (8 * sizeof(Sample))) - 1;
  // Integer division truncates toward zero; the clamp catches the overshoot of kernels with
  // negative lobes.
  auto weigh = [maximum](std::int64_t sum, std::int64_t weights) {
    return static_cast<Sample>(std::clamp<std::int64_t>(sum / weights, 0, maximum));
  };

  // Horizontal pass into output width x source height.
  const std::size_t workStride = std::size_t{outWidth} * samplesPerPixel;
  // The whole horizontal pass is held at once, outWidth x samplesPerPixel samples for every source
  // row, rounded and clamped to the sample range between the passes.
  std::vector<Sample> work(workStride * H);
  // Every source row is filtered, including those that no output row uses.
  for (std::uint32_t y = 0; y < H; ++y) {
    UpdateEvents(1);
    const auto* in = reinterpret_cast<const Sample*>(source_->GetScanlineRef(y));
    Sample* out = work.data() + y * workStride;
    for (std::uint32_t i = 0; i < outWidth; ++i) {
      for (std::uint32_t s = 0; s < samplesPerPixel; ++s) {
        std::int64_t sum = 0;
        for (const Contribution& c : columns[i].items) {
          sum += std::int64_t{c.weight} * in[std::size_t{c.index} * samplesPerPixel + s];
        }
        out[std::size_t{i} * samplesPerPixel + s] = weigh(sum, columns[i].weightSum);
      }
    }
  }
  // Vertical pass.
  std::vector<std::int64_t> sums(workStride);
  for (std::uint32_t j = 0; j < outHeight; ++j) {
    UpdateEvents(1);
    std::fill(sums.begin(), sums.end(), 0);
    for (const Contribution& c : rows[j].items) {
      const Sample* in = work.data() + std::size_t{c.index} * workStride;
      // Each contributing work row is added whole, so the inner loop runs over contiguous samples.
      for (std::size_t k = 0; k < workStride; ++k) sums[k] += std::int64_t{c.weight} * in[k];
    }
    auto* out = reinterpret_cast<Sample*>(destination_->GetScanlineRef(j));
    for (std::size_t k = 0; k < workStride; ++k) out[k] = weigh(sums[k], rows[j].weightSum);
  }
}

void ResizeTransform::IndexedThroughGray(const Rect& output) {
  // The indexes become the gray levels of their palette entries, scaled bilinearly.
  const BitmapData* indexed = source_;
  const ColorMap* palette = indexed->GetColorMap();
  if (palette == nullptr) Raise(ArgumentNullPointerException(u"pImageColorMap"));
  const std::uint32_t bits = GetPixelFormatSize(indexed->GetPixelFormat());
  // A full-size gray copy of the source that carries its resolution.
  BitmapData gray(indexed->GetWidth(), indexed->GetHeight(), Format8bppGrayscale);
  gray.SetHorizontalResolution(indexed->GetHorizontalResolution());
  gray.SetVerticalResolution(indexed->GetVerticalResolution());
  std::vector<std::uint8_t> levels(palette->GetEntriesCount());
  for (std::uint32_t e = 0; e < levels.size(); ++e) {
    const RgbTriple rgb = palette->GetEntryRgb(e);
    levels[e] =
        static_cast<std::uint8_t>((rgb.red * 299 + rgb.green * 587 + rgb.blue * 114 + 500) / 1000);
  }
  for (std::uint32_t y = 0; y < gray.GetHeight(); ++y) {
    const std::uint8_t* in = indexed->GetScanlineRef(y);
    std::uint8_t* out = gray.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < gray.GetWidth(); ++x) {
      const std::uint32_t index = bits == 8 ? in[x] : GetPackedPixel(in, x, bits);
      // Indexes past the palette's end become black.
      out[x] = index < levels.size() ? levels[index] : 0;
    }
  }
  // The bilinear path reads source_, so it points at the local gray copy for the call and is
  // restored on both the normal and the exception path, never left aimed at the destroyed copy.
  source_ = &gray;
  try {
    CreateDestination(static_cast<std::uint32_t>(output.Width()),
                      static_cast<std::uint32_t>(output.Height()), Format8bppGrayscale);
    // The result is 8-bit grayscale, not indexed.
    BilinearSamples<std::uint8_t>(output, 1);
  } catch (...) {
    source_ = indexed;
    throw;
  }
  source_ = indexed;
}

}  // namespace Pixova
