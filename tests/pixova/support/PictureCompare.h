#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pixova {
class BitmapData;
}

namespace pixova_test {

// A mean channel difference two thumbnails of one photo stay under when made from
// differently stored copies of it (JPEG noise and a shifted reduction grid); a mirrored or
// turned picture is far above it.
constexpr double kJpegNoise = 10.0;

// The first frame of an image file or of its bytes, as Format24bppRgb.
std::unique_ptr<Pixova::BitmapData> DecodeRgb(const std::string& path);
std::unique_ptr<Pixova::BitmapData> DecodeRgb(const std::vector<std::uint8_t>& bytes);
// The picture in Format24bppRgb.
std::unique_ptr<Pixova::BitmapData> ToRgb(const Pixova::BitmapData& picture);

// The mean absolute difference of the channel values (0-255) of two pictures; 255 when their
// sizes differ.
double MeanDifference(const Pixova::BitmapData& a, const Pixova::BitmapData& b);
// Whether the pictures have the same size and the same channel values.
bool SamePixels(const Pixova::BitmapData& a, const Pixova::BitmapData& b);

// The picture turned by a flip-and-rotate code (0-7).
std::unique_ptr<Pixova::BitmapData> Turn(const Pixova::BitmapData& picture, std::int32_t code);

}  // namespace pixova_test
