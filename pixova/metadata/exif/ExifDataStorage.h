#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pixova/Common/DataItem.h"
#include "pixova/metadata/exif/ExifData.h"

namespace Pixova {

// EXIF data as a key/value store. A key below 0x10000 is a tag id (its directory taken from
// the tag table); 0xF0000000 | (directory << 16) | tag addresses a directory explicitly;
// kThumbnailKey is the embedded thumbnail, as a std::shared_ptr<BitmapData>.
class ExifDataStorage {
 public:
  static constexpr std::uint32_t kThumbnailKey = 0xF00FF00F;

  ExifDataStorage() = default;
  virtual ~ExifDataStorage() = default;
  ExifDataStorage(const ExifDataStorage&) = default;
  ExifDataStorage& operator=(const ExifDataStorage&) = default;

  // Every value of the entry; BYTE, ASCII and UNDEFINED data are one item.
  virtual std::vector<DataItem> GetEntries(std::uint32_t key) const;
  // The first value.
  virtual bool GetEntry(std::uint32_t key, DataItem& value) const;
  virtual bool GetEntryAsString(std::uint32_t key, std::u16string& text) const;
  // Stores the values with the tag's own type; false for a tag the table does not know.
  virtual bool SetEntry(std::uint32_t key, std::span<const DataItem> values);
  virtual void RemoveEntry(std::uint32_t key);
  virtual bool HasEntry(std::uint32_t key) const;

  ExifData& Data() { return data_; }
  const ExifData& Data() const { return data_; }
  bool IsEmpty() const { return data_.IsEmpty(); }

  static bool StringToKey(std::u16string_view name, std::uint32_t& key);
  static bool KeyToString(std::uint32_t key, std::u16string& name);
  static bool IsPseudoKey(std::uint32_t key);
  static ExifIfd GetIfdNumber(std::uint32_t key);
  static std::uint16_t GetTagId(std::uint32_t key);
  static std::uint32_t MakeKey(ExifIfd ifd, std::uint16_t tag);

 private:
  // The directory and tag of a key; false for a bare tag id the table does not know.
  // Malformed keys raise ArgumentException ("key").
  static bool Resolve(std::uint32_t key, ExifIfd& ifd, std::uint16_t& tag);

  ExifData data_;
};

}  // namespace Pixova
