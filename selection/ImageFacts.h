#pragma once

#include <cstdint>

namespace upload {
class FileRecord;
}

namespace selection {

// The original pixel size of an item's image; 0 when the file is not an image or its size
// has not been read.
struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Where the dimension limits read an item's image size from. The thumbnailer fills the item's
// facts; until it has read them the size stays 0 and the dimension limits do not apply.
class IImageFacts {
 public:
  virtual ImageSize GetOriginalImageSize(upload::FileRecord& file) = 0;

 protected:
  ~IImageFacts() = default;
};

// The facts the file record caches.
class RecordImageFacts final : public IImageFacts {
 public:
  ImageSize GetOriginalImageSize(upload::FileRecord& file) override;
};

}  // namespace selection
