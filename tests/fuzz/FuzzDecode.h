#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Exception.h"
#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "pixova/metadata/stream/StreamReader.h"

namespace pixova_fuzz {

// Frames above this many pixels are refused, so that a run stays within the fuzzer's
// memory limit; the limit itself is what is being exercised there.
inline constexpr unsigned long long kFuzzMaxFramePixels = 1ull << 22;
// Frames decoded per input: enough to reach the per-frame code of multi-frame formats.
inline constexpr std::uint32_t kFuzzFrames = 3;

// Runs one input through a decoder the way the library uses it: attach, read its EXIF and
// IPTC data, decode each of the first frames in full, once into a thumbnail, and the preview
// picture the file keeps. Library exceptions are the expected outcome of bad input; anything
// else escapes and is a finding. `arguments` follow the events host to the decoder.
template <class Decoder, class... Arguments>
int FuzzDecode(const std::uint8_t* data, std::size_t size, Arguments... arguments) {
  static Pixova::LibraryScope library;
  Pixova::SetMaxFramePixels(kFuzzMaxFramePixels);
  // LZW data (GIF, TIFF) is decoded only while the switch is on.
  Pixova::SetLzwEnabled(true);
  Pixova::IInternalEventsHostImpl events;
  Pixova::MemoryReader reader(data, size);
  Decoder decoder(events, arguments...);
  try {
    decoder.Attach(reader);
  } catch (const Pixova::Exception&) {
    return 0;
  }
  try {
    Pixova::ExifDataStorage exif;
    decoder.GetExifData(&exif);
    Pixova::IptcDataStorage iptc;
    decoder.GetIptcData(&iptc);
  } catch (const Pixova::Exception&) {
  }
  const std::uint32_t frames = std::min(decoder.GetFrameCount(), kFuzzFrames);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    try {
      std::shared_ptr<Pixova::BitmapData> bitmap;
      decoder.DecodeFrame(bitmap, frame);
    } catch (const Pixova::Exception&) {
    }
  }
  try {
    std::shared_ptr<Pixova::BitmapData> thumbnail;
    decoder.DecodeFrameToThumbnail(16, 16, thumbnail, 0);
  } catch (const Pixova::Exception&) {
  }
  try {
    decoder.DecodePreviewPicture();
  } catch (const Pixova::Exception&) {
  }
  return 0;
}

}  // namespace pixova_fuzz
