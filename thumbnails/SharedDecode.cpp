/*
 * Plans one reduced decode of a file, which several thumbnails are then cut down from. Plan opens
 * the item and reads its size, format, EXIF block and orientation. It works out the target each
 * request would decode to, and keeps a plan only when two or more requests need a decode. The
 * decode box takes the largest width and, separately, the largest height. Picture decodes lazily
 * on its first call by opening the item again, and Covers tells a caller whether its target fits
 * within that box.
 */
#include "thumbnails/SharedDecode.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/ExifOrientation.h"
#include "thumbnails/ThumbnailImaging.h"
#include "thumbnails/Thumbnailer.h"

namespace thumbnails {

namespace {

// The size of the embedded thumbnail, or 0 x 0 without one.
ImageSize EmbeddedThumbnailSize(const Pixova::ExifDataStorage* exif) {
  // Stays 0 x 0 when there is no EXIF block or thumbnail, or when decoding the thumbnail raises a
  // library failure other than an abort.
  ImageSize size;
  CatchLibraryFailure([&] {
    const Pixova::ExifThumbnail* embedded = exif ? exif->Data().GetThumbnail() : nullptr;
    if (!embedded || embedded->data.empty()) return;
    const auto picture = DecodeImageBytes(embedded->data);
    size = {static_cast<std::int32_t>(picture->GetWidth()),
            static_cast<std::int32_t>(picture->GetHeight())};
  });
  return size;
}

}  // namespace

SharedDecode::SharedDecode(shell::Pidl item, ImageSize original, ImageSize box)
    : item_(std::move(item)), original_(original), box_(box) {}

SharedDecode::~SharedDecode() = default;

std::unique_ptr<SharedDecode> SharedDecode::Plan(const shell::Pidl& item,
                                                 std::span<const ThumbnailRequest> requests,
                                                 std::int32_t angle) {
  std::unique_ptr<SharedDecode> plan;
  CatchLibraryFailure([&] {
    com::ComPtr<com::IStream> stream;
    // A stream that cannot be opened leaves the plan null instead of raising. CreateDecoder
    // raising for an unreadable format ends up the same way.
    if (com::Failed(Thumbnailer::OpenItemStream(item, &stream)) || !stream) return;
    const std::unique_ptr<Pixova::MetaData> decoder = CreateDecoder(stream.Get());
    const ImageSize original = ReadOriginalSize(*decoder);
    const std::int32_t format = ReadFileFormat(*decoder);
    // A missing size reads as 0 x 0, and such a file gets no plan.
    if (original.width < 1 || original.height < 1) return;
    const std::unique_ptr<Pixova::ExifDataStorage> exif = ReadExif(*decoder);
    const ImageSize embedded = EmbeddedThumbnailSize(exif.get());
    const std::int32_t upright = UprightCode(*decoder, exif.get());
    const std::int32_t turn = ViewCode(upright, angle);

    std::vector<ImageSize> targets;
    for (const ThumbnailRequest& request : requests) {
      std::int32_t mode = request.fitMode;
      // Off and Icon requests never decode the picture.
      if (mode == FitModeOff || mode == FitModeIcon) continue;
      if (mode == FitModeActualSize) {
        // A JPEG is turned losslessly, without decoding.
        if (format != Pixova::FileFormatJpeg) targets.push_back(original);
        continue;
      }
      ImageSize box = request.box;
      // The box is turned into the stored orientation because the decode is of the stored picture.
      ToStoredOrientation(turn, box, mode);
      // The same choice the thumbnailer makes for an upload thumbnail.
      if (embedded.width > 0 && ExifThumbnailHasShapeOf(embedded, original, upright)) {
        const ImageSize fromEmbedded = Thumbnailer::ComputeTargetSize(box, embedded, mode, true);
        // If the embedded thumbnail holds the whole target, the upload path resizes it and needs
        // no decode, so the request is left out.
        if (fromEmbedded.width <= embedded.width && fromEmbedded.height <= embedded.height) {
          continue;
        }
      }
      targets.push_back(Thumbnailer::ComputeTargetSize(box, original, mode, false));
    }
    // A single decoding request gains nothing from sharing.
    if (targets.size() < 2) return;
    ImageSize largest;
    for (const ImageSize& target : targets) {
      // Width and height are taken separately. Targets of 200x100 and 100x300 give a box of
      // 200x300, which covers both.
      largest.width = std::max(largest.width, target.width);
      largest.height = std::max(largest.height, target.height);
    }
    plan = std::make_unique<SharedDecode>(item, original, largest);
  });
  return plan;
}

bool SharedDecode::Covers(ImageSize target) const {
  return target.width <= box_.width && target.height <= box_.height;
}

const Pixova::BitmapData& SharedDecode::Picture(Pixova::IProgressHost* host) {
  // The picture is kept only once decoding succeeds. A raise leaves it null, so the next call
  // tries again.
  if (!picture_) {
    com::ComPtr<com::IStream> stream;
    if (com::Failed(Thumbnailer::OpenItemStream(item_, &stream)) || !stream) {
      Pixova::Raise(
          Pixova::UnexpectedException(u"Error retrieving object's stream data reference."));
    }
    const std::unique_ptr<Pixova::MetaData> decoder = CreateDecoder(stream.Get());
    // Progress and abort go to the host of whichever call decodes first.
    decoder->SetEvents(host);
    // When the box equals the original size, DecodeThumbnail uses the copy mode, so the full-size
    // picture passes through unreduced.
    picture_ = DecodeThumbnail(*decoder, original_, box_);
  }
  return *picture_;
}

}  // namespace thumbnails
