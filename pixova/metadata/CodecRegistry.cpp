/*
 * Holds the static table of file formats and looks entries up by format. Each entry pairs a format
 * with its name, extensions, a recognizer and a factory. The table order is the order in which
 * recognition tries formats. Formats that are recognised but not read have no factory, so
 * CreateMetaDataForFormat returns null for them.
 */
#include "pixova/metadata/CodecRegistry.h"

#include <algorithm>

#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/avif/AvifMetaData.h"
#include "pixova/metadata/bmp/BitmapMetaData.h"
#include "pixova/metadata/gif/GifMetaData.h"
#include "pixova/metadata/heif/HeifMetaData.h"
#include "pixova/metadata/jpeg/JpegMetaData.h"
#include "pixova/metadata/pcx/PcxMetaData.h"
#include "pixova/metadata/png/PngMetaData.h"
#include "pixova/metadata/psd/PsdMetaData.h"
#include "pixova/metadata/stream/Signature.h"
#include "pixova/metadata/tiff/TiffMetaData.h"
#include "pixova/metadata/wbmp/WbmpMetaData.h"
#include "pixova/metadata/webp/WebpMetaData.h"

namespace Pixova {
namespace {

// Factory for a MetaData class with a default constructor; its address fills the create field.
template <class T>
std::unique_ptr<MetaData> Make() {
  return std::make_unique<T>();
}

// For classes that serve several formats.
template <class T, FileFormat format>
std::unique_ptr<MetaData> MakeFor() {
  return std::make_unique<T>(format);
}

// Formats the library names but does not read: recognised by their signatures alone.
bool IsJpeg2000(com::IStream* stream) {
  // Compares the stream's first twelve bytes with a fixed signature.
  return StartsWithSignature(stream,
                             {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A});
}

// Any RIFF file but a WebP picture, whatever its name says.
bool IsAvi(com::IStream* stream) {
  // Excluding WebP keeps a WebP file from being reported as AVI, whatever the table order.
  return StartsWithSignature(stream, {'R', 'I', 'F', 'F'}) && !WebpMetaData::Recognize(stream);
}

// One line per format; adding a codec adds its line here and its folder.
constexpr CodecEntry kCodecs[] = {
    {FileFormatJpeg, "JPEG", u"jpg jpeg jpe", &JpegMetaData::Recognize, &Make<JpegMetaData>},
    {FileFormatBmp, "BMP", u"bmp dib", &BitmapMetaData::Recognize, &Make<BitmapMetaData>},
    {FileFormatPng, "PNG", u"png", &PngMetaData::Recognize, &Make<PngMetaData>},
    {FileFormatTiff, "TIFF", u"tiff tif", &TiffMetaData::Recognize, &Make<TiffMetaData>},
    {FileFormatPcx, "PCX", u"pcx", &PcxMetaData::Recognize, &Make<PcxMetaData>},
    {FileFormatWbmp, "WBMP", u"wbmp", &WbmpMetaData::Recognize, &Make<WbmpMetaData>},
    {FileFormatGif, "GIF", u"gif", &GifMetaData::Recognize, &Make<GifMetaData>},
    {FileFormatPsd, "PSD", u"psd", &PsdMetaData::Recognize, &Make<PsdMetaData>},
    {FileFormatHeic, "HEIC", u"heic heics", &HeifMetaData::RecognizeHeic,
     &MakeFor<HeifMetaData, FileFormatHeic>},
    {FileFormatHeif, "HEIF", u"heif heifs hif", &HeifMetaData::RecognizeHeif,
     &MakeFor<HeifMetaData, FileFormatHeif>},
    {FileFormatAvif, "AVIF", u"avif avifs", &AvifMetaData::Recognize, &Make<AvifMetaData>},
    {FileFormatJpeg2000, "JPEG2000", u"jp2", &IsJpeg2000, nullptr},
    {FileFormatWebp, "WebP", u"webp", &WebpMetaData::Recognize, &Make<WebpMetaData>},
    {FileFormatAvi, "AVI", u"avi", &IsAvi, nullptr},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const CodecEntry> Codecs() {
  return kCodecs;
}

const CodecEntry* FindCodec(FileFormat format) {
  // A linear search: the first entry with the format wins, and FileFormatUnknown matches none.
  const auto* it =
      std::find_if(std::begin(kCodecs), std::end(kCodecs),
                   [format](const CodecEntry& entry) { return entry.format == format; });
  return it == std::end(kCodecs) ? nullptr : it;
}

std::unique_ptr<MetaData> CreateMetaDataForFormat(FileFormat format) {
  const CodecEntry* codec = FindCodec(format);
  // Returns null both for formats missing from the table and for JPEG 2000 and AVI, whose entries
  // have no factory.
  return codec && codec->create ? codec->create() : nullptr;
}

}  // namespace Pixova
