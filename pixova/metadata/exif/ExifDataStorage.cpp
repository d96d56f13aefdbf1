/*
 * Translates between flat 32-bit keys and the directory-and-tag addressing of ExifData, and
 * between DataItem values and the raw bytes of an ExifEntry. Each key-based method first passes
 * the key through Resolve, which splits it into a directory and a tag. It then reads or writes the
 * ExifData member through FindEntry, SetEntry or RemoveEntry. The thumbnail key skips Resolve and
 * goes to the thumbnail calls instead. Values are typed by the tag table, not by the items
 * supplied: SetEntry converts each DataItem to the table's type, and ValueItem converts stored
 * bytes back.
 */
#include "pixova/metadata/exif/ExifDataStorage.h"

#include <cstring>

#include "pixova/Common/BitmapData.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/exif/ExifTagTable.h"
#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

// Top bits shared by every directory-qualified key; MakeKey ORs the directory into bits 16-19 and
// the tag into the low 16 bits.
constexpr std::uint32_t kPseudoBase = 0xF0000000;

// Appends the value's bytes in the host's byte order, so a SHORT adds two bytes and each half of a
// RATIONAL adds four.
template <class T>
void Append(std::vector<std::uint8_t>& data, T value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  data.insert(data.end(), bytes, bytes + sizeof(T));
}

// Converts the i-th stored value to a DataItem. SHORT and LONG both come back unsigned, and SLONG
// reinterprets the same bits as signed. The byte-like and text types ignore i and return their
// whole data.
DataItem ValueItem(const ExifEntry& entry, std::uint32_t i) {
  switch (entry.type) {
    case ExifDataType::Short:
    case ExifDataType::Long:
      return DataItem(entry.UnsignedAt(i));
    case ExifDataType::SLong:
      return DataItem(static_cast<std::int32_t>(entry.UnsignedAt(i)));
    case ExifDataType::Rational:
      return DataItem(entry.RationalAt(i));
    case ExifDataType::SRational:
      return DataItem(entry.SignedRationalAt(i));
    case ExifDataType::Ascii:
      return DataItem(com::Utf8ToUtf16(entry.Text()));
    case ExifDataType::Byte:
    case ExifDataType::Undefined:
      return DataItem(entry.data);
  }
  // Reached only for a type value outside the listed enumerators.
  Raise(UnexpectedException(u"Unsupported ExifDataType has been specified."));
}

// A single item holding a byte vector is taken whole; any other input is read as one byte per
// item, so two items 1 and 2 give two bytes.
std::vector<std::uint8_t> BytesOf(std::span<const DataItem> values) {
  if (values.size() == 1) {
    if (auto* bytes = const_cast<DataItem&>(values[0]).GetIf<std::vector<std::uint8_t>>()) {
      return *bytes;
    }
  }
  std::vector<std::uint8_t> data;
  for (const DataItem& value : values) data.push_back(value.Get<std::uint8_t>());
  return data;
}

}  // namespace

// The thumbnail key is accepted by its own comparison; other keys need the fixed top twelve bits
// and a directory number in bits 16-19 below kExifIfdCount.
bool ExifDataStorage::IsPseudoKey(std::uint32_t key) {
  return key == kThumbnailKey ||
         ((key & 0xFFF00000) == kPseudoBase && ((key >> 16) & 0xF) < kExifIfdCount);
}

ExifIfd ExifDataStorage::GetIfdNumber(std::uint32_t key) {
  // A bare tag id takes the first table row with that tag, so 274 maps to the primary directory
  // even though the thumbnail directory lists it too. An unlisted tag raises from GetTagIfd.
  if (key < 0x10000) return ExifTagTable::GetTagIfd(static_cast<std::uint16_t>(key));
  if (!IsPseudoKey(key) || key == kThumbnailKey) {
    Raise(ArgumentException(u"key", u"Incorrect key-value has been specified."));
  }
  return static_cast<ExifIfd>((key >> 16) & 0xF);
}

std::uint16_t ExifDataStorage::GetTagId(std::uint32_t key) {
  // Only keys at or above 0x10000 are checked here; any bare tag id passes through unchanged as
  // the tag.
  if (key >= 0x10000 && (!IsPseudoKey(key) || key == kThumbnailKey)) {
    Raise(ArgumentException(u"key", u"Incorrect key-value has been specified."));
  }
  return static_cast<std::uint16_t>(key & 0xFFFF);
}

