/*
 * Looks up a conversion step for a pair of pixel formats in a fixed, ordered table and builds a
 * link object for it. Each entry pairs a source mask and a destination mask with a row function
 * and a factory. CreateNewLink takes the first entry whose masks both formats contain and passes
 * the row function to the factory, which wraps it in a RowFunctionLink or, for the indexed
 * entries, builds a dedicated link class and ignores it. Every row function has one signature and
 * converts `s.width` pixels from `in` to `out`. Build must run before any lookup, and Release
 * makes later lookups raise again.
 */
#include "pixova/colorconversion/ColorLinkRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/IndexedLinks.h"

namespace Pixova {
namespace {

using Row = RowFunctionLink::RowFunction;

// Reads a 16-bit value in native byte order from any byte address; memcpy avoids an unaligned
// access.
std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// Writes the low 16 bits of `v` in native byte order; higher bits are dropped.
void Store16(std::uint8_t* p, std::uint32_t v) {
  const auto value = static_cast<std::uint16_t>(v);
  std::memcpy(p, &value, 2);
}
// The high byte of the 16-bit default alpha, so 32767 gives 127 and 65535 gives 255.
std::uint8_t Alpha8(const LinkSettings& s) {
  return static_cast<std::uint8_t>(s.defaultAlpha >> 8);
}

// Copies a row unchanged; the source format's bit size fixes the length.
void CopyRow(LinkSettings s, PixelFormat from, PixelFormat, const std::uint8_t* in,
             std::uint8_t* out) {
  // Bits are rounded up to whole bytes, so width 3 at 1 bit per pixel copies (3 + 7) / 8 = 1 byte;
  // memmove lets `in` and `out` be the same buffer.
  std::memmove(out, in, (std::uint64_t{s.width} * GetPixelFormatSize(from) + 7) / 8);
}

// 16-bit RGB packings to 8-bit ARGB; the low bits stay 0.
template <int kRedShift, int kGreenShift, bool kAlphaBit>
void Expand16(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in, std::uint8_t* out) {
  // Two bytes in and four out per pixel: blue, green, red, alpha.
  for (std::uint32_t x = 0; x < s.width; ++x, in += 2, out += 4) {
    const std::uint16_t v = Load16(in);
    // Blue is the low five bits moved to the top of the byte, so 31 gives 248.
    out[0] = static_cast<std::uint8_t>((v & 0x1F) * 8);
    // The shift brings green's top five bits to bits 3..7 and the mask clears the rest; for 565
    // (shift 3) the lowest of the six green bits is dropped.
    out[1] = static_cast<std::uint8_t>((v >> kGreenShift) & 0xF8);
    // Red sits at bits 10..14 in the 555 layouts (shift 7) and 11..15 in 565 (shift 8); either way
    // it lands at bits 3..7.
    out[2] = static_cast<std::uint8_t>((v >> kRedShift) & 0xF8);
    // Bit 15 is the only alpha the 1555 layout has, so alpha comes out 0 or 255; the other layouts
    // take the default alpha.
    out[3] = kAlphaBit ? ((v & 0x8000) ? 255 : 0) : Alpha8(s);
  }
}

// Copies `kChannels` channels of `kBytes` per value between layouts of `kInStep` and
// `kOutStep` values per pixel; a destination alpha is the default alpha.
template <int kInStep, int kOutStep, int kChannels, int kBytes, bool kAddAlpha>
void Repack(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in, std::uint8_t* out) {
  // Each pointer steps by whole pixels of its own layout, so narrowing skips the trailing source
  // value and widening leaves room for the added alpha.
  for (std::uint32_t x = 0; x < s.width; ++x, in += kInStep * kBytes, out += kOutStep * kBytes) {
    // Copies only the leading channels; with kInStep 4 and kOutStep 3 the fourth value of each
    // pixel is dropped.
    std::memcpy(out, in, kChannels * kBytes);
    if constexpr (kAddAlpha) {
      if constexpr (kBytes == 1) {
        // The added alpha goes right after the copied channels, as the last value of the
        // destination pixel.
        out[kChannels] = Alpha8(s);
      } else {
        // Wide layouts get the full 16-bit default alpha, not its high byte.
        Store16(out + kChannels * 2, s.defaultAlpha);
      }
    }
  }
}

// Premultiplied alpha: colour x alpha / 255, and back (0 where alpha is 0), truncated.
void Premultiply(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  // Bytes 0..2 of each pixel are scaled by alpha and byte 3, the alpha, is kept.
  for (std::uint32_t x = 0; x < s.width; ++x, in += 4, out += 4) {
    const std::uint32_t alpha = in[3];
    // Example: colour 200 with alpha 128 gives 25600 / 255 = 100.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(in[c] * alpha / 255);
    out[3] = in[3];
  }
}

// Only undoes Premultiply approximately, since both directions truncate.
void Unpremultiply(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                   std::uint8_t* out) {
  for (std::uint32_t x = 0; x < s.width; ++x, in += 4, out += 4) {
    const std::uint32_t alpha = in[3];
    for (int c = 0; c < 3; ++c) {
      // Example: 100 with alpha 128 gives 25500 / 128 = 199, not the 200 that was premultiplied;
      // min caps colours stored larger than their alpha at 255.
      out[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, in[c] * 255u / alpha));
    }
    out[3] = in[3];
  }
}

// The most common unpacking step, written out for speed: four pixels from three words.
void Rgb24ToArgb(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  // Default alpha in the top byte; the shifts below treat each 4-byte group as a little-endian
  // word, so alpha ends up in byte 3 of every output pixel.
  const std::uint32_t alpha = std::uint32_t{Alpha8(s)} << 24;
  std::uint32_t x = 0;
  // Takes four pixels (12 bytes) at a time while four remain; width 10 runs it twice and leaves 2
  // pixels for the tail loop.
  for (; x + 4 <= s.width; x += 4, in += 12, out += 16) {
    std::uint32_t w[3];
    std::memcpy(w, in, 12);
    // Pixel 0 is the low three bytes of word 0, pixel 1 its top byte plus the low two of word 1,
    // pixel 2 the top two of word 1 plus the low byte of word 2, pixel 3 the top three of word 2.
    const std::uint32_t p[4] = {(w[0] & 0xFFFFFF) | alpha,
                                (w[0] >> 24) | ((w[1] & 0xFFFF) << 8) | alpha,
                                (w[1] >> 16) | ((w[2] & 0xFF) << 16) | alpha, (w[2] >> 8) | alpha};
    std::memcpy(out, p, 16);
  }
  // The tail builds the same value one pixel at a time.
  for (; x < s.width; ++x, in += 3, out += 4) {
    const std::uint32_t v =
        in[0] | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) | alpha;
    std::memcpy(out, &v, 4);
  }
}

