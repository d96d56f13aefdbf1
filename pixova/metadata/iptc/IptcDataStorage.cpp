/*
 * Parses IPTC-IIM data sets from a block into an ordered list. It writes them back either as raw
 * IIM or wrapped in a Photoshop APP13 resource, and edits them by record/data-set key. Initialize
 * builds a local list and replaces data_sets_ only after walking the whole block. Set and remove
 * act on every data set of a key, and SetEntries moves a key's data sets to the end of the list.
 */
#include "pixova/metadata/iptc/IptcDataStorage.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

// Every data set begins with this byte; any other byte is either trailing zero padding or an
// error.
constexpr std::uint8_t kTagMarker = 0x1C;
constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // with its terminating 0

// For example, record 2 and data set 25 give key 0x0219.
std::uint16_t KeyOf(std::uint8_t record, std::uint8_t dataSet) {
  return static_cast<std::uint16_t>(record << 8 | dataSet);
}

// Most significant byte first: 0x00001234 appends 00 00 12 34.
void Put32BigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

void IptcDataStorage::Initialize(std::span<const std::uint8_t> block) {
  std::vector<DataSet> sets;
  std::size_t at = 0;
  auto fail = [] {
    Raise(ArgumentException(u"pData", u"IPTC data set reaches past the end of the block."));
  };
  while (at < block.size()) {
    if (block[at] != kTagMarker) {
      // Padding after the last data set ends the data.
      if (std::all_of(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(),
                      [](std::uint8_t b) { return b == 0; })) {
        break;
      }
      Raise(ArgumentException(u"pData", u"IPTC data set marker is missing."));
    }
    // The marker, record, data set number and two length bytes make a 5-byte header, so fewer
    // remaining bytes mean a truncated set.
    if (block.size() - at < 5) fail();
    DataSet set{block[at + 1], block[at + 2], {}};
    // The standard length is 15 bits, big-endian; a set top bit switches to the extended form
    // handled below.
    std::uint64_t length = std::uint64_t{block[at + 3]} << 8 | block[at + 4];
    at += 5;
    if (length & 0x8000) {
      // Extended data set: the low bits count the length bytes that follow.
      const std::size_t lengthBytes = length & 0x7FFF;
      // At most four length bytes keep the length within 32 bits, so the shifts into the 64-bit
      // value cannot overflow; a count of zero is refused.
      if (lengthBytes == 0 || lengthBytes > 4 || block.size() - at < lengthBytes) fail();
      length = 0;
      for (std::size_t i = 0; i < lengthBytes; ++i) length = length << 8 | block[at + i];
      at += lengthBytes;
    }
    // Comparing against the bytes that remain, rather than computing at + length, keeps a huge
    // extended length from wrapping around.
    if (length > block.size() - at) fail();
    set.value.assign(block.begin() + static_cast<std::ptrdiff_t>(at),
                     block.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += static_cast<std::size_t>(length);
    sets.push_back(std::move(set));
  }
  data_sets_ = std::move(sets);
}

std::vector<std::uint8_t> IptcDataStorage::Serialize() const {
  std::vector<std::uint8_t> out;
  for (const DataSet& set : data_sets_) {
    out.push_back(kTagMarker);
    out.push_back(set.record);
    out.push_back(set.dataSet);
    const std::size_t length = set.value.size();
    // Lengths below 0x8000 fit the two-byte form, so 300 bytes writes 01 2C. Longer values always
    // use four extended length bytes, which Initialize reads back.
    if (length < 0x8000) {
      out.push_back(static_cast<std::uint8_t>(length >> 8));
      out.push_back(static_cast<std::uint8_t>(length));
    } else {
      // 0x80 then 4 forms 0x8004: the extended flag plus a count of four length bytes.
      out.push_back(0x80);
      out.push_back(4);
      Put32BigEndian(out, static_cast<std::uint32_t>(length));
    }
    out.insert(out.end(), set.value.begin(), set.value.end());
  }
  return out;
}

std::vector<std::uint8_t> IptcDataStorage::SerializeForJpeg() const {
  const std::vector<std::uint8_t> data = Serialize();
  // sizeof includes the header's terminating zero byte, which the APP13 payload carries.
  std::vector<std::uint8_t> out(kPhotoshopHeader, kPhotoshopHeader + sizeof kPhotoshopHeader);
  for (char c : {'8', 'B', 'I', 'M'}) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(static_cast<std::uint8_t>(kIptcResourceId >> 8));
  out.push_back(static_cast<std::uint8_t>(kIptcResourceId & 0xFF));
  out.push_back(0);  // empty name, padded to an even size
  out.push_back(0);
  // The size counts only the IIM data, not the pad byte added below.
  Put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // Resource data is padded to an even length, so 7 data bytes are followed by one zero.
  if (data.size() & 1) out.push_back(0);
  return out;
}

std::vector<std::vector<std::uint8_t>> IptcDataStorage::GetEntries(std::uint16_t key) const {
  std::vector<std::vector<std::uint8_t>> values;
  for (const DataSet& set : data_sets_) {
    if (KeyOf(set.record, set.dataSet) == key) values.push_back(set.value);
  }
  return values;
}

bool IptcDataStorage::HasEntry(std::uint16_t key) const {
  return std::any_of(data_sets_.begin(), data_sets_.end(),
                     [&](const DataSet& set) { return KeyOf(set.record, set.dataSet) == key; });
}

void IptcDataStorage::SetEntries(std::uint16_t key,
                                 const std::vector<std::vector<std::uint8_t>>& values) {
  // Removing first makes the values replace rather than add to existing ones, and puts them at the
  // end of the list; an empty values list just removes the key.
  RemoveEntry(key);
  for (const auto& value : values) {
    data_sets_.push_back(
        {static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key), value});
  }
}

void IptcDataStorage::RemoveEntry(std::uint16_t key) {
  std::erase_if(data_sets_,
                [&](const DataSet& set) { return KeyOf(set.record, set.dataSet) == key; });
}

}  // namespace Pixova
