#include "pixova/metadata/webp/WebpMetaData.h"

#include <array>
#include <cstring>

#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

bool WebpMetaData::Recognize(com::IStream* stream) {
  // "RIFF", the RIFF size, "WEBP", then the first chunk's name.
  std::array<std::uint8_t, 16> head{};
  if (PeekBytes(stream, head.data(), head.size()) != head.size()) return false;
  const auto at = [&](std::size_t offset, const char* text) {
    return std::memcmp(head.data() + offset, text, 4) == 0;
  };
  return at(0, "RIFF") && at(8, "WEBP") && (at(12, "VP8 ") || at(12, "VP8L") || at(12, "VP8X"));
}

}  // namespace Pixova
