#pragma once

#include <cstdint>

namespace Pixova {

class ExifData;

// Cameras store a photograph as the sensor saw it and say in the Orientation tag how to turn
// it for viewing; these helpers read and rewrite that tag in flip-and-rotate codes
// (FlipAndRotateTransform).

constexpr std::uint16_t kTagOrientation = 274;

// The code that turns the stored picture upright. 0 without a usable Orientation (absent,
// not one SHORT, a value outside 1-8): such a picture is shown as stored.
std::int32_t UprightFlipRotateCode(const ExifData& exif);

// Makes the block describe the picture after `code` has turned it: Orientation 1 when the
// tag is there, the EXIF pixel dimensions swapped when the sides swap, and the embedded
// thumbnail turned the same way (dropped when it cannot be decoded, since it would show
// the picture turned wrongly).
void DescribeTurnedPicture(ExifData& exif, std::int32_t code);

}  // namespace Pixova
