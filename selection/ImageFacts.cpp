/*
 * Reads the width and height that the file record holds for its original image.
 */
#include "selection/ImageFacts.h"

#include "upload/FileRecord.h"

namespace selection {

ImageSize RecordImageFacts::GetOriginalImageSize(upload::FileRecord& file) {
  return {file.GetOriginalImageWidth(), file.GetOriginalImageHeight()};
}

}  // namespace selection
