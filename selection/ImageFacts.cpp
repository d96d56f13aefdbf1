#include "selection/ImageFacts.h"

#include "upload/ItemHolder.h"

namespace selection {

ImageSize ItemHolderImageFacts::GetOriginalImageSize(upload::ItemHolder& item) {
  return {item.GetOriginalImageWidth(), item.GetOriginalImageHeight()};
}

}  // namespace selection