// Copies the three colour bytes of each pixel and drops the alpha.
void ArgbToRgb32(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  // The fourth byte of the destination keeps what it had.
  for (std::uint32_t x = 0; x < s.width; ++x, in += 4, out += 4) std::memcpy(out, in, 3);
}

// Spreads each 8-bit value to 16 bits by putting it in the high byte, so 255 becomes 65280 rather
// than 65535.
void Widen(LinkSettings s, PixelFormat from, PixelFormat, const std::uint8_t* in,
           std::uint8_t* out) {
  // Counts values, not pixels, from the source's channel count, so one function serves ARGB, CMYKA
  // and gray rows.
  const std::size_t values = std::size_t{s.width} * PixelFormatChannelsCount(from);
  // Runs from the last value down: value i is written at bytes 2i and 2i+1, at or past its own
  // position, so converting in place never overwrites a value not yet read.
  for (std::size_t i = values; i-- > 0;) Store16(out + i * 2, std::uint32_t{in[i]} << 8);
}

// Keeps the high byte of each 16-bit value; 65280 and 65535 both give 255.
void Narrow(LinkSettings s, PixelFormat from, PixelFormat, const std::uint8_t* in,
            std::uint8_t* out) {
  const std::size_t values = std::size_t{s.width} * PixelFormatChannelsCount(from);
  // Runs forward because value i lands at byte i, never past byte 2i where it was read, which
  // suits in-place use.
  for (std::size_t i = 0; i < values; ++i)
    out[i] = static_cast<std::uint8_t>(Load16(in + i * 2) >> 8);
}