std::uint32_t ExifDataStorage::MakeKey(ExifIfd ifd, std::uint16_t tag) {
  // Example: tag 274 in directory d gives 0xF0000000 | d << 16 | 274.
  return kPseudoBase | static_cast<std::uint32_t>(ifd) << 16 | tag;
}

bool ExifDataStorage::Resolve(std::uint32_t key, ExifIfd& ifd, std::uint16_t& tag) {
  // GetTagId runs first, so a malformed key raises before any lookup.
  tag = GetTagId(key);
  if (key < 0x10000) {
    // Same search as GetTagIfd but without raising, so an unknown bare tag id yields false.
    for (const ExifTagInfo& info : ExifTagTable::All()) {
      if (info.tag == tag) {
        ifd = info.ifd;
        return true;
      }
    }
    return false;
  }
  ifd = GetIfdNumber(key);
  return true;
}

bool ExifDataStorage::StringToKey(std::u16string_view name, std::uint32_t& key) {
  if (const ExifTagInfo* info = ExifTagTable::FindByName(name)) {
    key = MakeKey(info->ifd, info->tag);
    return true;
  }
  // The table match is case-insensitive, and so is this fallback: "EXIFTHUMBNAIL" also maps to
  // kThumbnailKey.
  std::u16string lower(name);
  for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
  if (lower == u"exifthumbnail") {
    key = kThumbnailKey;
    return true;
  }
  return false;
}

bool ExifDataStorage::KeyToString(std::uint32_t key, std::u16string& name) {
  // The thumbnail has no table row, so its name is given here; StringToKey maps it back.
  if (key == kThumbnailKey) {
    name = u"ExifThumbnail";
    return true;
  }
  ExifIfd ifd;
  std::uint16_t tag;
  if (!Resolve(key, ifd, tag)) return false;
  // A pseudo-key can name a directory and tag pair the table lacks, which gives false.
  const ExifTagInfo* info = ExifTagTable::Find(tag, ifd);
  if (info == nullptr) return false;
  name = info->name;
  return true;
}

bool ExifDataStorage::HasEntry(std::uint32_t key) const {
  // True whenever thumbnail data is stored; it is not decoded to check.
  if (key == kThumbnailKey) return data_.GetThumbnail() != nullptr;
  ExifIfd ifd;
  std::uint16_t tag;
  return Resolve(key, ifd, tag) && data_.FindEntry(ifd, tag) != nullptr;
}

std::vector<DataItem> ExifDataStorage::GetEntries(std::uint32_t key) const {
  std::vector<DataItem> values;
  if (key == kThumbnailKey) {
    // Decoding errors raise out of this call; a missing thumbnail gives an empty result.
    if (auto thumbnail = data_.DecodeThumbnail()) values.emplace_back(std::move(thumbnail));
    return values;
  }
  ExifIfd ifd;
  std::uint16_t tag;
  if (!Resolve(key, ifd, tag)) return values;
  const ExifEntry* entry = data_.FindEntry(ifd, tag);
  if (entry == nullptr || entry->count == 0) return values;
  // Byte-like and text entries become one item whatever their count; other types give one item per
  // stored value, so a three-part GPS latitude gives three rationals.
  const bool single = entry->type == ExifDataType::Byte || entry->type == ExifDataType::Ascii ||
                      entry->type == ExifDataType::Undefined;
  const std::uint32_t count = single ? 1 : entry->count;
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(ValueItem(*entry, i));
  return values;
}

bool ExifDataStorage::GetEntry(std::uint32_t key, DataItem& value) const {
  std::vector<DataItem> values = GetEntries(key);
  if (values.empty()) return false;
  // For the thumbnail key this is the decoded bitmap.
  value = std::move(values.front());
  return true;
}

bool ExifDataStorage::GetEntryAsString(std::uint32_t key, std::u16string& text) const {
  text.clear();
  // The thumbnail has no text form, so text stays empty.
  if (key == kThumbnailKey) return false;
  ExifIfd ifd;
  std::uint16_t tag;
  if (!Resolve(key, ifd, tag)) return false;
  return data_.GetTagString(tag, ifd, &text);
}

