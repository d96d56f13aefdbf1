#include <cstdint>
#include <vector>

#include "platform/com/MemoryStream.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/PropertyBagStream.h"

// A property bag read from a stream, as a control loads its saved state. What loads saves
// again, and that loads and saves as the same bytes; what fails leaves the bag as it was.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto stream = com::MakeObject<com::MemoryStream>(std::vector<std::uint8_t>(data, data + size));
  com::PropertyBag bag;
  bag.Write(u"Kept", com::Variant(std::int32_t{1}));
  if (com::Failed(com::LoadPropertyBag(*stream, bag))) {
    if (bag.Entries().size() != 1) __builtin_trap();
    return 0;
  }
  auto saved = com::MakeObject<com::MemoryStream>();
  if (com::Failed(com::SavePropertyBag(bag, *saved))) __builtin_trap();
  if (com::Failed(saved->Seek(0, com::SeekOrigin::Begin, nullptr))) __builtin_trap();
  com::PropertyBag again;
  if (com::Failed(com::LoadPropertyBag(*saved, again))) __builtin_trap();
  auto savedAgain = com::MakeObject<com::MemoryStream>();
  if (com::Failed(com::SavePropertyBag(again, *savedAgain))) __builtin_trap();
  // Bytes, not values: a NaN is the same NaN, though it equals nothing.
  if (savedAgain->Data() != saved->Data()) __builtin_trap();
  return 0;
}
