/*
 * Implements the exif subcommand: it prints EXIF fields of a picture as name=value lines. The
 * block comes from the parsed EXIF item or, failing that, from the decoder's raw bytes. With no
 * names given, every field in the tag table that the block holds is printed. Otherwise each named
 * field is looked up, and an unknown name sets status 2 while the other names are still printed.
 */
#include <cstdio>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/ExifTagTable.h"
#include "pixova/metadata/exif/ExifValueFormatter.h"

namespace pixova_cli {
namespace {

void PrintField(const Pixova::ExifData& data, Pixova::ExifIfd ifd, std::uint16_t tag,
                std::u16string_view name) {
  const Pixova::ExifEntry* entry = data.FindEntry(ifd, tag);
  // A field the block does not hold prints nothing, not even its name.
  if (entry == nullptr) return;
  std::u16string text;
  // A named value of the wrong type shows as its numbers.
  if (!Pixova::CatchAll([&] { data.GetTagString(tag, ifd, &text); })) {
    text = Pixova::ExifValueFormatter::Values(*entry);
  }
  std::printf("%s=%s\n", com::Utf16ToUtf8(name).c_str(), com::Utf16ToUtf8(text).c_str());
}

}  // namespace

int RunExif(std::span<const std::string_view> args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: pixova exif FILE [NAME]...\n");
    return 2;
  }
  const std::string input(args[0]);
  const std::unique_ptr<Pixova::MetaData> metaData = OpenInput(input);
  Pixova::ExifDataStorage storage;
  // -1 is the item's second argument here, passed as shown.
  Pixova::MetaDataItem item(Pixova::ItemExif, -1);
  if (metaData->GetItem(item) && !item.IsEmpty()) {
    storage = item.Get<Pixova::ExifDataStorage>();
  } else if (const std::vector<std::uint8_t>* raw =
                 metaData->GetDecoder() ? metaData->GetDecoder()->GetRawExifData() : nullptr;
             raw != nullptr && !raw->empty()) {
    // A block the item found damaged shows why.
    storage.Data().Initialize(*raw);
  }

  if (args.size() == 1) {
    for (const Pixova::ExifTagInfo& info : Pixova::ExifTagTable::All()) {
      PrintField(storage.Data(), info.ifd, info.tag, info.name);
    }
    return 0;
  }
  // Stays 0 unless some name is unknown. It is returned only after every name has been handled.
  int status = 0;
  for (std::string_view name : args.subspan(1)) {
    std::uint32_t key = 0;
    const std::u16string wide = com::Utf8ToUtf16(name);
    if (!Pixova::ExifDataStorage::StringToKey(wide, key)) {
      std::fprintf(stderr, "pixova: unknown EXIF field '%.*s'\n", static_cast<int>(name.size()),
                   name.data());
      status = 2;
      continue;
    }
    // The thumbnail key is skipped silently and is not reported as an error.
    if (key == Pixova::ExifDataStorage::kThumbnailKey) continue;
    std::u16string canonical;
    // The name is printed in the canonical spelling derived from the key, not as typed.
    Pixova::ExifDataStorage::KeyToString(key, canonical);
    PrintField(storage.Data(), Pixova::ExifDataStorage::GetIfdNumber(key),
               Pixova::ExifDataStorage::GetTagId(key), canonical);
  }
  return status;
}

}  // namespace pixova_cli
