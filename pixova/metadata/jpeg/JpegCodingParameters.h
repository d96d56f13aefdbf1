#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include <array>
#include <vector>

namespace Pixova {

// The colour space, sampling factors and quantisation tables of a JPEG file: another picture
// encoded with them has DCT blocks that mean the same and can stand in for the file's own.
class JpegCodingParameters final {
 public:
  // Takes the tables each component's coefficients were quantised with, so call it after
  // jpeg_read_coefficients. Raises UnsupportedPixelFormatException for colour spaces the
  // encoder cannot produce, MediaCorruptedException for a table with a step of zero.
  static JpegCodingParameters From(const jpeg_decompress_struct& source);

  // After jpeg_set_defaults, in place of a quality. Raises UnsupportedPixelFormatException
  // when the input has a different number of components.
  void ApplyTo(jpeg_compress_struct& destination) const;

 private:
  struct Component {
    int h_samp_factor;
    int v_samp_factor;
    std::array<UINT16, DCTSIZE2> table;
  };

  J_COLOR_SPACE color_space_ = JCS_UNKNOWN;
  std::vector<Component> components_;
};

}  // namespace Pixova
