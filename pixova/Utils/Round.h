#pragma once

#include <cstdint>

namespace Pixova {

// The nearest integer with halves rounded up: floor(x), plus 1 when the fraction is at
// least 0.5. Raises OverflowException outside the signed 32-bit range.
std::int32_t Round(double x);

}  // namespace Pixova
