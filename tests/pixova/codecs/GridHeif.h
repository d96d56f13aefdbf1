#pragma once

#include <cstdint>
#include <vector>

namespace pixova_test {

// A coded picture taken out of a single-picture HEIF file (heif-enc's): the boxes of its
// properties (decoder configuration, size, colour...) and its coded data.
struct CodedPicture {
  struct Property {
    std::vector<std::uint8_t> box;
    bool essential = false;
  };
  std::vector<Property> properties;
  std::vector<std::uint8_t> data;
};

// The primary picture of a HEIF file whose boxes follow the common layout (`meta` with
// `pitm`, `iprp`, `iloc` of file offsets). Throws std::runtime_error on anything else.
CodedPicture ReadCodedPicture(const std::vector<std::uint8_t>& file);

// How the tiles are put together: `columns` x `rows` tiles of one size side by side, row by
// row from the top left, on a canvas of `width` x `height` that cuts off what passes its
// right and bottom edges; then turned counter-clockwise by `quarterTurns` quarters
// (an `irot` property) and, when `mirrorAxis` is 0 or 1, mirrored (an `imir` property: 1
// swaps left and right, 0 top and bottom), in that order.
struct GridLayout {
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t quarterTurns = 0;
  int mirrorAxis = -1;
  // The size the grid's `ispe` property states, which must be the canvas's; 0 states the
  // canvas's (a damaged file may state another).
  std::uint32_t statedWidth = 0;
  std::uint32_t statedHeight = 0;
};

// A HEIC file whose primary picture is a `grid` item of the tiles (hidden `hvc1` items, each
// with its own properties), its descriptor in `idat` and the tiles' data in `mdat`.
std::vector<std::uint8_t> WriteGridHeif(const std::vector<CodedPicture>& tiles,
                                        const GridLayout& layout);

}  // namespace pixova_test
