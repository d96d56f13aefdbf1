#include "pixova/metadata/wbmp/WbmpMetaData.h"

#include "pixova/metadata/stream/Signature.h"

namespace Pixova {

// A WBMP has no signature: a type-0 header whose dimensions account for the whole size.
bool WbmpMetaData::Recognize(com::IStream* stream) {
  std::uint8_t header[2 + 10 + 10];
  const std::size_t got = PeekBytes(stream, header, sizeof header);
  if (got < 2) return false;
  std::size_t used = 2;
  const auto readNumber = [&]() -> std::int64_t {
    std::int64_t value = 0;
    for (int i = 0; i < 10; ++i) {
      if (used >= got) return -1;
      const std::uint8_t byte = header[used++];
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return value;
    }
    return -1;
  };
  const std::int64_t width = readNumber();
  const std::int64_t height = readNumber();
  if ((header[0] != 0 || header[1] != 0) && width <= 0 && height <= 0) return false;
  if (width < 0 || height < 0) return false;
  com::StreamStat stat;
  if (!com::Succeeded(stream->Stat(&stat, com::STATFLAG_NONAME))) return false;
  std::uint64_t position = 0;
  stream->Seek(0, com::SeekOrigin::Current, &position);
  const std::uint64_t size = stat.size >= position ? stat.size - position : 0;
  // Guard the product against overflow: 2^60 pixels never fit a real file.
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  if (w > (1ull << 40) || h > (1ull << 20)) return false;
  return used + h * ((w + 7) / 8) == size;
}

}  // namespace Pixova
