#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Pixova {

// IPTC-IIM data sets (record, data set number, value), in file order. Keys are
// record << 8 | data set; a key may repeat (keywords, for example).
class IptcDataStorage {
 public:
  struct DataSet {
    std::uint8_t record;
    std::uint8_t dataSet;
    std::vector<std::uint8_t> value;
  };

  virtual ~IptcDataStorage() = default;

  // Parses IIM data sets. Raises ArgumentException for data that is not IIM or a data set
  // that reaches past the end.
  void Initialize(std::span<const std::uint8_t> block);
  void Clear() { data_sets_.clear(); }
  bool IsEmpty() const { return data_sets_.empty(); }

  // The IIM data sets.
  std::vector<std::uint8_t> Serialize() const;
  // The APP13 payload: "Photoshop 3.0", one "8BIM" resource 1028 holding the data sets.
  std::vector<std::uint8_t> SerializeForJpeg() const;

  std::vector<std::vector<std::uint8_t>> GetEntries(std::uint16_t key) const;
  bool HasEntry(std::uint16_t key) const;
  // Replaces every data set of the key by these values, appended in order.
  void SetEntries(std::uint16_t key, const std::vector<std::vector<std::uint8_t>>& values);
  void RemoveEntry(std::uint16_t key);
  const std::vector<DataSet>& DataSets() const { return data_sets_; }

  static constexpr std::uint16_t kIptcResourceId = 1028;

 private:
  std::vector<DataSet> data_sets_;
};

}  // namespace Pixova
