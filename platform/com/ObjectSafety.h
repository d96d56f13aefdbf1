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

}  // namespace com
