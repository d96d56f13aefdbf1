/*
 * Prints a fixed list of properties of one picture file to standard output: format, size, pixel
 * format, resolution, whether EXIF and IPTC are present, ICC profile size and frame count. The
 * file is opened through OpenInput, which throws for folders and unrecognised formats. Each value
 * is then read as a metadata item by id, and an item the reader cannot supply prints as a zero
 * value instead of stopping the command.
 */
#include <cstdio>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/metadata/MetaData.h"

namespace pixova_cli {
namespace {

// Reads one item with the given parameter and converts it to T; when GetItem reports failure the
// result is a value-initialised T, so a missing width prints 0 and a missing resolution 0.00.
template <class T>
T Item(Pixova::MetaData& metaData, std::int32_t id, std::int32_t parameter = 1) {
  Pixova::MetaDataItem item(id);
  item.parameter = parameter;
  if (!metaData.GetItem(item)) return T{};
  return item.Get<T>();
}

// Whether the file has the EXIF or IPTC item, or at least the raw block for it.
bool HasMetadata(Pixova::MetaData& metaData, std::int32_t id, bool rawBlock) {
  // Parameter -1 asks for the item itself. A raw block from the decoder counts as present on its
  // own, and then GetItem is never called because of the short-circuit.
  Pixova::MetaDataItem item(id, -1);
  return rawBlock || (metaData.GetItem(item) && !item.IsEmpty());
}

}  // namespace

int RunInfo(std::span<const std::string_view> args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: pixova info FILE\n");
    return 2;
  }
  const std::string path(args[0]);
  const std::unique_ptr<Pixova::MetaData> metaData = OpenInput(path);
  const auto format = Item<Pixova::FileFormat>(*metaData, Pixova::ItemFileFormat);
  const std::string_view formatName = Pixova::FileFormatName(format);
  const std::string_view pixelFormat =
      Pixova::PixelFormatName(Item<Pixova::PixelFormat>(*metaData, Pixova::ItemPixelFormat));
  const Pixova::IFrameDecoderImpl* decoder = metaData->GetDecoder();
  // Without a decoder there is no colour profile, and icc_profile prints 0.
  const auto* profile = decoder ? decoder->GetColorProfileData() : nullptr;
  // The format is printed both as its number and as its name; the name is a string_view and is
  // printed with a precision because it need not end in a null character.
  std::printf("format: %d %.*s\n", static_cast<int>(format), static_cast<int>(formatName.size()),
              formatName.data());
  std::printf("width: %d\n", Item<std::int32_t>(*metaData, Pixova::ItemWidth));
  std::printf("height: %d\n", Item<std::int32_t>(*metaData, Pixova::ItemHeight));
  std::printf("pixel_format: %.*s\n", static_cast<int>(pixelFormat.size()), pixelFormat.data());
  std::printf("horizontal_dpi: %.2f\n", Item<double>(*metaData, Pixova::ItemHorizontalResolution));
  std::printf("vertical_dpi: %.2f\n", Item<double>(*metaData, Pixova::ItemVerticalResolution));
  const bool exif = HasMetadata(*metaData, Pixova::ItemExif, decoder && decoder->GetRawExifData());
  const bool iptc = HasMetadata(*metaData, Pixova::ItemIptc, decoder && decoder->GetRawIptcData());
  std::printf("exif: %s\n", exif ? "yes" : "no");
  std::printf("iptc: %s\n", iptc ? "yes" : "no");
  std::printf("icc_profile: %zu\n", profile ? profile->size() : std::size_t{0});
  std::printf("frames: %d\n", Item<std::int32_t>(*metaData, Pixova::ItemFrameCount));
  return 0;
}

}  // namespace pixova_cli
