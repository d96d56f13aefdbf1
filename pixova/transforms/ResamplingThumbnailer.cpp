#include "pixova/transforms/ResamplingThumbnailer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixova/transforms/ResizeTransform.h"

namespace Pixova {
namespace {

constexpr std::uint32_t kChannels = 4;  // blue, green, red, alpha
constexpr std::uint32_t kAlpha = 3;
constexpr float kMaxChannel = 255.0f;
// Every filter of modes 8-14 is zero beyond three samples of its own scale.
constexpr double kFilterSupport = 3.0;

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
  columns_area_ = PlanArea(image_width_, intermediate(image_width_, thumb_width_));
  rows_area_ = PlanArea(image_height_, intermediate(image_height_, thumb_height_));
  columns_filter_ = PlanFilter(filterMode, columns_area_.out, thumb_width_);
  rows_filter_ = PlanFilter(filterMode, rows_area_.out, thumb_height_);
  // A thumbnail row is written once the last intermediate row it needs, and every row
  // before it, is there; the ring holds everything any row still needs at that moment.
  std::uint32_t written = 0;
  for (std::uint32_t y = 0; y < thumb_height_; ++y) {
    written = std::max(written, rows_filter_.start[y] + rows_filter_.count[y]);
    ring_rows_ = std::max(ring_rows_, written - rows_filter_.start[y]);
  }

  row_sums_.assign(std::size_t{image_width_} * kChannels * 2, 0.0f);
  area_row_.resize(std::size_t{columns_area_.out} * kChannels);
  ring_.resize(std::size_t{ring_rows_} * thumb_width_ * kChannels);
}

ResamplingThumbnailer::AreaPlan ResamplingThumbnailer::PlanArea(std::uint32_t in,
                                                                std::uint32_t out) {
  // In units of 1 / (in * out) of the picture: sample s spans [s * out, (s + 1) * out) and
  // intermediate sample t spans [t * in, (t + 1) * in); exact in integers.
  AreaPlan plan;
  plan.out = out;
  plan.first.resize(in);
  plan.firstWeight.resize(in);
  plan.secondWeight.resize(in);
  plan.completes.resize(in);
  const std::uint64_t size = in;
  for (std::uint64_t s = 0; s < in; ++s) {
    const std::uint64_t begin = s * out;
    const std::uint64_t end = begin + out;
    const std::uint64_t t = begin / size;
    const std::uint64_t boundary = (t + 1) * size;
    plan.first[s] = static_cast<std::uint32_t>(t);
    if (end <= boundary) {
      plan.firstWeight[s] = static_cast<float>(double(out) / size);
      plan.secondWeight[s] = 0.0f;
    } else {
      plan.firstWeight[s] = static_cast<float>(double(boundary - begin) / size);
      plan.secondWeight[s] = static_cast<float>(double(end - boundary) / size);
    }
  }
  for (std::uint32_t s = 0; s < in; ++s) {
    plan.completes[s] = s + 1 == in || plan.first[s + 1] != plan.first[s];
  }
  return plan;
}

ResamplingThumbnailer::FilterPlan ResamplingThumbnailer::PlanFilter(std::int32_t filterMode,
                                                                    std::uint32_t in,
                                                                    std::uint32_t out) {
  // Centres line up: output sample i stands for the span [i, i + 1) of the output, whose
  // middle is (i + 0.5) * in / out in the input, where sample j's middle is j + 0.5.
  const double scale = double(out) / in;
  const double stretch = std::min(scale, 1.0);
  const double radius = kFilterSupport / stretch;
  FilterPlan plan;
  plan.start.resize(out);
  plan.count.resize(out);
  plan.offset.resize(out);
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
    plan.start[i] = static_cast<std::uint32_t>(first);
    plan.count[i] = static_cast<std::uint32_t>(taps.size());
    plan.offset[i] = static_cast<std::uint32_t>(plan.weights.size());
    for (const float weight : taps) plan.weights.push_back(static_cast<float>(weight / sum));
  }
  return plan;
}

void ResamplingThumbnailer::AddScanline(std::uint32_t row, const std::uint8_t* bytes) {
  if (row != next_row_ || row >= image_height_ || thumb_width_ == 0 || thumb_height_ == 0) return;
  ++next_row_;
  ++rows_received_;
  if (image_width_ == thumb_width_ && image_height_ == thumb_height_) {
    std::memcpy(thumbnail_.GetScanlineRef(row), ToArgb(bytes),
                std::size_t{image_width_} * kChannels);
    return;
  }
  const std::uint8_t* argb = ToArgb(bytes);
  const std::size_t rowFloats = std::size_t{image_width_} * kChannels;
  const std::uint32_t target = rows_area_.first[row];
  float* sums = row_sums_.data() + (target % 2) * rowFloats;
  Accumulate(argb, sums, rows_area_.firstWeight[row]);
  if (rows_area_.secondWeight[row] > 0.0f) {
    Accumulate(argb, row_sums_.data() + ((target + 1) % 2) * rowFloats,
               rows_area_.secondWeight[row]);
  }
  if (rows_area_.completes[row]) FinishIntermediateRow(target, sums);
}

