/*
 * Reads the primary directory's Orientation value as a flip-and-rotate code. After a picture has
 * been turned, it rewrites the block to match: Orientation is reset to 1, the EXIF pixel
 * dimensions are swapped when width and height trade places, and the thumbnail is decoded, turned
 * and re-encoded. DescribeTurnedPicture takes the code that was applied, such as the one
 * UprightFlipRotateCode returned.
 */
#include "pixova/metadata/exif/ExifOrientation.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "pixova/Common/BitmapData.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/metadata/exif/ExifData.h"
#include "pixova/transforms/FlipAndRotateTransform.h"

namespace Pixova {
namespace {

// EXIF-directory tags holding the picture's width and height.
constexpr std::uint16_t kTagPixelXDimension = 40962;
constexpr std::uint16_t kTagPixelYDimension = 40963;

// Flip-and-rotate codes by Orientation value 1-8: the stored rows are mirrored (2), upside
// down (3), mirrored top-bottom (4), transposed (5), a quarter turn counter-clockwise (6,
// turned back clockwise), transversed (7), a quarter turn clockwise (8).
constexpr std::int32_t kUprightCodes[] = {0, 4, 2, 6, 5, 1, 7, 3};

// A decoding failure is cleared from the exception manager and treated like an empty thumbnail,
// which is dropped rather than kept unturned.
void TurnThumbnail(ExifData& exif, std::int32_t code) {
  std::shared_ptr<BitmapData> thumbnail;
  try {
    thumbnail = exif.DecodeThumbnail();
  } catch (const Exception&) {
    ExceptionManager::ClearException(CurrentThreadId());
  }
  if (!thumbnail || thumbnail->IsEmpty()) {
    exif.RemoveThumbnail();
    return;
  }
  FlipAndRotateTransform turn;
  turn.SetMode(code);
  // SetThumbnailBitmap re-encodes the turned bitmap as JPEG and replaces the old data.
  exif.SetThumbnailBitmap(*turn.ApplyTransform(thumbnail.get(), nullptr));
}

}  // namespace

std::int32_t UprightFlipRotateCode(const ExifData& exif) {
  const ExifEntry* entry = exif.FindEntry(ExifIfd::Primary, kTagOrientation);
  if (!entry || entry->type != ExifDataType::Short || entry->count != 1) return 0;
  const std::uint32_t value = entry->UnsignedAt(0);
  // Example: value 6 selects kUprightCodes[5], code 1; values 0 and 9 give 0.
  if (value < 1 || value > std::size(kUprightCodes)) return 0;
  return kUprightCodes[value - 1];
}

void DescribeTurnedPicture(ExifData& exif, std::int32_t code) {
  if (exif.FindEntry(ExifIfd::Primary, kTagOrientation)) {
    // Orientation is rewritten only when present; the value 1 is stored as a two-byte SHORT in
    // host byte order.
    ExifEntry upright{ExifDataType::Short, 1, {}};
    const std::uint16_t normal = 1;
    upright.data.resize(sizeof normal);
    std::memcpy(upright.data.data(), &normal, sizeof normal);
    exif.SetEntry(ExifIfd::Primary, kTagOrientation, std::move(upright));
  }
  if (code == 0) return;
  if (FlipAndRotateTransform::SwapsSides(code)) {
    const ExifEntry* x = exif.FindEntry(ExifIfd::Exif, kTagPixelXDimension);
    const ExifEntry* y = exif.FindEntry(ExifIfd::Exif, kTagPixelYDimension);
    // Copies are taken before removal because these pointers refer into the table that RemoveEntry
    // changes.
    std::optional<ExifEntry> width = x ? std::optional(*x) : std::nullopt;
    std::optional<ExifEntry> height = y ? std::optional(*y) : std::nullopt;
    exif.RemoveEntry(ExifIfd::Exif, kTagPixelXDimension);
    exif.RemoveEntry(ExifIfd::Exif, kTagPixelYDimension);
    // The old height goes under X and the old width under Y; when only one tag existed, it moves
    // to the other tag.
    if (height) exif.SetEntry(ExifIfd::Exif, kTagPixelXDimension, std::move(*height));
    if (width) exif.SetEntry(ExifIfd::Exif, kTagPixelYDimension, std::move(*width));
  }
  if (exif.GetThumbnail()) TurnThumbnail(exif, code);
}

}  // namespace Pixova
