#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace com {

using DISPID = std::int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

enum InvokeFlags : std::uint16_t {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
  DISPATCH_PROPERTYPUTREF = 8,
};

// What a failed Invoke tells the caller (EXCEPINFO).
struct ExceptionInfo {
  std::u16string source;
  std::u16string description;
  HRESULT code = S_OK;
};

// Late-bound access to an object's properties and methods. Arguments are passed in their
// natural order (first argument first), unlike the reversed order of the C interface.
class IDispatch : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  // Names are matched without regard to case. Unknown names get DISPID_UNKNOWN and the
  // call returns DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                                std::span<DISPID> ids) = 0;
  virtual HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                         ExceptionInfo* exception) = 0;

 protected:
  ~IDispatch() = default;
};

}  // namespace com
