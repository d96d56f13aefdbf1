#include "pixova/metadata/jpeg/JpegCodingParameters.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/jpeg/JpegErrors.h"

namespace Pixova {

JpegCodingParameters JpegCodingParameters::From(const jpeg_decompress_struct& source) {
  switch (source.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
    case JCS_CMYK:
    case JCS_YCCK:
      break;
    default:
      Raise(UnsupportedPixelFormatException());
  }
  // Every component gets its own table slot below, and there are only four.
  if (source.num_components < 1 || source.num_components > NUM_QUANT_TBLS) {
    Raise(UnsupportedPixelFormatException());
  }
  JpegCodingParameters parameters;
  parameters.color_space_ = source.jpeg_color_space;
  for (int c = 0; c < source.num_components; ++c) {
    const jpeg_component_info& component = source.comp_info[c];
    // The table latched when the component's first scan began is the one its blocks use.
    const JQUANT_TBL* table = component.quant_table;
    if (table == nullptr && component.quant_tbl_no >= 0 &&
        component.quant_tbl_no < NUM_QUANT_TBLS) {
      table = source.quant_tbl_ptrs[component.quant_tbl_no];
    }
    if (table == nullptr) Raise(MediaCorruptedException());
    // A step of zero is outside the format (1 and up) and cannot code anything: the encoder
    // would divide by it.
    if (std::find(table->quantval, table->quantval + DCTSIZE2, 0) != table->quantval + DCTSIZE2) {
      Raise(MediaCorruptedException());
    }
    Component copy{component.h_samp_factor, component.v_samp_factor, {}};
    std::copy(table->quantval, table->quantval + DCTSIZE2, copy.table.begin());
    parameters.components_.push_back(copy);
  }
  return parameters;
}

void JpegCodingParameters::ApplyTo(jpeg_compress_struct& destination) const {
  JpegCall(destination, [&] { jpeg_set_colorspace(&destination, color_space_); });
  if (destination.num_components != static_cast<int>(components_.size())) {
    Raise(UnsupportedPixelFormatException());
  }
  const auto common = reinterpret_cast<j_common_ptr>(&destination);
  for (int c = 0; c < destination.num_components; ++c) {
    const Component& from = components_[static_cast<std::size_t>(c)];
    jpeg_component_info& component = destination.comp_info[c];
    component.h_samp_factor = from.h_samp_factor;
    component.v_samp_factor = from.v_samp_factor;
    component.quant_tbl_no = c;
    JQUANT_TBL*& table = destination.quant_tbl_ptrs[c];
    if (table == nullptr) table = JpegCall(common, [&] { return jpeg_alloc_quant_table(common); });
    std::copy(from.table.begin(), from.table.end(), table->quantval);
    table->sent_table = FALSE;
  }
}

}  // namespace Pixova
