#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "tests/fuzz/FuzzDecode.h"

// A JPEG decoded into thumbnails, which libjpeg scales inside its inverse DCT: the last
// byte of the input picks the box, so that every scale from 1/8 to 8/8 is reached.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pixova::LibraryScope library;
  if (size < 2) return 0;
  Pixova::SetMaxFramePixels(pixova_fuzz::kFuzzMaxFramePixels);
  const std::uint8_t control = data[size - 1];
  Pixova::IInternalEventsHostImpl events;
  Pixova::MemoryReader reader(data, size - 1);
  Pixova::JpegFrameDecoder decoder(events);
  try {
    decoder.Attach(reader);
  } catch (const Pixova::Exception&) {
    return 0;
  }
  const std::uint32_t sides[] = {1u + (control & 0x0F) * 17u, 1u + (control >> 4) * 17u};
  for (const std::uint32_t side : sides) {
    try {
      std::shared_ptr<Pixova::BitmapData> thumbnail;
      decoder.DecodeFrameToThumbnail(side, 256 - side, thumbnail, 0);
    } catch (const Pixova::Exception&) {
    }
  }
  return 0;
}
