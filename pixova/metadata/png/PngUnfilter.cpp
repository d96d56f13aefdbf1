#include "pixova/metadata/png/PngUnfilter.h"

#include <cstdlib>
#include <cstring>

namespace Pixova {
namespace {

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The left, upper and upper-left neighbour closest to their gradient; ties go to the left,
// then to the upper one.
inline int Paeth(int left, int up, int upLeft) {
  const int toLeft = std::abs(up - upLeft);
  const int toUp = std::abs(left - upLeft);
  const int toUpLeft = std::abs(left + up - 2 * upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// Unfilters `size` output bytes, taking every `kStep`th filtered byte; `kLeft` is the
// distance to the left neighbour in the output. One version for each distance PNG has, so
// that it is a constant the compiler can unroll by.
template <std::uint32_t kLeft, std::uint32_t kStep>
void Unfilter(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior,
              std::uint8_t* out, std::size_t size) {
  const std::size_t first = size < kLeft ? size : kLeft;
  const auto at = [in](std::size_t i) { return in[i * kStep]; };
  switch (filter) {
    case kSub:
      for (std::size_t i = 0; i < first; ++i) out[i] = at(i);
      for (std::size_t i = kLeft; i < size; ++i) out[i] = std::uint8_t(at(i) + out[i - kLeft]);
      break;
    case kUp:
      for (std::size_t i = 0; i < size; ++i) out[i] = std::uint8_t(at(i) + prior[i]);
      break;
    case kAverage:
      for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(at(i) + (prior[i] >> 1));
      for (std::size_t i = kLeft; i < size; ++i) {
        out[i] = std::uint8_t(at(i) + ((out[i - kLeft] + prior[i]) >> 1));
      }
      break;
    case kPaeth:
      for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(at(i) + prior[i]);
      for (std::size_t i = kLeft; i < size; ++i) {
        out[i] = std::uint8_t(at(i) + Paeth(out[i - kLeft], prior[i], prior[i - kLeft]));
      }
      break;
    default:
      if constexpr (kStep == 1) {
        std::memcpy(out, in, size);
      } else {
        for (std::size_t i = 0; i < size; ++i) out[i] = at(i);
      }
      break;
  }
}

// Picks the version for the distance to the left neighbour; false for a filter type or a
// distance PNG does not have.
template <std::uint32_t kStep>
bool UnfilterBy(std::uint32_t left, std::uint8_t filter, const std::uint8_t* in,
                const std::uint8_t* prior, std::uint8_t* out, std::size_t size) {
  if (filter > kPaeth) return false;
  switch (left) {
    case 1:
      Unfilter<1, kStep>(filter, in, prior, out, size);
      break;
    case 2:
      Unfilter<2, kStep>(filter, in, prior, out, size);
      break;
    case 3:
      Unfilter<3, kStep>(filter, in, prior, out, size);
      break;
    case 4:
      Unfilter<4, kStep>(filter, in, prior, out, size);
      break;
    case 6:
      Unfilter<6, kStep>(filter, in, prior, out, size);
      break;
    case 8:
      Unfilter<8, kStep>(filter, in, prior, out, size);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

bool UnfilterPngRow(std::uint8_t filter, const std::uint8_t* filtered, const std::uint8_t* prior,
                    std::uint8_t* out, std::size_t rowBytes, std::uint32_t bytesPerPixel) {
  return UnfilterBy<1>(bytesPerPixel, filter, filtered, prior, out, rowBytes);
}

bool UnfilterPngRowHighBytes(std::uint8_t filter, const std::uint8_t* filtered,
                             const std::uint8_t* prior, std::uint8_t* out, std::size_t samples,
                             std::uint32_t channels) {
  // A pixel of 16-bit samples has at most four.
  if (channels > 4) return false;
  return UnfilterBy<2>(channels, filter, filtered, prior, out, samples);
}

}  // namespace Pixova
