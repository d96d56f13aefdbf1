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

// One version for each pixel size PNG has, so that the distance to the left neighbour is
// a constant the compiler can unroll by.
template <std::uint32_t kBpp>
void Unfilter(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* prior,
              std::uint8_t* out, std::size_t size) {
  const std::size_t first = size < kBpp ? size : kBpp;
  switch (filter) {
    case kSub:
      std::memcpy(out, in, first);
      for (std::size_t i = kBpp; i < size; ++i) out[i] = std::uint8_t(in[i] + out[i - kBpp]);
      break;
    case kUp:
      for (std::size_t i = 0; i < size; ++i) out[i] = std::uint8_t(in[i] + prior[i]);
      break;
    case kAverage:
      for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(in[i] + (prior[i] >> 1));
      for (std::size_t i = kBpp; i < size; ++i) {
        out[i] = std::uint8_t(in[i] + ((out[i - kBpp] + prior[i]) >> 1));
      }
      break;
    case kPaeth:
      for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(in[i] + prior[i]);
      for (std::size_t i = kBpp; i < size; ++i) {
        out[i] = std::uint8_t(in[i] + Paeth(out[i - kBpp], prior[i], prior[i - kBpp]));
      }
      break;
    default:
      std::memcpy(out, in, size);
      break;
  }
}

}  // namespace

bool UnfilterPngRow(std::uint8_t filter, const std::uint8_t* filtered, const std::uint8_t* prior,
                    std::uint8_t* out, std::size_t rowBytes, std::uint32_t bytesPerPixel) {
  if (filter > kPaeth) return false;
  switch (bytesPerPixel) {
    case 1:
      Unfilter<1>(filter, filtered, prior, out, rowBytes);
      break;
    case 2:
      Unfilter<2>(filter, filtered, prior, out, rowBytes);
      break;
    case 3:
      Unfilter<3>(filter, filtered, prior, out, rowBytes);
      break;
    case 4:
      Unfilter<4>(filter, filtered, prior, out, rowBytes);
      break;
    case 6:
      Unfilter<6>(filter, filtered, prior, out, rowBytes);
      break;
    case 8:
      Unfilter<8>(filter, filtered, prior, out, rowBytes);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace Pixova
