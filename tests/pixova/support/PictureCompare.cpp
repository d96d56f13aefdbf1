/*
 * Decodes pictures to 24-bit RGB and compares or turns them for the tests. DecodeRgb wraps the
 * bytes in an in-memory stream, reads frame 0 through the metadata reader and passes it to ToRgb.
 * MeanDifference and SamePixels convert both sides to RGB first, so pictures of any pixel format
 * compare byte for byte. Turn hands the picture to the flip-and-rotate transform.
 */
#include "tests/pixova/support/PictureCompare.h"

#include <cstdlib>
#include <cstring>

#include "pixova/Common/BitmapData.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/transforms/FlipAndRotateTransform.h"
#include "platform/com/MemoryStream.h"
#include "tests/pixova/support/ImageFiles.h"

namespace pixova_test {

std::unique_ptr<Pixova::BitmapData> DecodeRgb(const std::string& path) {
  return DecodeRgb(ReadFileBytes(path));
}

std::unique_ptr<Pixova::BitmapData> DecodeRgb(const std::vector<std::uint8_t>& bytes) {
  // The same reader path serves both files and buffers, because the file overload only reads the
  // bytes and calls this one.
  const auto stream = com::MakeObject<com::MemoryStream>(bytes);
  const auto decoder = Pixova::MetaData::CreateRead(stream.Get());
  Pixova::MetaDataItem frame(Pixova::ItemFrame, 0);
  decoder->GetItem(frame);
  return ToRgb(*frame.Get<std::shared_ptr<Pixova::BitmapData>>());
}

std::unique_ptr<Pixova::BitmapData> ToRgb(const Pixova::BitmapData& picture) {
  // A picture that is already RGB is copied, so the caller always owns a fresh bitmap.
  if (picture.GetPixelFormat() == Pixova::Format24bppRgb) {
    return std::make_unique<Pixova::BitmapData>(picture);
  }
  Pixova::ColorSpaceManager converter;
  return converter.TransformBitmapData(picture, Pixova::Format24bppRgb);
}

double MeanDifference(const Pixova::BitmapData& a, const Pixova::BitmapData& b) {
  // 255 is the largest possible mean, so pictures of different sizes count as fully different and
  // land far above kJpegNoise.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return 255;
  const auto left = ToRgb(a);
  const auto right = ToRgb(b);
  // Each row is read through its own scanline pointer, so only the width * 3 pixel bytes count and
  // the row stride never matters.
  const std::size_t rowBytes = std::size_t{left->GetWidth()} * 3;
  std::uint64_t sum = 0;
  for (std::uint32_t y = 0; y < left->GetHeight(); ++y) {
    const std::uint8_t* p = left->GetScanlineRef(y);
    const std::uint8_t* q = right->GetScanlineRef(y);
    for (std::size_t i = 0; i < rowBytes; ++i) sum += std::abs(int{p[i]} - int{q[i]});
  }
  // For example, two 2 x 1 pictures give a count of 6, and a summed difference of 60 gives 10.0.
  // An empty picture gives 0 instead of a division by zero.
  const std::uint64_t count = rowBytes * left->GetHeight();
  return count == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(count);
}

bool SamePixels(const Pixova::BitmapData& a, const Pixova::BitmapData& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  const auto left = ToRgb(a);
  const auto right = ToRgb(b);
  const std::size_t rowBytes = std::size_t{left->GetWidth()} * 3;
  for (std::uint32_t y = 0; y < left->GetHeight(); ++y) {
    // The comparison is done row by row for the same reason as above: only pixel bytes are
    // compared.
    if (std::memcmp(left->GetScanlineRef(y), right->GetScanlineRef(y), rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

std::unique_ptr<Pixova::BitmapData> Turn(const Pixova::BitmapData& picture, std::int32_t code) {
  Pixova::FlipAndRotateTransform turn;
  turn.SetMode(code);
  return turn.ApplyTransform(&picture, nullptr);
}

}  // namespace pixova_test
