#include "pixova/metadata/CodecRegistry.h"

#include <algorithm>

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/bmp/BitmapMetaData.h"
#include "pixova/metadata/gif/GifMetaData.h"
#include "pixova/metadata/jpeg/JpegMetaData.h"
#include "pixova/metadata/pcx/PcxMetaData.h"
#include "pixova/metadata/png/PngMetaData.h"
#include "pixova/metadata/psd/PsdMetaData.h"
#include "pixova/metadata/tiff/TiffMetaData.h"
#include "pixova/metadata/wbmp/WbmpMetaData.h"

namespace Pixova {
namespace {

template <class T>
std::unique_ptr<MetaData> Make() {
  return std::make_unique<T>();
}

struct CodecEntry {
  FileFormat format;
  std::unique_ptr<MetaData> (*create)();
};

// Add a line here for each new codec.
constexpr CodecEntry kCodecs[] = {
    {FileFormatJpeg, &Make<JpegMetaData>}, {FileFormatBmp, &Make<BitmapMetaData>},
    {FileFormatPng, &Make<PngMetaData>},   {FileFormatTiff, &Make<TiffMetaData>},
    {FileFormatPcx, &Make<PcxMetaData>},   {FileFormatWbmp, &Make<WbmpMetaData>},
    {FileFormatGif, &Make<GifMetaData>},   {FileFormatPsd, &Make<PsdMetaData>},
};

}  // namespace

std::unique_ptr<MetaData> CreateMetaDataForFormat(FileFormat format) {
  const auto* it =
      std::find_if(std::begin(kCodecs), std::end(kCodecs),
                   [format](const CodecEntry& entry) { return entry.format == format; });
  return it == std::end(kCodecs) ? nullptr : it->create();
}

}  // namespace Pixova
