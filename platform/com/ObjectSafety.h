#pragma once

#include <cstdint>

#include "platform/com/Unknown.h"

namespace com {

constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;

// How a control declares itself safe for scripting and for data from a page.
class IObjectSafety : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT GetInterfaceSafetyOptions(const Guid& iid, std::uint32_t* supported,
                                            std::uint32_t* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(const Guid& iid, std::uint32_t mask,
                                            std::uint32_t options) = 0;

 protected:
  ~IObjectSafety() = default;
};

// The options of one control that is safe for untrusted callers and data on every interface
// it answers; what is enabled changes no behaviour. `object` is the control itself, asked
// whether it answers the interface.
class ObjectSafetyOptions {
 public:
  // E_POINTER for a null out-pointer; the failure of QueryInterface, with both options 0, for
  // an interface the object does not answer.
  HRESULT Get(IUnknown& object, const Guid& iid, std::uint32_t* supported,
              std::uint32_t* enabled) const;
  // E_NOINTERFACE for an interface the object does not answer, E_FAIL for a mask with bits
  // beyond the two supported; otherwise the masked bits take `options`.
  HRESULT Set(IUnknown& object, const Guid& iid, std::uint32_t mask, std::uint32_t options);

 private:
  std::uint32_t enabled_ = 0;
};

}  // namespace com
