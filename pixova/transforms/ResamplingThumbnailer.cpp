#include "pixova/transforms/ResamplingThumbnailer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixova/transforms/ResizeTransform.h"

namespace Pixova {
namespace {

constexpr std::uint32_t kChannels = 4;  // blue, green, red, alpha
constexpr std::uint32_t kAlpha = 3;
constexpr float kMaxChannel = 255.0f;
// Every separable filter (IsFilterInterpolationMode) is zero beyond three samples of its own
// scale.
constexpr double kFilterSupport = 3.0;
// From this many source pixels per intermediate pixel on, a row is averaged across by
// integer sums of the pixels covered whole (at least four of them).
constexpr std::uint32_t kWholeSumRatio = 6;

std::uint8_t ToChannel(float value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, kMaxChannel) + 0.5f);
}

}  // namespace

ResamplingThumbnailer::ResamplingThumbnailer(std::uint32_t imageWidth, std::uint32_t imageHeight,
                                             PixelFormat format, const ColorMap* palette,
                                             BitmapData* thumbnail, std::int32_t filterMode)
    : IThumbnailCreatorImpl(imageWidth, imageHeight, format, palette, thumbnail),
      premultiply_(IsAlphaPixelFormat(format)) {
  if (thumb_width_ == 0 || thumb_height_ == 0) return;
  const auto intermediate = [](std::uint32_t image, std::uint32_t thumb) {
    const std::uint64_t enough = std::uint64_t{thumb} * kFilterMargin;
    return image > enough ? static_cast<std::uint32_t>(enough) : image;
  };
  intermediate_width_ = intermediate(image_width_, thumb_width_);
  intermediate_height_ = intermediate(image_height_, thumb_height_);
  columns_area_ = PlanArea(image_width_, intermediate_width_);
  rows_area_ = ShareRows(PlanArea(image_height_, intermediate_height_), image_height_);
  columns_filter_ = PlanFilter(filterMode, intermediate_width_, thumb_width_);
  rows_filter_ = PlanFilter(filterMode, intermediate_height_, thumb_height_);
  // A thumbnail row is written once the last intermediate row it needs, and every row
  // before it, is there; the ring holds everything any row still needs at that moment.
  std::uint32_t written = 0;
  for (std::uint32_t y = 0; y < thumb_height_; ++y) {
    written = std::max(written, rows_filter_.start[y] + rows_filter_.count[y]);
    ring_rows_ = std::max(ring_rows_, written - rows_filter_.start[y]);
  }
  // Every intermediate pixel covers at least this many source pixels whole: enough that
  // summing them as integers pays.
  sum_whole_pixels_ = !premultiply_ && image_width_ >= intermediate_width_ * kWholeSumRatio;
  source_row_.resize(image_width_);
  row_sums_.assign(std::size_t{intermediate_width_} * 2, Pixel{});
  ring_.resize(std::size_t{ring_rows_} * thumb_width_);
  thumbnail_row_.resize(thumb_width_);
}

ResamplingThumbnailer::Plan ResamplingThumbnailer::PlanArea(std::uint32_t in, std::uint32_t out) {
  // In units of 1 / (in * out) of the picture: input sample s spans [s * out, (s + 1) * out)
  // and output sample t spans [t * in, (t + 1) * in); exact in integers. Each input is
  // weighted by the share of it the output covers.
  Plan plan;
  const std::uint64_t span = in;
  for (std::uint64_t t = 0; t < out; ++t) {
    const std::uint64_t begin = t * span;
    const std::uint64_t end = begin + span;
    const std::uint64_t first = begin / out;
    const std::uint64_t last = (end - 1) / out;
    plan.start.push_back(static_cast<std::uint32_t>(first));
    plan.count.push_back(static_cast<std::uint32_t>(last - first + 1));
    plan.offset.push_back(static_cast<std::uint32_t>(plan.weights.size()));
    for (std::uint64_t s = first; s <= last; ++s) {
      const std::uint64_t covered = std::min(end, (s + 1) * out) - std::max(begin, s * out);
      plan.weights.push_back(static_cast<float>(double(covered) / span));
    }
  }
  return plan;
}

ResamplingThumbnailer::RowShares ResamplingThumbnailer::ShareRows(const Plan& area,
                                                                  std::uint32_t in) {
  // Rows arrive one by one, so the plan is turned around: what each row gives to the one or
  // two intermediate rows that cover it (an intermediate row is at least a row high).
  RowShares shares;
  shares.first.assign(in, 0);
  shares.firstWeight.assign(in, 0.0f);
  shares.secondWeight.assign(in, 0.0f);
  std::vector<bool> seen(in, false);
  for (std::uint32_t t = 0; t < area.start.size(); ++t) {
    for (std::uint32_t k = 0; k < area.count[t]; ++k) {
      const std::uint32_t s = area.start[t] + k;
      const float weight = area.weights[area.offset[t] + k];
      if (!seen[s]) {
        seen[s] = true;
        shares.first[s] = t;
        shares.firstWeight[s] = weight;
      } else {
        shares.secondWeight[s] = weight;
      }
    }
  }
  return shares;
}

