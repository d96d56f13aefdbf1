#include <cstdlib>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "platform/com/MemoryStream.h"
#include "tests/fuzz/FuzzDecode.h"

namespace {

// The bytes after the JPEG: the patch's width and height, where it goes, and its first pixel.
struct Control {
  std::uint8_t width, height, x, y, seed;
};
constexpr std::size_t kControlSize = sizeof(Control);

}  // namespace

// A JPEG with a patch written into it as `pixova replace` does: the patch is coded with the
// JPEG's own sampling and tables and its blocks take the place of the source's. The last
// bytes of the input place and size the patch; the result, when there is one, is decoded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pixova::LibraryScope library;
  if (size <= kControlSize) return 0;
  Pixova::SetMaxFramePixels(pixova_fuzz::kFuzzMaxFramePixels);
  const std::size_t jpegSize = size - kControlSize;
  const std::uint8_t* c = data + jpegSize;
  const Control control{c[0], c[1], c[2], c[3], c[4]};
  std::vector<std::uint8_t> written;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  try {
    // The patch comes in the format the source decodes to, as the command converts it.
    Pixova::IInternalEventsHostImpl events;
    Pixova::MemoryReader reader(data, jpegSize);
    Pixova::JpegFrameDecoder probe(events);
    probe.Attach(reader);
    const Pixova::PixelFormat format = probe.GetPixelFormat();
    const std::uint32_t patchWidth = 1 + control.width % 64;
    const std::uint32_t patchHeight = 1 + control.height % 64;
    auto patch = std::make_shared<Pixova::BitmapData>(patchWidth, patchHeight, format);
    const std::uint32_t rowBytes = (patchWidth * Pixova::GetPixelFormatSize(format) + 7) / 8;
    for (std::uint32_t y = 0; y < patchHeight; ++y) {
      std::uint8_t* row = patch->GetScanlineRef(y);
      for (std::uint32_t i = 0; i < rowBytes; ++i) {
        row[i] = static_cast<std::uint8_t>(control.seed + i * 7 + y * 13);
      }
    }

    auto source = com::MakeObject<com::MemoryStream>();
    source->Write(data, jpegSize, nullptr);
    Pixova::LosslessJpegTransform transform;
    transform.Open(source.Get());
    transform.SetMode(Pixova::LosslessJpegTransform::kModeReplace);
    transform.SetReplacementBitmap(patch);
    transform.SetReplacementOffset(control.x, control.y);
    auto result = com::MakeObject<com::MemoryStream>();
    transform.ApplyTransform(result.Get());
    written = result->Data();
    width = probe.GetWidth();
    height = probe.GetHeight();
  } catch (const Pixova::Exception&) {
    return 0;
  }
  // What the transform wrote is a JPEG of the source's size, whatever the source's data was.
  Pixova::IInternalEventsHostImpl events;
  Pixova::MemoryReader resultReader(written.data(), written.size());
  Pixova::JpegFrameDecoder decoder(events);
  try {
    decoder.Attach(resultReader);
  } catch (const Pixova::Exception&) {
    std::abort();
  }
  if (decoder.GetWidth() != width || decoder.GetHeight() != height) std::abort();
  try {
    std::shared_ptr<Pixova::BitmapData> bitmap;
    decoder.DecodeFrame(bitmap, 0);
  } catch (const Pixova::Exception&) {
  }
  return 0;
}
