/*
 * Converts rows of 24-bit pixels. SwapRedBlue24 exchanges the first and third byte of each pixel,
 * and BgrToRgba expands BGR to RGBA with opaque alpha. On x86-64, each runs an SSSE3 loop when the
 * CPU supports it, then finishes the remaining pixels one at a time from where the vector loop
 * stopped.
 */
#include "pixova/Utils/PixelShuffle.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Pixova {
namespace {

#if defined(__x86_64__)
bool HasSsse3() {
  // The CPU check runs once and is cached in a function-local static.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Each loop reads and writes 16 bytes at a time but moves on by fewer, so it stops while
// 16 bytes of both rows are still ahead and returns how many pixels it did.
__attribute__((target("ssse3"))) std::uint32_t SwapRedBlue24Ssse3(const std::uint8_t* in,
                                                                  std::uint8_t* out,
                                                                  std::uint32_t width) {
  // The last index copies the first byte of the next pixel unchanged. The next step, 15 bytes on,
  // or the scalar tail then rewrites that byte.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::uint32_t x = 0;
  // With width 10, this loop runs once, for x = 0, and returns 5.
  for (; x + 6 <= width; x += 5, in += 15, out += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pixels, order));
  }
  return x;
}

__attribute__((target("ssse3"))) std::uint32_t BgrToRgbaSsse3(const std::uint8_t* in,
                                                              std::uint8_t* out,
                                                              std::uint32_t width) {
  // Each -1 index yields a zero byte, which the OR with alpha then sets to 0xFF.
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::uint32_t x = 0;
  // With width 10, this loop runs for x = 0 and x = 4 and returns 8, leaving two pixels for the
  // scalar loop.
  for (; x + 6 <= width; x += 4, in += 12, out += 16) {
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_shuffle_epi8(bgr, order), alpha));
  }
  return x;
}
#endif

}  // namespace

void SwapRedBlue24(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  std::uint32_t x = 0;
#if defined(__x86_64__)
  if (HasSsse3()) x = SwapRedBlue24Ssse3(in, out, width);
#endif
  for (in += std::size_t{x} * 3, out += std::size_t{x} * 3; x < width; ++x, in += 3, out += 3) {
    const std::uint8_t red = in[0];
    out[0] = in[2];
    out[1] = in[1];
    out[2] = red;
  }
}

void BgrToRgba(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  std::uint32_t x = 0;
#if defined(__x86_64__)
  if (HasSsse3()) x = BgrToRgbaSsse3(in, out, width);
#endif
  for (in += std::size_t{x} * 3, out += std::size_t{x} * 4; x < width; ++x, in += 3, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 0xFF;
  }
}

}  // namespace Pixova
