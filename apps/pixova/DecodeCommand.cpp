#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "apps/pixova/Commands.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/stream/FileStream.h"
#include "pixova/metadata/stream/Writer.h"

namespace pixova_cli {
namespace {

// Bytes gathered before each write: large enough that the file sees few, big writes.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// Blue, green, red rows (the JPEG and 24-bit frames) straight to red, green, blue, alpha in
// one pass; every other format goes through the colour conversion to Format32bppArgb first.
// Returns how many pixels it did; the rest are left to the portable loop.
#if defined(__x86_64__)
__attribute__((target("ssse3"))) std::uint32_t BgrToRgbaSsse3(const std::uint8_t* in,
                                                              std::uint8_t* out,
                                                              std::uint32_t width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  std::uint32_t x = 0;
  // Each 16-byte load spans five pixels and a third but uses four: stop while 16 bytes
  // of the row are still ahead.
  for (; x + 6 <= width; x += 4, in += 12, out += 16) {
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_shuffle_epi8(bgr, order), alpha));
  }
  return x;
}
#endif

void BgrToRgba(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
  std::uint32_t x = 0;
#if defined(__x86_64__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) x = BgrToRgbaSsse3(in, out, width);
  in += std::size_t{x} * 3;
  out += std::size_t{x} * 4;
#endif
  // A 4-byte load per pixel reads one byte of the next pixel, so the last one is done alone.
  for (; x + 1 < width; ++x, in += 3, out += 4) {
    std::uint32_t v;
    std::memcpy(&v, in, 4);
    v = (__builtin_bswap32(v) >> 8) | 0xFF000000u;
    std::memcpy(out, &v, 4);
  }
  if (x < width) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = 0xFF;
  }
}

// Blue, green, red, alpha in memory to the red, green, blue, alpha PAM wants, in place.
void BgraToRgba(std::uint8_t* pixels, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, pixels += 4) {
    std::uint32_t v;
    std::memcpy(&v, pixels, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(pixels, &v, 4);
  }
}

// Converts each decoded row to Format32bppArgb and writes it as a PAM RGB_ALPHA row, so
// that the whole picture is never held in memory. Rows are converted straight into the
// block that goes to the file. The conversion is prepared on the first row, once the
// decoder has filled in the frame's format and palette.
class PamRowWriter final : public Pixova::IScanlineSink {
 public:
  PamRowWriter(Pixova::Writer& out, const Pixova::IFrameDecoderImpl& decoder,
               const Pixova::BitmapData& header)
      : out_(out), decoder_(decoder), header_(header) {}

  void AddScanline(std::uint32_t, const std::uint8_t* bytes) override {
    if (row_bytes_ == 0) Start();
    std::uint8_t* row = block_.get() + used_;
    used_ += row_bytes_;
    if (bgr_input_) {
      BgrToRgba(bytes, row, width_);
    } else {
      converter_.TransformScanline(bytes, row, width_);
      BgraToRgba(row, width_);
    }
    if (used_ + row_bytes_ > capacity_) WriteBlock();
  }

  void Finish() { WriteBlock(); }

 private:
  void Start() {
    width_ = decoder_.GetWidth();
    row_bytes_ = std::size_t{width_} * 4;
    bgr_input_ = header_.GetPixelFormat() == Pixova::Format24bppRgb;
    if (!bgr_input_) {
      converter_.SetColorManaged(false);
      converter_.InitializePerScanlineHandling(header_.GetPixelFormat(), Pixova::Format32bppArgb,
                                               width_, header_.GetColorMap());
    }
    capacity_ = std::max(kWriteBlock, row_bytes_);
    block_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    const std::string text = "P7\nWIDTH " + std::to_string(width_) + "\nHEIGHT " +
                             std::to_string(decoder_.GetHeight()) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out_.WriteBytes(text.data(), text.size());
  }

  void WriteBlock() {
    if (used_ == 0) return;
    out_.WriteBytes(block_.get(), used_);
    used_ = 0;
  }

  Pixova::Writer& out_;
  const Pixova::IFrameDecoderImpl& decoder_;
  const Pixova::BitmapData& header_;
  std::uint32_t width_ = 0;
  std::size_t row_bytes_ = 0;
  bool bgr_input_ = false;
  // Not a vector: rows overwrite every byte, so zero-filling the block would be wasted work.
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  Pixova::ColorSpaceManager converter_;
};

}  // namespace

int RunDecode(std::span<const std::string_view> args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: pixova decode FILE OUT.pam\n");
    return 2;
  }
  const std::string input(args[0]);
  const std::string output(args[1]);
  const std::unique_ptr<Pixova::MetaData> metaData = Pixova::MetaData::CreateRead(input.c_str());
  Pixova::IFrameDecoderImpl* decoder = metaData->GetDecoder();
  const auto file = Pixova::FileStream::Create(output.c_str(), Pixova::FileStream::kWriteFlags);
  try {
    // A small buffer for the header; the row blocks are larger and go straight to the file.
    Pixova::StreamWriter out(file.Get(), 4096);
    Pixova::BitmapData header;
    PamRowWriter rows(out, *decoder, header);
    decoder->DecodeFrameToSink(rows, header, 0);
    rows.Finish();
    out.Flush();
  } catch (...) {
    file->Discard();
    throw;
  }
  file->Close();
  return 0;
}

}  // namespace pixova_cli
