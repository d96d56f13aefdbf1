/*
 * Maps a file name's extension to a format through the codec table, names a format, and finds a
 * stream's format by running each codec's recognize test. RecognizeMediaFormat runs the test of
 * the codec that the stream's stated name suggests first, so a match there wins. It then tries the
 * other codecs in table order, skipping the one already tried.
 */
#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/CodecRegistry.h"
#include "pixova/metadata/FileFormat.h"

namespace Pixova {

FileFormat FileFormatFromExtension(std::u16string_view name) {
  const auto dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return FileFormatUnknown;
  const std::u16string_view extension = name.substr(dot + 1);
  for (const CodecEntry& codec : Codecs()) {
    std::u16string_view list = codec.extensions;
    while (!list.empty()) {
      // Extensions in a list are separated by single spaces and compared case-sensitively; for the
      // last one, find returns npos, which min clamps to the list's size, so "a b" yields "a" and
      // then "b".
      const auto space = std::min(list.find(u' '), list.size());
      if (list.substr(0, space) == extension) return codec.format;
      list.remove_prefix(std::min(space + 1, list.size()));
    }
  }
  return FileFormatUnknown;
}

std::string_view FileFormatName(FileFormat format) {
  const CodecEntry* codec = FindCodec(format);
  return codec ? codec->name : "Unknown";
}

FileFormat RecognizeMediaFormat(com::IStream* stream) {
  if (!stream) Raise(ArgumentNullPointerException(u"piStream"));
  // The format the name suggests is tried first, then every format in the table's order.
  const CodecEntry* suggested = nullptr;
  com::StreamStat stat;
  // A failed Stat or an empty name only skips the shortcut, so every codec is still tried.
  if (com::Succeeded(stream->Stat(&stat, com::STATFLAG_DEFAULT)) && !stat.name.empty()) {
    suggested = FindCodec(FileFormatFromExtension(stat.name));
    if (suggested && suggested->recognize(stream)) return suggested->format;
  }
  for (const CodecEntry& codec : Codecs()) {
    if (&codec != suggested && codec.recognize(stream)) return codec.format;
  }
  return FileFormatUnknown;
}

}  // namespace Pixova
