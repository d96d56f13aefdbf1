/*
 * Feeds each input to the JPEG frame decoder through the shared decode harness.
 */
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "tests/fuzz/FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return pixova_fuzz::FuzzDecode<Pixova::JpegFrameDecoder>(data, size);
}
