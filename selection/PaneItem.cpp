/*
 * Turns an item's angle and its preview's pixels by quarter turns, and works out how many preview
 * pixels stand for one layout pixel. It also tells an item's viewers when details arrive or when
 * it leaves its pane.
 */
#include "selection/PaneItem.h"

#include <algorithm>
#include <cstring>

#include "pixova/transforms/FlipAndRotateTransform.h"

namespace selection {
namespace {

std::int32_t NormalAngle(std::int32_t degrees) {
  // Wraps any sign into 0..359: -90 gives (-90 + 360) % 360 = 270.
  return ((degrees % 360) + 360) % 360;
}

}  // namespace

double PreviewPixelRatio(thumbnails::ImageSize pixels, std::int32_t box, double deviceRatio) {
  // A box below 1 gives ratio 1.
  if (box < 1) return 1;
  const double longer = std::max(pixels.width, pixels.height);
  // With box 100 and ratio 2, a 400-pixel side gives 4, clamped to 2; 150 gives 1.5; 50 gives 0.5,
  // raised to 1.
  return std::clamp(longer / box, 1.0, std::max(1.0, deviceRatio));
}

Preview RotatedPreview(const Preview& preview, std::int32_t degrees) {
  const std::int32_t quarterTurns = NormalAngle(degrees) / 90;
  if (quarterTurns == 0) return preview;
  const auto width = static_cast<std::uint32_t>(preview.size.width);
  const auto height = static_cast<std::uint32_t>(preview.size.height);
  Preview turned = preview;
  // A half turn keeps width and height; a quarter or three-quarter turn swaps them.
  turned.size = quarterTurns == 2 ? preview.size
                                  : thumbnails::ImageSize{preview.size.height, preview.size.width};
  const auto turnedWidth = static_cast<std::uint32_t>(turned.size.width);
  for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(turned.size.height); ++y) {
    for (std::uint32_t x = 0; x < turnedWidth; ++x) {
      std::uint32_t column = 0;
      std::uint32_t row = 0;
      // The library's orientation codes 1-3 are the quarter turns clockwise.
      Pixova::FlipAndRotateTransform::SourcePixel(quarterTurns, width, height, x, y, column, row);
      // Four bytes per pixel, rows laid out one after another. The target is indexed by the turned
      // width and the source by the original width.
      std::memcpy(&turned.pixels[(static_cast<std::size_t>(y) * turnedWidth + x) * 4],
                  &preview.pixels[(static_cast<std::size_t>(row) * width + column) * 4], 4);
    }
  }
  return turned;
}

void PaneItem::Rotate(std::int32_t degrees) {
  SetAngle(NormalAngle(GetAngle() + degrees));
  if (!preview_) return;
  // Turns by `degrees` alone, since the preview already carries the earlier angle. It makes a new
  // object because the shared preview is const.
  preview_ = std::make_shared<const Preview>(RotatedPreview(*preview_, degrees));
  TellViewersDetailsArrived();
}

void PaneItem::TellViewersDetailsArrived() {
  viewers_.ForEach([this](ItemViewer& viewer) { viewer.ItemDetailsArrived(*this); });
}

void PaneItem::TellViewersLeftPane() {
  // Viewers are taken out of the list first, then each is told once.
  for (ItemViewer* viewer : viewers_.TakeAll()) viewer->ItemLeftPane(*this);
}

}  // namespace selection
