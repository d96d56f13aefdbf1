#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/colorconversion/IColorTransformLinkImpl.h"

namespace Pixova {

// Up to four links that together convert rows from one pixel format to another: unpack into
// the source's working format, change colour space, change depth, pack.
class ColorTransformChain final {
 public:
  // Builds the links for `source` -> `destination`. Without colour management, equal
  // formats get one copy link.
  ColorTransformChain(PixelFormat source, PixelFormat destination, bool colorManaged);

  // Hands the settings to every link (the source palette to the first, the destination
  // palette and dithering to the last) and allocates one row buffer per link.
  void Initialize(const LinkSettings& settings);

  std::size_t GetLinksCount() const { return links_.size(); }
  PixelFormat GetSourceFormat() const { return source_; }
  PixelFormat GetDestinationFormat() const { return destination_; }

  // Converts one row of the width given to Initialize.
  void Apply(const std::uint8_t* source, std::uint8_t* destination);

 private:
  void AddChainLink(PixelFormat source, PixelFormat destination);

  PixelFormat source_;
  PixelFormat destination_;
  std::vector<std::unique_ptr<IColorTransformLinkImpl>> links_;
  std::vector<std::vector<std::uint8_t>> buffers_;
};

}  // namespace Pixova