// Weights of 30, 59 and 11 hundredths, truncated: pure red 255 gives 7650 / 100 = 76. The sum is
// unsigned 32-bit, which holds 16-bit inputs (at most 100 × 65535).
template <class T>
T Luma(T red, T green, T blue) {
  return static_cast<T>((30u * red + 59u * green + 11u * blue) / 100u);
}

// Each colour is kMax times one minus the ink cover K + (1 − K)·v, with the cover capped at 1 and
// the result truncated.
template <class T, std::uint32_t kMax>
void CmykToRgb(T k, T c, T m, T y, T& red, T& green, T& blue) {
  const double K = double(k) / kMax;
  const auto channel = [&](T v) {
    // Example at 8 bits: k 0 and c 255 give red 0; k 128 and c 0 give 255 × (1 − 128/255) =
    // 126.99, truncated to 126.
    return static_cast<T>(kMax * (1.0 - std::min(1.0, K + (1.0 - K) * (double(v) / kMax))));
  };
  red = channel(c);
  green = channel(m);
  blue = channel(y);
}

// Black takes the part the three inks share and the rest stays in c, m and y.
template <class T, std::uint32_t kMax>
void RgbToCmyk(T red, T green, T blue, T& k, T& c, T& m, T& y) {
  const T cc = static_cast<T>(kMax - red), mm = static_cast<T>(kMax - green),
          yy = static_cast<T>(kMax - blue);
  // Example: red 255, green 128, blue 0 give cc 0, mm 127, yy 255, so k 0, c 0, m 127, y 255;
  // white gives all zeros.
  k = std::min({cc, mm, yy});
  c = static_cast<T>(cc - k);
  m = static_cast<T>(mm - k);
  y = static_cast<T>(yy - k);
}

// Channel access for 8- and 16-bit working layouts.
template <class T>
T Get(const std::uint8_t* p, int i) {
  // The index counts values, not bytes; a 16-bit value sits at byte 2i.
  if constexpr (sizeof(T) == 1) {
    return p[i];
  } else {
    return Load16(p + i * 2);
  }
}
template <class T>
void Put(std::uint8_t* p, int i, T v) {
  if constexpr (sizeof(T) == 1) {
    p[i] = v;
  } else {
    Store16(p + i * 2, v);
  }
}

// ARGB (b, g, r, a) <-> AGrayscale (gray, a).
template <class T>
void GrayToArgb(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                std::uint8_t* out) {
  // Backward because each 2-value gray pixel grows to 4 values, so widening in place must not
  // overwrite unread input.
  for (std::uint32_t x = s.width; x-- > 0;) {
    const T gray = Get<T>(in, int(x * 2)), alpha = Get<T>(in, int(x * 2 + 1));
    std::uint8_t* o = out + std::size_t{x} * 4 * sizeof(T);
    // Blue, green and red all take the gray value; alpha is kept.
    Put<T>(o, 0, gray);
    Put<T>(o, 1, gray);
    Put<T>(o, 2, gray);
    Put<T>(o, 3, alpha);
  }
}

template <class T>
void ArgbToGray(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                std::uint8_t* out) {
  for (std::uint32_t x = 0; x < s.width; ++x) {
    const std::uint8_t* p = in + std::size_t{x} * 4 * sizeof(T);
    // ARGB keeps red, green and blue at values 2, 1 and 0.
    const T gray = Luma<T>(Get<T>(p, 2), Get<T>(p, 1), Get<T>(p, 0));
    const T alpha = Get<T>(p, 3);
    Put<T>(out, int(x * 2), gray);
    Put<T>(out, int(x * 2 + 1), alpha);
  }
}