void ResamplingThumbnailer::Accumulate(const std::uint8_t* argb, float* sums, float weight) const {
  const std::size_t count = std::size_t{image_width_} * kChannels;
  if (!premultiply_) {
    for (std::size_t i = 0; i < count; ++i) sums[i] += weight * argb[i];
    return;
  }
  const float perAlpha = weight / kMaxChannel;
  for (std::size_t i = 0; i < count; i += kChannels) {
    const float alpha = argb[i + kAlpha];
    const float colourWeight = perAlpha * alpha;
    sums[i] += colourWeight * argb[i];
    sums[i + 1] += colourWeight * argb[i + 1];
    sums[i + 2] += colourWeight * argb[i + 2];
    sums[i + kAlpha] += weight * alpha;
  }
}

void ResamplingThumbnailer::FinishIntermediateRow(std::uint32_t row, float* sums) {
  // Across: exact area averaging of the finished row to the intermediate width...
  std::fill(area_row_.begin(), area_row_.end(), 0.0f);
  for (std::uint32_t s = 0; s < image_width_; ++s) {
    const float* in = sums + std::size_t{s} * kChannels;
    float* out = area_row_.data() + std::size_t{columns_area_.first[s]} * kChannels;
    const float first = columns_area_.firstWeight[s];
    for (std::uint32_t c = 0; c < kChannels; ++c) out[c] += first * in[c];
    const float second = columns_area_.secondWeight[s];
    if (second > 0.0f) {
      for (std::uint32_t c = 0; c < kChannels; ++c) out[kChannels + c] += second * in[c];
    }
  }
  std::fill(sums, sums + std::size_t{image_width_} * kChannels, 0.0f);

  // ...then the filter to the thumbnail's width, kept for the thumbnail rows it feeds.
  float* filtered = ring_.data() + std::size_t{row % ring_rows_} * thumb_width_ * kChannels;
  for (std::uint32_t x = 0; x < thumb_width_; ++x) {
    const float* weights = columns_filter_.weights.data() + columns_filter_.offset[x];
    const float* in = area_row_.data() + std::size_t{columns_filter_.start[x]} * kChannels;
    float pixel[kChannels] = {};
    for (std::uint32_t k = 0; k < columns_filter_.count[x]; ++k, in += kChannels) {
      for (std::uint32_t c = 0; c < kChannels; ++c) pixel[c] += weights[k] * in[c];
    }
    std::memcpy(filtered + std::size_t{x} * kChannels, pixel, sizeof pixel);
  }
  ++next_intermediate_;
  while (next_thumbnail_row_ < thumb_height_ &&
         rows_filter_.start[next_thumbnail_row_] + rows_filter_.count[next_thumbnail_row_] <=
             next_intermediate_) {
    WriteThumbnailRow(next_thumbnail_row_++);
  }
}

void ResamplingThumbnailer::WriteThumbnailRow(std::uint32_t row) {
  const std::size_t rowFloats = std::size_t{thumb_width_} * kChannels;
  thumbnail_row_.assign(rowFloats, 0.0f);
  const float* weights = rows_filter_.weights.data() + rows_filter_.offset[row];
  for (std::uint32_t k = 0; k < rows_filter_.count[row]; ++k) {
    const std::uint32_t source = rows_filter_.start[row] + k;
    const float* in = ring_.data() + std::size_t{source % ring_rows_} * rowFloats;
    const float weight = weights[k];
    for (std::size_t i = 0; i < rowFloats; ++i) thumbnail_row_[i] += weight * in[i];
  }
  std::uint8_t* out = thumbnail_.GetScanlineRef(row);
  for (std::size_t i = 0; i < rowFloats; i += kChannels) {
    const float* pixel = thumbnail_row_.data() + i;
    if (premultiply_) {
      const float alpha = std::clamp(pixel[kAlpha], 0.0f, kMaxChannel);
      const float unweight = alpha > 0.0f ? kMaxChannel / alpha : 0.0f;
      for (std::uint32_t c = 0; c < kAlpha; ++c) out[i + c] = ToChannel(pixel[c] * unweight);
      out[i + kAlpha] = ToChannel(alpha);
    } else {
      for (std::uint32_t c = 0; c < kChannels; ++c) out[i + c] = ToChannel(pixel[c]);
    }
  }
}

}  // namespace Pixova
