#include "pixova/Utils/Round.h"

#include <cmath>
#include <limits>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

std::int32_t Round(double x) {
  const double below = std::floor(x);
  const double rounded = (x - below >= 0.5) ? below + 1 : below;
  // NaN fails both comparisons and is refused as well.
  if (!(rounded >= -2147483647.0 && rounded <= 2147483647.0)) {
    Raise(OverflowException());
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace Pixova
