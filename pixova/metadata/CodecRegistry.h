#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "pixova/metadata/FileFormat.h"
#include "platform/com/Stream.h"

namespace Pixova {

class MetaData;

// What the library knows of one file format. The codec's folder supplies the recognition and
// the MetaData class; the table in CodecRegistry.cpp has one line per format.
struct CodecEntry {
  FileFormat format;
  std::string_view name;           // as `pixova info` prints it: "JPEG", "BMP", ...
  std::u16string_view extensions;  // the file name extensions, separated by spaces
  // Whether the data at the stream's position is of this format; the position is kept.
  bool (*recognize)(com::IStream* stream);
  // A MetaData object for the format; null where the library recognises but does not read it.
  std::unique_ptr<MetaData> (*create)();
};

// Every format, in the order recognition tries them.
std::span<const CodecEntry> Codecs();
// The format's entry, or null for FileFormatUnknown and numbers the table does not hold.
const CodecEntry* FindCodec(FileFormat format);

// The MetaData object for a format, or null when the library has no codec for it.
std::unique_ptr<MetaData> CreateMetaDataForFormat(FileFormat format);

}  // namespace Pixova
