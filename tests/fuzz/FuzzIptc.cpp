#include <span>

#include "tests/fuzz/FuzzDecode.h"

// One IPTC block parsed, every data set read back by its key, and the block written again
// and parsed once more.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pixova::LibraryScope library;
  Pixova::IptcDataStorage iptc;
  try {
    iptc.Initialize(std::span(data, size));
  } catch (const Pixova::Exception&) {
    return 0;
  }
  try {
    for (const auto& set : iptc.DataSets()) {
      iptc.GetEntries(static_cast<std::uint16_t>(set.record << 8 | set.dataSet));
    }
    const std::vector<std::uint8_t> written = iptc.Serialize();
    iptc.SerializeForJpeg();
    Pixova::IptcDataStorage again;
    again.Initialize(written);
  } catch (const Pixova::Exception&) {
  }
  return 0;
}
