#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "platform/com/MemoryStream.h"
#include "tests/fuzz/FuzzDecode.h"

// A JPEG through the lossless transform: the last byte of the input picks a flip-and-rotate
// code, or a crop whose corner and size come from its bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pixova::LibraryScope library;
  if (size < 2) return 0;
  Pixova::SetMaxFramePixels(pixova_fuzz::kFuzzMaxFramePixels);
  const std::uint8_t control = data[size - 1];
  auto source = com::MakeObject<com::MemoryStream>();
  source->Write(data, size - 1, nullptr);
  auto result = com::MakeObject<com::MemoryStream>();
  try {
    Pixova::LosslessJpegTransform transform;
    transform.Open(source.Get());
    if (control & 0x80) {
      const std::int64_t corner = control & 0x07;
      const std::int64_t extent = 1 + ((control >> 3) & 0x0F) * 5;
      transform.SetMode(Pixova::LosslessJpegTransform::kModeCrop);
      transform.SetCropRectangle({corner, corner * 3, corner + extent, corner * 3 + extent});
    } else {
      transform.SetMode(Pixova::LosslessJpegTransform::kModeFlipRotate);
      transform.SetFlipRotate(control & 0x07);
    }
    transform.ApplyTransform(result.Get());
  } catch (const Pixova::Exception&) {
  }
  return 0;
}
