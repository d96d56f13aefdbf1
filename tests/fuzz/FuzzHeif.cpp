#include "pixova/metadata/heif/HeifFrameDecoder.h"
#include "tests/fuzz/FuzzDecode.h"

// HEIC and other HEIF files: the decoder takes whatever libheif reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return pixova_fuzz::FuzzDecode<Pixova::HeifFrameDecoder>(data, size, Pixova::FileFormatHeic);
}