ResamplingThumbnailer::Plan ResamplingThumbnailer::PlanFilter(std::int32_t filterMode,
                                                              std::uint32_t in, std::uint32_t out) {
  // Centres line up: output sample i stands for the span [i, i + 1) of the output, whose
  // middle is (i + 0.5) * in / out in the input, where sample j's middle is j + 0.5.
  // Taps beyond the picture are left out and the rest weighted up to 1.
  const double scale = double(out) / in;
  const double stretch = std::min(scale, 1.0);
  const double radius = kFilterSupport / stretch;
  Plan plan;
  std::vector<float> taps;
  for (std::uint32_t i = 0; i < out; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    const auto low = static_cast<std::int64_t>(std::max(0.0, std::ceil(centre - radius)));
    const auto high =
        static_cast<std::int64_t>(std::min(double(in) - 1, std::floor(centre + radius)));
    taps.clear();
    std::int64_t first = low;
    for (std::int64_t j = low; j <= high; ++j) {
      const float weight =
          ResizeTransform::Filter(filterMode, static_cast<float>((centre - j) * stretch));
      if (taps.empty() && weight == 0.0f) {
        first = j + 1;
        continue;
      }
      taps.push_back(weight);
    }
    while (!taps.empty() && taps.back() == 0.0f) taps.pop_back();
    double sum = 0;
    for (const float weight : taps) sum += weight;
    if (taps.empty() || std::fabs(sum) < 1e-6) {
      // A filter narrower than the spacing of the samples: the nearest sample.
      first = std::clamp<std::int64_t>(std::llround(centre), 0, std::int64_t{in} - 1);
      taps.assign(1, 1.0f);
      sum = 1;
    }
    plan.start.push_back(static_cast<std::uint32_t>(first));
    plan.count.push_back(static_cast<std::uint32_t>(taps.size()));
    plan.offset.push_back(static_cast<std::uint32_t>(plan.weights.size()));
    for (const float weight : taps) plan.weights.push_back(static_cast<float>(weight / sum));
  }
  return plan;
}

