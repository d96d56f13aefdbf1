#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Pixova {

// A primary picture stored as a grid of coded tiles (phones store their photos as tiles of
// 512 x 512): the tiles are put side by side in rows from the top left, the canvas cut off
// whatever passes its right and bottom edges, and the canvas is then turned and mirrored as
// the grid item's properties say, in the order they are listed.
struct HeifGrid {
  // A turn or a mirror of the canvas.
  struct Transformation {
    enum class Kind { kTurn, kMirror } kind;
    // kTurn: quarter turns counter-clockwise (0-3). kMirror: 1 swaps left and right, 0 top and
    // bottom.
    std::uint32_t value;
  };

  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  // The tiles' item IDs, row by row.
  std::vector<std::uint32_t> tiles;
  std::vector<Transformation> transformations;
  // Where in the file the lowest byte of the flags of each hidden tile's item entry is: its
  // lowest bit marks the item hidden.
  std::vector<std::size_t> hidden_flags;
};

// The grid of the file's primary picture, read from the file's `meta` box; nothing when the
// primary picture is no grid, or is one that only the library's own assembly takes on (a
// crop, a property not known here, tiles coded otherwise than as HEVC or AV1 pictures, boxes
// that do not parse).
std::optional<HeifGrid> ReadPrimaryGrid(std::span<const std::uint8_t> file);

}  // namespace Pixova
