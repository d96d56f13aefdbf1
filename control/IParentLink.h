#pragma once

#include <cstdint>
#include <memory>

#include "platform/com/Bstr.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace selection {
class PaneItem;
}

namespace Sendora {

// What the main control offers the thumbnail controls of its page: the files of its upload
// list, in list order. Both sides live in this module, so items travel as they are.
class IParentLink : public com::IUnknown {
 public:
  using Base = com::IUnknown;
  static const com::Guid& Iid();

  // The first file whose Guid equals `guid` exactly: E_FAIL when none does, E_POINTER for a
  // null text or result.
  virtual com::HRESULT GetItemByGuid(const com::Bstr& guid,
                                     std::shared_ptr<selection::PaneItem>* item) = 0;
  // The file at 1-based `index`, counted as UploadItems counts: E_FAIL outside 1..Count,
  // E_POINTER for a null result.
  virtual com::HRESULT GetItemByIndex(std::int32_t index,
                                      std::shared_ptr<selection::PaneItem>* item) = 0;

 protected:
  ~IParentLink() = default;
};

}  // namespace Sendora
