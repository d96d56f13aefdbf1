#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/Common/ColorMap.h"

namespace Pixova {

// Builds an optimal palette from the colours of a picture: an octree of colour prefixes
// whose deepest nodes are merged until no more than the wanted number of leaves remain.
class OctreeColorQuantizer final {
 public:
  explicit OctreeColorQuantizer(std::uint32_t maxColors);
  ~OctreeColorQuantizer();

  // Adds `count` Format32bppArgb pixels.
  void AddColors(const std::uint8_t* argb, std::uint32_t count);
  // The palette of at most maxColors entries (at least one).
  ColorMap GetPalette(bool withAlpha) const;

 private:
  struct Node {
    std::uint64_t red = 0, green = 0, blue = 0, alpha = 0, pixels = 0;
    bool leaf = false;
    std::array<std::unique_ptr<Node>, 8> children;
  };

  void AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha);
  void Reduce();
  static void Collect(const Node& node, std::vector<std::uint32_t>& colors);

  std::uint32_t max_colors_;
  std::uint32_t leaves_ = 0;
  Node root_;
  std::array<std::vector<Node*>, 8> reducible_;
};

}  // namespace Pixova
