#pragma once

#include <cstdint>

#include "control/PropertyId.h"
#include "platform/com/Dispatch.h"

namespace Sendora {

// The control's scripting interface. Beside late-bound access through IDispatch, every
// property is reachable through the typed operation of its exchange type: text for colours,
// enumerations and texts, integers, booleans. A put never fails; it coerces. A get with a
// null result returns E_POINTER (E_INVALIDARG for the first ten colours). Using the
// operation of another exchange type returns DISP_E_TYPEMISMATCH.
class ISendora3 : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  virtual com::HRESULT GetText(PropertyId id, com::Bstr* value) = 0;
  virtual com::HRESULT PutText(PropertyId id, const com::Bstr& value) = 0;
  virtual com::HRESULT GetInteger(PropertyId id, std::int32_t* value) = 0;
  virtual com::HRESULT PutInteger(PropertyId id, std::int32_t value) = 0;
  virtual com::HRESULT GetBoolean(PropertyId id, com::VariantBool* value) = 0;
  virtual com::HRESULT PutBoolean(PropertyId id, com::VariantBool value) = 0;

 protected:
  ~ISendora3() = default;
};

}  // namespace Sendora
