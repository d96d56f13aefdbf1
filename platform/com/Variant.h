#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

namespace com {

class IDispatch;

using VariantBool = std::int16_t;
constexpr VariantBool kVariantTrue = -1;
constexpr VariantBool kVariantFalse = 0;
constexpr VariantBool ToVariantBool(bool value) {
  return value ? kVariantTrue : kVariantFalse;
}

enum VarType : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI4 = 19,
  VT_I8 = 20,
};

// The automation value: one of the types above, owning its string or interface reference.
class Variant {
 public:
  struct Null {
    bool operator==(const Null&) const = default;
  };

  Variant() = default;
  Variant(Null) : value_(Null{}) {}
  Variant(std::int16_t v) : value_(v) {}
  Variant(std::int32_t v) : value_(v) {}
  Variant(std::uint32_t v) : value_(v) {}
  Variant(std::int64_t v) : value_(v) {}
  Variant(std::uint8_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(bool v) : value_(BoolValue{ToVariantBool(v)}) {}
  Variant(Bstr v) : value_(std::move(v)) {}
  Variant(const char16_t* v) : value_(Bstr(v)) {}
  Variant(std::u16string v) : value_(Bstr(std::move(v))) {}
  Variant(ComPtr<IDispatch> v) : value_(std::move(v)) {}
  Variant(ComPtr<IUnknown> v) : value_(std::move(v)) {}

  static Variant FromVariantBool(VariantBool v) {
    Variant result;
    result.value_ = BoolValue{v};
    return result;
  }

  VarType Type() const;
  bool IsEmpty() const { return Type() == VT_EMPTY; }

  // Typed access; the caller checks Type() first, a wrong type yields the default value.
  std::int16_t I2() const { return Get<std::int16_t>(); }
  std::int32_t I4() const { return Get<std::int32_t>(); }
  std::uint32_t UI4() const { return Get<std::uint32_t>(); }
  std::int64_t I8() const { return Get<std::int64_t>(); }
  double R8() const { return Get<double>(); }
  VariantBool Bool() const {
    auto p = std::get_if<BoolValue>(&value_);
    return p ? p->value : kVariantFalse;
  }
  const Bstr& String() const;
  ComPtr<IDispatch> Dispatch() const { return Get<ComPtr<IDispatch>>(); }
  ComPtr<IUnknown> Unknown() const;

  // The automation conversion rules (VariantChangeType): numbers convert with an
  // overflow check, strings parse as decimal numbers or "True"/"False", booleans
  // become -1/0 or "True"/"False". Returns DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW
  // when the value does not convert.
  HRESULT ChangeType(VarType target, Variant& out) const;

  bool operator==(const Variant& other) const = default;

 private:
  struct BoolValue {
    VariantBool value;
    bool operator==(const BoolValue&) const = default;
  };

  template <class T>
  T Get() const {
    auto p = std::get_if<T>(&value_);
    return p ? *p : T{};
  }

  std::variant<std::monostate, Null, std::int16_t, std::int32_t, double, Bstr, ComPtr<IDispatch>,
               BoolValue, ComPtr<IUnknown>, std::uint8_t, std::uint32_t, std::int64_t>
      value_;
};

}  // namespace com