void ResamplingThumbnailer::LoadRow(const std::uint8_t* argb) {
  Pixel* out = source_row_.data();
  std::uint32_t x = 0;
#if defined(__SSE2__)
  // Four pixels at a time: bytes widened to 16 and 32 bits, then converted.
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= image_width_; x += 4, argb += 4 * kChannels) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(argb));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    out[x] = Pixel(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
    out[x + 1] = Pixel(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    out[x + 2] = Pixel(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    out[x + 3] = Pixel(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
#endif
  for (; x < image_width_; ++x, argb += kChannels) {
    out[x] = Pixel{float(argb[0]), float(argb[1]), float(argb[2]), float(argb[kAlpha])};
  }
  if (!premultiply_) return;
  for (Pixel& pixel : source_row_) {
    const float coverage = pixel[kAlpha] / kMaxChannel;
    pixel *= Pixel{coverage, coverage, coverage, 1.0f};
  }
}

ResamplingThumbnailer::Pixel ResamplingThumbnailer::LoadPixel(const std::uint8_t* argb) {
  return Pixel{float(argb[0]), float(argb[1]), float(argb[2]), float(argb[kAlpha])};
}

ResamplingThumbnailer::Pixel ResamplingThumbnailer::SumPixels(const std::uint8_t* argb,
                                                              std::uint32_t count) {
  std::uint32_t sum[kChannels] = {};
  std::uint32_t i = 0;
#if defined(__SSE2__)
  // Four pixels a step into 16-bit lanes, which hold 128 steps of two pixels (128 x 510
  // < 65536) before they are widened into the 32-bit sums.
  constexpr std::uint32_t kStepsPerBlock = 128;
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  while (i + 4 <= count) {
    const std::uint32_t steps = std::min((count - i) / 4, kStepsPerBlock);
    __m128i block = zero;
    for (std::uint32_t step = 0; step < steps; ++step, i += 4) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(argb + std::size_t{i} * kChannels));
      block = _mm_add_epi16(
          block, _mm_add_epi16(_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)));
    }
    total = _mm_add_epi32(
        total, _mm_add_epi32(_mm_unpacklo_epi16(block, zero), _mm_unpackhi_epi16(block, zero)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), total);
#endif
  for (; i < count; ++i) {
    for (std::uint32_t c = 0; c < kChannels; ++c) sum[c] += argb[std::size_t{i} * kChannels + c];
  }
  return Pixel{float(sum[0]), float(sum[1]), float(sum[2]), float(sum[kAlpha])};
}

void ResamplingThumbnailer::AddScanline(std::uint32_t row, const std::uint8_t* bytes) {
  if (row != next_row_ || row >= image_height_ || thumb_width_ == 0 || thumb_height_ == 0) return;
  ++next_row_;
  ++rows_received_;
  const std::uint8_t* argb = ToArgb(bytes);
  if (image_width_ == thumb_width_ && image_height_ == thumb_height_) {
    std::memcpy(thumbnail_.GetScanlineRef(row), argb, std::size_t{image_width_} * kChannels);
    return;
  }
  // Each intermediate pixel of this row, averaged across from the source pixels it covers,
  // goes down into the intermediate row the source row belongs to (and into the next one
  // by its share when the source row straddles their border).
  const std::uint32_t target = rows_area_.first[row];
  Pixel* sums = row_sums_.data() + std::size_t{target % 2} * intermediate_width_;
  Pixel* next = row_sums_.data() + std::size_t{(target + 1) % 2} * intermediate_width_;
  const float first = rows_area_.firstWeight[row];
  const float second = rows_area_.secondWeight[row];
  if (sum_whole_pixels_) {
    // Many pixels to each intermediate one: those it covers whole share one weight and are
    // summed as integers; only the two at its ends are weighted on their own.
    for (std::uint32_t x = 0; x < intermediate_width_; ++x) {
      const float* weights = columns_area_.weights.data() + columns_area_.offset[x];
      const std::uint32_t count = columns_area_.count[x];
      const std::uint8_t* in = argb + std::size_t{columns_area_.start[x]} * kChannels;
      const Pixel pixel = weights[0] * LoadPixel(in) +
                          weights[count - 1] * LoadPixel(in + (count - 1) * kChannels) +
                          weights[1] * SumPixels(in + kChannels, count - 2);
      sums[x] += first * pixel;
      next[x] += second * pixel;
    }
  } else {
    LoadRow(argb);
    for (std::uint32_t x = 0; x < intermediate_width_; ++x) {
      const float* weights = columns_area_.weights.data() + columns_area_.offset[x];
      const Pixel* in = source_row_.data() + columns_area_.start[x];
      Pixel pixel = {};
      for (std::uint32_t k = 0; k < columns_area_.count[x]; ++k) pixel += weights[k] * in[k];
      sums[x] += first * pixel;
      next[x] += second * pixel;
    }
  }
  const bool lastOfIntermediate = row + 1 == image_height_ || rows_area_.first[row + 1] != target;
  if (lastOfIntermediate) FinishIntermediateRow(target);
}

void ResamplingThumbnailer::FinishIntermediateRow(std::uint32_t row) {
  // The finished intermediate row filtered to the thumbnail's width, kept for the
  // thumbnail rows it feeds.
  Pixel* sums = row_sums_.data() + std::size_t{row % 2} * intermediate_width_;
  Pixel* filtered = ring_.data() + std::size_t{row % ring_rows_} * thumb_width_;
  for (std::uint32_t x = 0; x < thumb_width_; ++x) {
    const float* weights = columns_filter_.weights.data() + columns_filter_.offset[x];
    const Pixel* in = sums + columns_filter_.start[x];
    Pixel pixel = {};
    for (std::uint32_t k = 0; k < columns_filter_.count[x]; ++k) pixel += weights[k] * in[k];
    filtered[x] = pixel;
  }
  std::fill(sums, sums + intermediate_width_, Pixel{});
  ++next_intermediate_;
  while (next_thumbnail_row_ < thumb_height_ &&
         rows_filter_.start[next_thumbnail_row_] + rows_filter_.count[next_thumbnail_row_] <=
             next_intermediate_) {
    WriteThumbnailRow(next_thumbnail_row_++);
  }
}

void ResamplingThumbnailer::WriteThumbnailRow(std::uint32_t row) {
  std::fill(thumbnail_row_.begin(), thumbnail_row_.end(), Pixel{});
  const float* weights = rows_filter_.weights.data() + rows_filter_.offset[row];
  for (std::uint32_t k = 0; k < rows_filter_.count[row]; ++k) {
    const std::uint32_t source = rows_filter_.start[row] + k;
    const Pixel* in = ring_.data() + std::size_t{source % ring_rows_} * thumb_width_;
    for (std::uint32_t x = 0; x < thumb_width_; ++x) thumbnail_row_[x] += weights[k] * in[x];
  }
  std::uint8_t* out = thumbnail_.GetScanlineRef(row);
  for (std::uint32_t x = 0; x < thumb_width_; ++x, out += kChannels) {
    const Pixel& pixel = thumbnail_row_[x];
    if (premultiply_) {
      const float alpha = std::clamp(pixel[kAlpha], 0.0f, kMaxChannel);
      const float unweight = alpha > 0.0f ? kMaxChannel / alpha : 0.0f;
      for (std::uint32_t c = 0; c < kAlpha; ++c) out[c] = ToChannel(pixel[c] * unweight);
      out[kAlpha] = ToChannel(alpha);
    } else {
      for (std::uint32_t c = 0; c < kChannels; ++c) out[c] = ToChannel(pixel[c]);
    }
  }
}

}  // namespace Pixova
