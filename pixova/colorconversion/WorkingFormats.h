#pragma once

#include "pixova/Common/PixelFormat.h"

namespace Pixova {

// The format a conversion works in for `format`'s colour space and depth:
// Format32bppArgb / Format64bppArgb, Format16bppAGrayscale / Format32bppAGrayscale,
// Format40bppCmyka / Format80bppCmyka.
PixelFormat GetInteractionPixelFormat(PixelFormat format);
// The 16-bit working format for an 8-bit one, and back.
PixelFormat GetExtendedPixelFormat(PixelFormat workingFormat);
PixelFormat GetSimplePixelFormat(PixelFormat workingFormat);

}  // namespace Pixova
