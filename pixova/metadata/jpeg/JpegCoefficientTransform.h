#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace Pixova {

// Moves DCT coefficient blocks from a source to a destination for a crop or one of the
// eight flip-and-rotate codes, or writes another file's blocks over a region of the source. Partial
// blocks at edges that a mirror would move are left where they are, untransposed or transposed
// only, as lossless tools do without trimming. Use: construct after the source header,
// RequestWorkspace before the source coefficients are read, AdjustDestination after copying the
// critical parameters, Execute after the destination has started.
class JpegCoefficientTransform final {
 public:
  struct Crop {
    std::uint32_t x, y, width, height;  // aligned to the sampling grid
  };

  // Another file's coefficients, coded with the source's sampling factors and tables, to
  // write over the source with their top-left corner at (x, y), a corner of the sampling
  // grid. Whole grid cells are copied, as far as the source has them.
  struct Paste {
    jpeg_decompress_struct* patch;
    jvirt_barray_ptr* arrays;
    std::uint32_t x, y;
  };

  // `code` 0-7 as in FlipAndRotateTransform.
  JpegCoefficientTransform(jpeg_decompress_struct& source, std::int32_t code);
  JpegCoefficientTransform(jpeg_decompress_struct& source, const Crop& crop);
  JpegCoefficientTransform(jpeg_decompress_struct& source, const Paste& paste);

  // Width and height in pixels of one sample-grid cell of the source.
  static std::uint32_t CellWidth(const jpeg_decompress_struct& source);
  static std::uint32_t CellHeight(const jpeg_decompress_struct& source);

  void RequestWorkspace();
  void AdjustDestination(jpeg_compress_struct& destination) const;
  // The arrays the destination is written from.
  jvirt_barray_ptr* OutputArrays(jvirt_barray_ptr* sourceArrays) const;
  void Execute(jvirt_barray_ptr* sourceArrays);

 private:
  bool Transposes() const { return code_ == 1 || code_ == 3 || code_ == 5 || code_ == 7; }
  bool MovesNothing() const { return !cropping_ && code_ == 0; }
  void PasteBlocks(jvirt_barray_ptr* sourceArrays);

  jpeg_decompress_struct& source_;
  std::int32_t code_ = 0;
  bool cropping_ = false;
  Crop crop_{};
  bool pasting_ = false;
  Paste paste_{};
  std::uint32_t output_width_ = 0;
  std::uint32_t output_height_ = 0;
  jvirt_barray_ptr workspace_[MAX_COMPONENTS] = {};
};

}  // namespace Pixova
