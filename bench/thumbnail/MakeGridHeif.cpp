// Puts single-picture HEIC files (heif-enc's) together as the tiles of a grid HEIC, as phones
// store their photos, for the thumbnail benchmark: no packaged tool writes grids.
//
//   make_grid_heif OUT COLUMNS ROWS WIDTH HEIGHT TILE.heic...   (tiles row by row)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/pixova/codecs/GridHeif.h"

namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s OUT COLUMNS ROWS WIDTH HEIGHT TILE.heic...\n", argv[0]);
    return 2;
  }
  try {
    pixova_test::GridLayout layout;
    layout.columns = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    layout.rows = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    layout.width = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    layout.height = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10));
    std::vector<pixova_test::CodedPicture> tiles;
    for (int arg = 6; arg < argc; ++arg)
      tiles.push_back(pixova_test::ReadCodedPicture(ReadFile(argv[arg])));
    const std::vector<std::uint8_t> grid = pixova_test::WriteGridHeif(tiles, layout);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(grid.data()),
              static_cast<std::streamsize>(grid.size()));
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
