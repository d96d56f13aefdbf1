#pragma once

#include <cstdint>
#include <vector>

#include "pixova/transforms/IThumbnailCreatorImpl.h"

namespace Pixova {

// Thumbnails that read every source pixel. Rows are first averaged by exact area (each
// source pixel weighted by how much of it an intermediate pixel covers) down to about
// twice the thumbnail, then resampled with one of the separable filters of ResizeTransform
// (IsFilterInterpolationMode, InterpolationModeLanczos3 for instance) centred on each
// thumbnail pixel. Both steps run row by row as rows arrive: the full-size picture is never
// held, only two accumulating rows and the few filtered rows a thumbnail row needs. Colours
// of pictures with alpha are weighted by their alpha, so transparent pixels lend no colour
// to their neighbours.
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
  // Blue, green, red and alpha of one pixel, worked on together.
  using Pixel = float __attribute__((vector_size(16)));

  // Output sample i is the weighted sum of the inputs start[i] .. start[i] + count[i] - 1
  // with the weights from weights[offset[i]] on, which sum to 1.
  struct Plan {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> offset;
    std::vector<float> weights;
  };
  // Exact area averaging of rows as they arrive: row s gives the intermediate row first[s]
  // the share firstWeight[s] and the next one secondWeight[s].
  struct RowShares {
    std::vector<std::uint32_t> first;
    std::vector<float> firstWeight;
    std::vector<float> secondWeight;
  };

  static Plan PlanArea(std::uint32_t in, std::uint32_t out);
  static Plan PlanFilter(std::int32_t filterMode, std::uint32_t in, std::uint32_t out);
  static RowShares ShareRows(const Plan& area, std::uint32_t in);

  // The row as pixels in source_row_, colours weighted by alpha when the picture has one.
  void LoadRow(const std::uint8_t* argb);
  static Pixel LoadPixel(const std::uint8_t* argb);
  // The channel sums of `count` pixels.
  static Pixel SumPixels(const std::uint8_t* argb, std::uint32_t count);
  void FinishIntermediateRow(std::uint32_t row);
  void WriteThumbnailRow(std::uint32_t row);

  bool premultiply_;
  bool sum_whole_pixels_ = false;
  Plan columns_area_;
  Plan columns_filter_;
  Plan rows_filter_;
  RowShares rows_area_;
  std::uint32_t intermediate_width_ = 0;
  std::uint32_t intermediate_height_ = 0;
  std::vector<Pixel> source_row_;
  // Two intermediate rows being summed: the one being filled and the next one, which a
  // source row straddling their border also feeds.
  std::vector<Pixel> row_sums_;
  // The last `ring_rows_` intermediate rows filtered to the thumbnail width.
  std::vector<Pixel> ring_;
  std::vector<Pixel> thumbnail_row_;
  std::uint32_t ring_rows_ = 1;
  std::uint32_t next_row_ = 0;
  std::uint32_t next_intermediate_ = 0;
  std::uint32_t next_thumbnail_row_ = 0;
};

}  // namespace Pixova
