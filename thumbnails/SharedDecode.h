#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/shell/Pidl.h"
#include "thumbnails/ImageSize.h"
#include "thumbnails/ThumbnailRequest.h"

namespace Pixova {
class BitmapData;
class IProgressHost;
}  // namespace Pixova

namespace thumbnails {

// One reduced decode of a file, at the scale the largest of its thumbnails needs, that each
// thumbnail is then resized from. Thumbnails served by the embedded EXIF thumbnail, icons
// and lossless ActualSize JPEGs do not count.
class SharedDecode final {
 public:
  // Null when fewer than two thumbnails need a decode, or the file is not a readable image.
  // Of each request only the fit mode and the box count.
  static std::unique_ptr<SharedDecode> Plan(const shell::Pidl& item,
                                            std::span<const ThumbnailRequest> requests,
                                            std::int32_t angle);

  // Whether the decode is at least `target` (in the stored picture's orientation).
  bool Covers(ImageSize target) const;
  ImageSize GetDecodeBox() const { return box_; }
  // The decoded picture (Format32bppArgb), decoded on the first call.
  const Pixova::BitmapData& Picture(Pixova::IProgressHost* host);
  bool IsDecoded() const { return picture_ != nullptr; }

  SharedDecode(shell::Pidl item, ImageSize original, ImageSize box);
  ~SharedDecode();

 private:
  shell::Pidl item_;
  ImageSize original_;
  ImageSize box_;
  std::shared_ptr<Pixova::BitmapData> picture_;
};

}  // namespace thumbnails
