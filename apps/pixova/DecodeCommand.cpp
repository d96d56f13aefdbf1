#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/Utils/PixelShuffle.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/stream/FileStream.h"
#include "pixova/metadata/stream/Writer.h"

namespace pixova_cli {
namespace {

// Bytes gathered before each write: large enough that the file sees few, big writes.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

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
      // JPEG and 24-bit frames in one pass; the rest through the colour conversion.
      Pixova::BgrToRgba(bytes, row, width_);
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
  std::uint32_t frame = 0;
  if (args.size() == 3) {
    const auto [end, error] =
        std::from_chars(args[2].data(), args[2].data() + args[2].size(), frame);
    if (error != std::errc() || end != args[2].data() + args[2].size()) frame = ~0u;
  }
  if (args.size() < 2 || args.size() > 3 || frame == ~0u) {
    std::fprintf(stderr, "usage: pixova decode FILE OUT.pam [FRAME]\n");
    return 2;
  }
  const std::string input(args[0]);
  const std::string output(args[1]);
  const std::unique_ptr<Pixova::MetaData> metaData = OpenInput(input);
  Pixova::IFrameDecoderImpl* decoder = metaData->GetDecoder();
  if (frame >= decoder->GetFrameCount()) {
    std::fprintf(stderr, "pixova: %s has %u frames\n", input.c_str(), decoder->GetFrameCount());
    return 2;
  }
  const auto file = Pixova::FileStream::Create(output.c_str(), Pixova::FileStream::kWriteFlags);
  try {
    // A small buffer for the header; the row blocks are larger and go straight to the file.
    Pixova::StreamWriter out(file.Get(), 4096);
    Pixova::BitmapData header;
    PamRowWriter rows(out, *decoder, header);
    decoder->DecodeFrameToSink(rows, header, frame);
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
