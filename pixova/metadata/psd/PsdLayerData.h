#pragma once

#include <cstdint>
#include <string>

namespace Pixova {

// What a Photoshop layer record says about one layer (item 37): where it sits on the
// canvas, how it is shown and what it is called. Its pixels are the frame of the same
// index. Text and style data of type layers are not read.
struct PsdLayerData {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
  std::uint32_t channelCount = 0;
  bool hasTransparency = false;
  std::uint8_t opacity = 255;
  bool visible = true;
  // The four-character blend mode key, such as "norm".
  std::string blendMode;
  // The Unicode name when the file has one, else the stored name.
  std::u16string name;
  bool isTextLayer = false;
};

}  // namespace Pixova
