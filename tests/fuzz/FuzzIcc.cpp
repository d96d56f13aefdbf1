#include <cstdlib>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "platform/com/MemoryStream.h"
#include "tests/fuzz/FuzzDecode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kApp2 = 0xE2;
constexpr char kIccHeader[] = "ICC_PROFILE";  // with its terminating zero, 12 bytes
// A record whose flag has this bit set gets the profile header before its bytes, so that runs
// spend their time on the pieces' numbering and content rather than on finding the header.
constexpr std::uint8_t kWithHeader = 0x01;

// A small grey JPEG from the library's own encoder, the frame the markers are put into.
const Bytes& Carrier() {
  static const Bytes carrier = [] {
    auto stream = com::MakeObject<com::MemoryStream>();
    {
      const auto writer = Pixova::MetaData::CreateWrite(Pixova::FileFormatJpeg, stream.Get());
      auto bitmap = std::make_shared<Pixova::BitmapData>(16, 8, Pixova::Format8bppGrayscale);
      for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) bitmap->GetScanlineRef(y)[x] = x * 16 + y;
      }
      Pixova::MetaDataItem frame(Pixova::ItemFrame);
      frame.Set(bitmap);
      writer->SetItem(frame);
    }
    return stream->Data();
  }();
  return carrier;
}

Bytes ProfileOf(const Bytes& jpeg) {
  Pixova::IInternalEventsHostImpl events;
  Pixova::MemoryReader reader(jpeg.data(), jpeg.size());
  Pixova::JpegFrameDecoder decoder(events);
  decoder.Attach(reader);
  const Bytes* profile = decoder.GetColorProfileData();
  return profile ? *profile : Bytes();
}

}  // namespace

// The colour profile of a JPEG, spread over APP2 markers as pieces numbered "n of m". The
// input is a list of records (a flag byte, a length byte, that many bytes), each the body of
// one APP2 marker put after the start of a valid frame. The profile that is read must come out
// of a lossless turn of the file unchanged: pieces that do not make one profile make none.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pixova::LibraryScope library;
  const Bytes& carrier = Carrier();
  Bytes jpeg(carrier.begin(), carrier.begin() + 2);  // SOI
  for (std::size_t at = 0; at + 2 <= size;) {
    const std::uint8_t flags = data[at];
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    at += 2;
    Bytes body;
    if (flags & kWithHeader) body.assign(kIccHeader, kIccHeader + sizeof kIccHeader);
    body.insert(body.end(), data + at, data + at + length);
    at += length;
    const std::size_t markerLength = body.size() + 2;
    jpeg.insert(jpeg.end(), {0xFF, kApp2, static_cast<std::uint8_t>(markerLength >> 8),
                             static_cast<std::uint8_t>(markerLength)});
    jpeg.insert(jpeg.end(), body.begin(), body.end());
  }
  jpeg.insert(jpeg.end(), carrier.begin() + 2, carrier.end());

  Bytes profile;
  Bytes turned;
  try {
    profile = ProfileOf(jpeg);
    auto source = com::MakeObject<com::MemoryStream>();
    source->Write(jpeg.data(), jpeg.size(), nullptr);
    auto result = com::MakeObject<com::MemoryStream>();
    Pixova::LosslessJpegTransform transform;
    transform.Open(source.Get());
    transform.SetMode(Pixova::LosslessJpegTransform::kModeFlipRotate);
    transform.SetFlipRotate(1);
    transform.ApplyTransform(result.Get());
    turned = result->Data();
  } catch (const Pixova::Exception&) {
    return 0;
  }
  try {
    if (ProfileOf(turned) != profile) std::abort();
  } catch (const Pixova::Exception&) {
    std::abort();
  }
  return 0;
}
