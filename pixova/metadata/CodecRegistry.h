#pragma once

#include <memory>

#include "pixova/metadata/FileFormat.h"

namespace Pixova {

class MetaData;

// The one place that knows which formats have a codec: the MetaData object for a format,
// or null when the library has none.
std::unique_ptr<MetaData> CreateMetaDataForFormat(FileFormat format);

}  // namespace Pixova