bool ExifDataStorage::SetEntry(std::uint32_t key, std::span<const DataItem> values) {
  if (key == kThumbnailKey) {
    // An empty value list removes the thumbnail. Otherwise only the first item is used; it must
    // hold a non-null bitmap, which is re-encoded as JPEG.
    if (values.empty()) {
      data_.RemoveThumbnail();
      return true;
    }
    const auto* bitmap = const_cast<DataItem&>(values[0]).GetIf<std::shared_ptr<BitmapData>>();
    if (bitmap == nullptr || *bitmap == nullptr) Raise(InvalidTypeCastException(u"DataItem"));
    data_.SetThumbnailBitmap(**bitmap);
    return true;
  }
  ExifIfd ifd;
  std::uint16_t tag;
  if (!Resolve(key, ifd, tag)) return false;
  const ExifTagInfo* info = ExifTagTable::Find(tag, ifd);
  if (info == nullptr) return false;

  ExifEntry entry;
  // The stored type comes from the table, never from the items, so each item must convert to that
  // type or the Get calls below raise.
  entry.type = info->type;
  switch (info->type) {
    case ExifDataType::Byte:
    case ExifDataType::Undefined:
      entry.data = BytesOf(values);
      // A fixed-count tag is padded with zeros or cut to that count: two bytes given for the
      // four-byte version tag are stored as four.
      if (info->count != 0) entry.data.resize(info->count, 0);
      break;
    case ExifDataType::Ascii: {
      const std::string text =
          values.empty() ? "" : com::Utf16ToUtf8(values[0].Get<std::u16string>());
      entry.data.assign(text.begin(), text.end());
      // Text is cut at its first NUL, then to count - 1 characters, and a terminator is appended.
      // A 25-character date for the 20-count tag keeps 19 characters plus the NUL. An empty value
      // list stores just the terminator.
      const std::size_t zero = std::string_view(text).find('\0');
      if (zero != std::string::npos) entry.data.resize(zero);
      if (info->count != 0 && entry.data.size() > info->count - 1)
        entry.data.resize(info->count - 1);
      entry.data.push_back(0);
      break;
    }
    default:
      // Numeric tags need at least one value, and exactly the table's count when it fixes one; a
      // GPS latitude needs three values.
      if (values.empty() || (info->count != 0 && values.size() != info->count)) {
        Raise(ArgumentException(u"number of values",
                                u"Number of values is incorrect for specified EXIF tag."));
      }
      for (const DataItem& value : values) {
        switch (info->type) {
          case ExifDataType::Short:
            Append(entry.data, value.Get<std::uint16_t>());
            break;
          case ExifDataType::Long:
            Append(entry.data, value.Get<std::uint32_t>());
            break;
          case ExifDataType::SLong:
            Append(entry.data, value.Get<std::int32_t>());
            break;
          case ExifDataType::Rational: {
            const auto rational = value.Get<UnsignedRational>();
            Append(entry.data, rational.numerator);
            Append(entry.data, rational.denominator);
            break;
          }
          // Among the table's types only SRATIONAL reaches this branch.
          default: {
            const auto rational = value.Get<Rational>();
            Append(entry.data, rational.numerator);
            Append(entry.data, rational.denominator);
            break;
          }
        }
      }
      break;
  }
  // Count is bytes divided by type size, so 24 bytes of RATIONAL give 3. A zero count stores
  // nothing and returns false; it can occur for byte-like tags given no values and having no fixed
  // count.
  entry.count = static_cast<std::uint32_t>(entry.data.size() / ExifTagTable::TypeSize(entry.type));
  if (entry.count == 0) return false;
  data_.SetEntry(ifd, tag, std::move(entry));
  return true;
}

void ExifDataStorage::RemoveEntry(std::uint32_t key) {
  if (key == kThumbnailKey) {
    data_.RemoveThumbnail();
    return;
  }
  ExifIfd ifd;
  std::uint16_t tag;
  // A malformed key is re-raised with a different message; an unknown bare tag id returns quietly
  // and removes nothing.
  try {
    if (!Resolve(key, ifd, tag)) return;
  } catch (const ArgumentException&) {
    Raise(ArgumentException(u"key", u"Specified key value is incorrect."));
  }
  data_.RemoveEntry(ifd, tag);
}

}  // namespace Pixova
