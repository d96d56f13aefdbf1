#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/pixova/Commands.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/stream/FileStream.h"
#include "pixova/metadata/stream/Writer.h"

namespace pixova_cli {
namespace {

// Converts each decoded row to Format32bppArgb and writes it as a PAM RGB_ALPHA row, so
// that the whole picture is never held in memory. The conversion is prepared on the first
// row, once the decoder has filled in the frame's format and palette.
class PamRowWriter final : public Pixova::IScanlineSink {
 public:
  PamRowWriter(Pixova::Writer& out, const Pixova::IFrameDecoderImpl& decoder,
               const Pixova::BitmapData& header)
      : out_(out), decoder_(decoder), header_(header) {}

  void AddScanline(std::uint32_t, const std::uint8_t* bytes) override {
    if (argb_.empty()) Start();
    converter_.TransformScanline(bytes, argb_.data(), width_);
    // Blue, green, red, alpha in memory; PAM wants red, green, blue, alpha.
    const std::uint8_t* in = argb_.data();
    std::uint8_t* out = rgba_.data();
    for (std::uint32_t x = 0; x < width_; ++x, in += 4, out += 4) {
      std::uint32_t v;
      std::memcpy(&v, in, 4);
      v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
      std::memcpy(out, &v, 4);
    }
    out_.WriteBytes(rgba_.data(), rgba_.size());
  }

 private:
  void Start() {
    width_ = decoder_.GetWidth();
    converter_.SetColorManaged(false);
    converter_.InitializePerScanlineHandling(header_.GetPixelFormat(), Pixova::Format32bppArgb,
                                             width_, header_.GetColorMap());
    argb_.resize(std::size_t{width_} * 4);
    rgba_.resize(argb_.size());
    const std::string text = "P7\nWIDTH " + std::to_string(width_) + "\nHEIGHT " +
                             std::to_string(decoder_.GetHeight()) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out_.WriteBytes(text.data(), text.size());
  }

  Pixova::Writer& out_;
  const Pixova::IFrameDecoderImpl& decoder_;
  const Pixova::BitmapData& header_;
  std::uint32_t width_ = 0;
  std::vector<std::uint8_t> argb_;
  std::vector<std::uint8_t> rgba_;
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
    Pixova::StreamWriter out(file.Get(), 1 << 20);
    Pixova::BitmapData header;
    PamRowWriter rows(out, *decoder, header);
    decoder->DecodeFrameToSink(rows, header, 0);
    out.Flush();
  } catch (...) {
    file->Discard();
    throw;
  }
  file->Close();
  return 0;
}

}  // namespace pixova_cli
