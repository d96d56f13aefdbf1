#pragma once

#include <cstdint>
#include <vector>

#include "pixova/transforms/IThumbnailCreatorImpl.h"

namespace Pixova {

// Thumbnails that read every source pixel. Rows are first averaged by exact area (each
// source pixel weighted by how much of it an intermediate pixel covers) down to about
// twice the thumbnail, then resampled with one of the filters of modes 8-14 (Lanczos 3 for
// mode 13) centred on each thumbnail pixel. Both steps run row by row as rows arrive: the
// full-size picture is never held, only two accumulating rows and the few filtered rows a
// thumbnail row needs. Colours of pictures with alpha are weighted by their alpha, so
// transparent pixels lend no colour to their neighbours.
class ResamplingThumbnailer final : public IThumbnailCreatorImpl {
 public:
  // The area step stops at this many intermediate pixels per thumbnail pixel and leaves the
  // rest to the filter.
  static constexpr std::uint32_t kFilterMargin = 2;

  ResamplingThumbnailer(std::uint32_t imageWidth, std::uint32_t imageHeight, PixelFormat format,
                        const ColorMap* palette, BitmapData* thumbnail, std::int32_t filterMode);

  // Rows must arrive top-down, each once; others are ignored.
  void AddScanline(std::uint32_t row, const std::uint8_t* bytes) override;

 private:
  // Exact area averaging of `in` samples to `out` (out <= in): sample s gives `first[s]`
  // the share `firstWeight[s]` and the next intermediate sample the rest of 1 / scale.
  struct AreaPlan {
    std::uint32_t out = 0;
    std::vector<std::uint32_t> first;
    std::vector<float> firstWeight;
    std::vector<float> secondWeight;
    // For each input sample, whether it completes intermediate sample first[s].
    std::vector<bool> completes;
  };
  // Filtering of `in` samples to `out`: output i is the weighted sum of the inputs
  // start[i] .. start[i] + count[i] - 1 with weights[offset[i] ...], summing to 1.
  struct FilterPlan {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> offset;
    std::vector<float> weights;
  };

  static AreaPlan PlanArea(std::uint32_t in, std::uint32_t out);
  static FilterPlan PlanFilter(std::int32_t filterMode, std::uint32_t in, std::uint32_t out);

  void Accumulate(const std::uint8_t* argb, float* sums, float weight) const;
  void FinishIntermediateRow(std::uint32_t row, float* sums);
  void WriteThumbnailRow(std::uint32_t row);

  bool premultiply_;
  AreaPlan columns_area_;
  AreaPlan rows_area_;
  FilterPlan columns_filter_;
  FilterPlan rows_filter_;
  // Two rows of sums at the source width, 4 channels each: the intermediate row being
  // filled and the next one, which a straddling source row also feeds.
  std::vector<float> row_sums_;
  std::vector<float> area_row_;  // one intermediate row, 4 channels per sample
  // The last `ring_rows_` intermediate rows filtered to the thumbnail width.
  std::vector<float> ring_;
  std::vector<float> thumbnail_row_;
  std::uint32_t ring_rows_ = 1;
  std::uint32_t next_row_ = 0;
  std::uint32_t next_intermediate_ = 0;
  std::uint32_t next_thumbnail_row_ = 0;
};

}  // namespace Pixova
