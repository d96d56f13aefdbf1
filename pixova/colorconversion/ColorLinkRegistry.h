#pragma once

#include <memory>

#include "pixova/colorconversion/IColorTransformLinkImpl.h"

namespace Pixova {

// The fixed list of conversion steps. Built by InitializeLibrary, released by the last
// UninitializeLibrary; the search takes the registry's lock.
class ColorLinkRegistry final {
 public:
  static void Build();
  static void Release();

  // A new link for the first entry whose masks the two formats satisfy, or null.
  static std::unique_ptr<IColorTransformLinkImpl> CreateNewLink(PixelFormat source,
                                                                PixelFormat destination);
  // A link that copies rows of `format` unchanged.
  static std::unique_ptr<IColorTransformLinkImpl> CreateNewEqualLink(PixelFormat source,
                                                                     PixelFormat destination);
};

}  // namespace Pixova
