// A thumbnail decode with a chosen thumbnail interpolation mode, written as a binary PPM,
// so the quality benchmark can measure each mode of the library against the same
// reference (how the control's mode was chosen).
//
//   thumbnail_modes FILE WIDTH HEIGHT MODE OUT.ppm
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Exception.h"
#include "pixova/metadata/MetaData.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: thumbnail_modes FILE WIDTH HEIGHT MODE OUT.ppm\n", stderr);
    return 2;
  }
  Pixova::LibraryScope library;
  try {
    const auto decoder = Pixova::MetaData::CreateRead(argv[1]);
    Pixova::MetaDataItem request(Pixova::ItemThumbnail, 0);
    request.thumbnailWidth = static_cast<std::uint32_t>(std::atoi(argv[2]));
    request.thumbnailHeight = static_cast<std::uint32_t>(std::atoi(argv[3]));
    request.thumbnailInterpolationMode = std::atoi(argv[4]);
    decoder->GetItem(request);
    const auto picture = request.Get<std::shared_ptr<Pixova::BitmapData>>();
    std::FILE* out = std::fopen(argv[5], "wb");
    if (!out) return 1;
    std::fprintf(out, "P6\n%u %u\n255\n", picture->GetWidth(), picture->GetHeight());
    std::vector<std::uint8_t> rgb(std::size_t{picture->GetWidth()} * 3);
    for (std::uint32_t y = 0; y < picture->GetHeight(); ++y) {
      const std::uint8_t* bgra = picture->GetScanlineRef(y);
      for (std::uint32_t x = 0; x < picture->GetWidth(); ++x) {
        rgb[x * 3] = bgra[x * 4 + 2];
        rgb[x * 3 + 1] = bgra[x * 4 + 1];
        rgb[x * 3 + 2] = bgra[x * 4];
      }
      std::fwrite(rgb.data(), 1, rgb.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
  } catch (const Pixova::Exception&) {
    std::fputs("thumbnail_modes: the file cannot be decoded\n", stderr);
    return 1;
  }
}