// CMYKA (k, y, m, c, a) <-> ARGB and AGrayscale.
template <class T, std::uint32_t kMax>
void CmykaToArgb(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  // Forward, since each 5-value pixel shrinks to 4.
  for (std::uint32_t x = 0; x < s.width; ++x) {
    const std::uint8_t* p = in + std::size_t{x} * 5 * sizeof(T);
    std::uint8_t* o = out + std::size_t{x} * 4 * sizeof(T);
    T r, g, b;
    // The layout is k, y, m, c, a, so c, m and y come from values 3, 2 and 1.
    CmykToRgb<T, kMax>(Get<T>(p, 0), Get<T>(p, 3), Get<T>(p, 2), Get<T>(p, 1), r, g, b);
    const T alpha = Get<T>(p, 4);
    Put<T>(o, 0, b);
    Put<T>(o, 1, g);
    Put<T>(o, 2, r);
    Put<T>(o, 3, alpha);
  }
}

template <class T, std::uint32_t kMax>
void ArgbToCmyka(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  // Backward, since each 4-value pixel grows to 5.
  for (std::uint32_t x = s.width; x-- > 0;) {
    const std::uint8_t* p = in + std::size_t{x} * 4 * sizeof(T);
    std::uint8_t* o = out + std::size_t{x} * 5 * sizeof(T);
    T k, c, m, y;
    RgbToCmyk<T, kMax>(Get<T>(p, 2), Get<T>(p, 1), Get<T>(p, 0), k, c, m, y);
    const T alpha = Get<T>(p, 3);
    // Writes the k, y, m, c, a order that CmykaToArgb and CmykaToGray read.
    Put<T>(o, 0, k);
    Put<T>(o, 1, y);
    Put<T>(o, 2, m);
    Put<T>(o, 3, c);
    Put<T>(o, 4, alpha);
  }
}

// Goes through RGB and Luma, giving the same gray as CmykaToArgb followed by ArgbToGray.
template <class T, std::uint32_t kMax>
void CmykaToGray(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  for (std::uint32_t x = 0; x < s.width; ++x) {
    const std::uint8_t* p = in + std::size_t{x} * 5 * sizeof(T);
    T r, g, b;
    CmykToRgb<T, kMax>(Get<T>(p, 0), Get<T>(p, 3), Get<T>(p, 2), Get<T>(p, 1), r, g, b);
    const T alpha = Get<T>(p, 4);
    Put<T>(out, int(x * 2), Luma<T>(r, g, b));
    Put<T>(out, int(x * 2 + 1), alpha);
  }
}

template <class T, std::uint32_t kMax>
void GrayToCmyka(LinkSettings s, PixelFormat, PixelFormat, const std::uint8_t* in,
                 std::uint8_t* out) {
  // Backward, since each 2-value pixel grows to 5.
  for (std::uint32_t x = s.width; x-- > 0;) {
    const T gray = Get<T>(in, int(x * 2)), alpha = Get<T>(in, int(x * 2 + 1));
    std::uint8_t* o = out + std::size_t{x} * 5 * sizeof(T);
    // All darkness goes into black: gray 255 gives k 0, gray 0 gives k kMax, and c, m, y stay 0.
    Put<T>(o, 0, static_cast<T>(kMax - gray));
    Put<T>(o, 1, T{0});
    Put<T>(o, 2, T{0});
    Put<T>(o, 3, T{0});
    Put<T>(o, 4, alpha);
  }
}

// Factory for entries with their own link class; the row function is ignored.
template <class Link>
std::unique_ptr<IColorTransformLinkImpl> MakeLink(PixelFormat from, PixelFormat to, Row) {
  return std::make_unique<Link>(from, to);
}
// Factory for entries that convert row by row with the entry's function.
std::unique_ptr<IColorTransformLinkImpl> MakeRowLink(PixelFormat from, PixelFormat to, Row row) {
  return std::make_unique<RowFunctionLink>(from, to, row);
}

// One table row: `create` receives the caller's two formats and `row`, which is null for the
// entries that use their own link class.
struct Entry {
  PixelFormat sourceMask;
  PixelFormat destinationMask;
  Row row;
  std::unique_ptr<IColorTransformLinkImpl> (*create)(PixelFormat, PixelFormat, Row);
};

