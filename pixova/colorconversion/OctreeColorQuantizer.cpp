/*
 * Builds a palette of at most max_colors_ entries from the pixels given to AddColors. Each colour
 * walks an eight-level octree, one bit of red, green and blue per level, and its channel sums are
 * added to the leaf it reaches. Whenever the leaves outnumber max_colors_, the deepest remaining
 * branch is folded into its parent. GetPalette averages every leaf into one entry, so all pixels
 * must be added before the palette is read.
 */
#include "pixova/colorconversion/OctreeColorQuantizer.h"

#include <algorithm>

namespace Pixova {
namespace {

constexpr int kDepth = 8;

}  // namespace

OctreeColorQuantizer::OctreeColorQuantizer(std::uint32_t maxColors)
    : max_colors_(std::max<std::uint32_t>(maxColors, 1)) {}

OctreeColorQuantizer::~OctreeColorQuantizer() = default;

void OctreeColorQuantizer::AddColors(const std::uint8_t* argb, std::uint32_t count) {
  // Input bytes are blue, green, red, alpha for each pixel, hence the reordering.
  for (std::uint32_t i = 0; i < count; ++i, argb += 4) AddColor(argb[2], argb[1], argb[0], argb[3]);
}

void OctreeColorQuantizer::AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                    std::uint8_t alpha) {
  Node* node = &root_;
  // The walk stops early at a leaf made by Reduce, so later colours with that prefix add to its
  // sums.
  for (int level = 0; level < kDepth && !node->leaf; ++level) {
    const int shift = 7 - level;
    // The child index takes bit 7-level of each channel: red 200, green 100, blue 50 give child 4
    // at level 0 and child 6 at level 1.
    const int child =
        (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
    if (!node->children[child]) {
      node->children[child] = std::make_unique<Node>();
      if (level + 1 == kDepth) {
        node->children[child]->leaf = true;
        ++leaves_;
      } else {
        // Inner nodes are listed by depth so Reduce can find the deepest ones; level-eight nodes
        // become leaves instead, and the root is never listed.
        reducible_[level + 1].push_back(node->children[child].get());
      }
    }
    node = node->children[child].get();
  }
  node->red += red;
  node->green += green;
  node->blue += blue;
  node->alpha += alpha;
  ++node->pixels;
  while (leaves_ > max_colors_) Reduce();
}

void OctreeColorQuantizer::Reduce() {
  int level = kDepth - 1;
  while (level > 0 && reducible_[level].empty()) --level;
  Node* node = nullptr;
  if (level == 0) {
    node = &root_;
  } else {
    node = reducible_[level].back();
    reducible_[level].pop_back();
  }
  std::uint32_t merged = 0;
  for (auto& child : node->children) {
    if (!child) continue;
    node->red += child->red;
    node->green += child->green;
    node->blue += child->blue;
    node->alpha += child->alpha;
    node->pixels += child->pixels;
    ++merged;
    child.reset();
  }
  node->leaf = true;
  leaves_ = leaves_ + 1 - merged;
  // Level 0 means only the root is left to fold, leaving a single leaf.
  if (node == &root_) leaves_ = 1;
}

void OctreeColorQuantizer::Collect(const Node& node, std::vector<std::uint32_t>& colors) {
  if (node.leaf) {
    if (node.pixels == 0) return;
    const auto average = [&](std::uint64_t sum) {
      // Rounds to the nearest value: a sum of 5 over 2 pixels gives 3.
      return static_cast<std::uint32_t>((sum + node.pixels / 2) / node.pixels);
    };
    colors.push_back((average(node.alpha) << 24) | (average(node.red) << 16) |
                     (average(node.green) << 8) | average(node.blue));
    return;
  }
  for (const auto& child : node.children) {
    if (child) Collect(*child, colors);
  }
}

ColorMap OctreeColorQuantizer::GetPalette(bool withAlpha) const {
  std::vector<std::uint32_t> colors;
  Collect(root_, colors);
  // With no pixels added, the palette is one opaque black entry.
  if (colors.empty()) colors.push_back(0xFF000000);
  ColorMap map(static_cast<std::uint32_t>(colors.size()),
               withAlpha ? Format32bppArgb : Format24bppRgb);
  for (std::uint32_t i = 0; i < colors.size(); ++i) map.SetEntryArgb(i, colors[i]);
  return map;
}

}  // namespace Pixova