// The indexed flag alone, so it matches every indexed format whatever its depth.
constexpr PixelFormat kAnyIndexed = PixelFormatIndexed;

// Order matters: the first entry whose masks fit is taken.
const Entry kEntries[] = {
    {Format32bppArgb, Format32bppArgb, &CopyRow, &MakeRowLink},
    {Format16bppAGrayscale, Format16bppAGrayscale, &CopyRow, &MakeRowLink},
    {Format16bppArgb1555, Format32bppArgb, &Expand16<7, 2, true>, &MakeRowLink},
    {Format16bppRgb555, Format32bppArgb, &Expand16<7, 2, false>, &MakeRowLink},
    {Format16bppRgb565, Format32bppArgb, &Expand16<8, 3, false>, &MakeRowLink},
    {Format24bppRgb, Format32bppArgb, &Rgb24ToArgb, &MakeRowLink},
    {Format32bppArgb, Format24bppRgb, &Repack<4, 3, 3, 1, false>, &MakeRowLink},
    // Before the 32bpp RGB entries, whose masks the premultiplied format also fits.
    {Format32bppPArgb, Format32bppArgb, &Unpremultiply, &MakeRowLink},
    {Format32bppArgb, Format32bppPArgb, &Premultiply, &MakeRowLink},
    {Format32bppRgb, Format32bppArgb, &Repack<4, 4, 3, 1, true>, &MakeRowLink},
    {Format32bppArgb, Format32bppRgb, &ArgbToRgb32, &MakeRowLink},
    {Format16bppAGrayscale, Format32bppArgb, &GrayToArgb<std::uint8_t>, &MakeRowLink},
    {Format32bppArgb, Format16bppAGrayscale, &ArgbToGray<std::uint8_t>, &MakeRowLink},
    {Format16bppAGrayscale, Format8bppGrayscale, &Repack<2, 1, 1, 1, false>, &MakeRowLink},
    {Format8bppGrayscale, Format16bppAGrayscale, &Repack<1, 2, 1, 1, true>, &MakeRowLink},
    {Format40bppCmyka, Format32bppArgb, &CmykaToArgb<std::uint8_t, 255>, &MakeRowLink},
    {Format32bppArgb, Format40bppCmyka, &ArgbToCmyka<std::uint8_t, 255>, &MakeRowLink},
    {Format40bppCmyka, Format16bppAGrayscale, &CmykaToGray<std::uint8_t, 255>, &MakeRowLink},
    {Format16bppAGrayscale, Format40bppCmyka, &GrayToCmyka<std::uint8_t, 255>, &MakeRowLink},
    {Format32bppArgb, kAnyIndexed, nullptr, &MakeLink<Argb32ToIndexedLink>},
    {kAnyIndexed, Format32bppArgb, nullptr, &MakeLink<IndexedToArgb32Link>},
    {kAnyIndexed, kAnyIndexed, nullptr, &MakeLink<IndexedToIndexed>},
    {Format40bppCmyka, Format40bppCmyka, &CopyRow, &MakeRowLink},
    {Format40bppCmyka, Format32bppCmyk, &Repack<5, 4, 4, 1, false>, &MakeRowLink},
    {Format32bppCmyk, Format40bppCmyka, &Repack<4, 5, 4, 1, true>, &MakeRowLink},
    {Format32bppArgb, Format64bppArgb, &Widen, &MakeRowLink},
    {Format64bppArgb, Format32bppArgb, &Narrow, &MakeRowLink},
    {Format64bppArgb, Format48bppRgb, &Repack<4, 3, 3, 2, false>, &MakeRowLink},
    {Format48bppRgb, Format64bppArgb, &Repack<3, 4, 3, 2, true>, &MakeRowLink},
    {Format64bppArgb, Format64bppArgb, &CopyRow, &MakeRowLink},
    {Format80bppCmyka, Format40bppCmyka, &Narrow, &MakeRowLink},
    {Format40bppCmyka, Format80bppCmyka, &Widen, &MakeRowLink},
    {Format80bppCmyka, Format64bppArgb, &CmykaToArgb<std::uint16_t, 65535>, &MakeRowLink},
    {Format64bppArgb, Format80bppCmyka, &ArgbToCmyka<std::uint16_t, 65535>, &MakeRowLink},
    {Format80bppCmyka, Format80bppCmyka, &CopyRow, &MakeRowLink},
    {Format80bppCmyka, Format64bppCmyk, &Repack<5, 4, 4, 2, false>, &MakeRowLink},
    {Format64bppCmyk, Format80bppCmyka, &Repack<4, 5, 4, 2, true>, &MakeRowLink},
    {Format32bppAGrayscale, Format80bppCmyka, &GrayToCmyka<std::uint16_t, 65535>, &MakeRowLink},
    {Format80bppCmyka, Format32bppAGrayscale, &CmykaToGray<std::uint16_t, 65535>, &MakeRowLink},
    {Format32bppAGrayscale, Format64bppArgb, &GrayToArgb<std::uint16_t>, &MakeRowLink},
    {Format64bppArgb, Format32bppAGrayscale, &ArgbToGray<std::uint16_t>, &MakeRowLink},
    {Format32bppAGrayscale, Format16bppGrayscale, &Repack<2, 1, 1, 2, false>, &MakeRowLink},
    {Format16bppGrayscale, Format32bppAGrayscale, &Repack<1, 2, 1, 2, true>, &MakeRowLink},
    {Format32bppAGrayscale, Format16bppAGrayscale, &Narrow, &MakeRowLink},
    {Format16bppAGrayscale, Format32bppAGrayscale, &Widen, &MakeRowLink},
    {Format32bppAGrayscale, Format32bppAGrayscale, &CopyRow, &MakeRowLink},
};

// Guards the two range pointers, which are null before Build and after Release.
std::mutex registry_mutex;
const Entry* registry_begin = nullptr;
const Entry* registry_end = nullptr;

// True when every bit of `mask` is set in `format`; extra bits in `format` don't prevent a match,
// which is why entry order decides between overlapping masks.
bool Fits(PixelFormat format, PixelFormat mask) {
  return (format & mask) == mask;
}

}  // namespace

// Points the registry at the whole static table; calling it again sets the same range.
void ColorLinkRegistry::Build() {
  std::lock_guard lock(registry_mutex);
  registry_begin = std::begin(kEntries);
  registry_end = std::end(kEntries);
}

// Later CreateNewLink calls raise NotInitializedException until Build runs again.
void ColorLinkRegistry::Release() {
  std::lock_guard lock(registry_mutex);
  registry_begin = registry_end = nullptr;
}

std::unique_ptr<IColorTransformLinkImpl> ColorLinkRegistry::CreateNewLink(PixelFormat source,
                                                                          PixelFormat destination) {
  // The lock is held for the scan and while the link is built.
  std::lock_guard lock(registry_mutex);
  // Checks only the begin pointer, since Build and Release always set both together.
  if (!registry_begin) Raise(NotInitializedException(u"ColorLinkRegistry"));
  for (const Entry* entry = registry_begin; entry != registry_end; ++entry) {
    if (Fits(source, entry->sourceMask) && Fits(destination, entry->destinationMask)) {
      // The factory gets the caller's exact formats, not the entry's masks.
      return entry->create(source, destination, entry->row);
    }
  }
  // When no entry fits the caller gets null, not an exception.
  return nullptr;
}

// Uses no registry state: it neither checks Build nor takes the lock.
std::unique_ptr<IColorTransformLinkImpl> ColorLinkRegistry::CreateNewEqualLink(
    PixelFormat source, PixelFormat destination) {
  if (source != destination) {
    Raise(ArgumentException(u"pixel format",
                            u"Source and destination pixel formats should be the same."));
  }
  // Always a row copy, whatever the format, with CopyRow sizing rows from the format's bit size.
  return std::make_unique<RowFunctionLink>(source, destination, &CopyRow);
}

}  // namespace Pixova
