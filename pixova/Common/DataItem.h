#pragma once

#include <any>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

// A tagged value: a number, a text, a byte vector, a pointer or any other typed object.
// Numbers convert to any numeric type that holds them; everything else is returned only
// as the type it was stored as.
class DataItem {
 public:
  DataItem() = default;
  template <class T>
  explicit DataItem(T value) {
    Set(std::move(value));
  }
  virtual ~DataItem() = default;
  DataItem(const DataItem&) = default;
  DataItem& operator=(const DataItem&) = default;
  DataItem(DataItem&&) = default;
  DataItem& operator=(DataItem&&) = default;

  template <class T>
  void Set(T value) {
    if constexpr (std::is_same_v<T, bool>) {
      value_ = static_cast<std::uint64_t>(value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      value_ = static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
      if constexpr (std::is_enum_v<T>) {
        value_ = static_cast<std::int64_t>(value);
      } else {
        value_ = static_cast<std::uint64_t>(value);
      }
    } else if constexpr (std::is_floating_point_v<T>) {
      value_ = static_cast<double>(value);
    } else {
      value_ = std::any(std::move(value));
    }
  }

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  void Clear() { value_ = std::monostate{}; }

  // The value as T. An empty item raises NotInitializedException ("DataItem"), a value
  // that T cannot hold raises InvalidTypeCastException.
  template <class T>
  T Get() const {
    if (IsEmpty()) Raise(NotInitializedException(u"DataItem"));
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      if (const auto* i = std::get_if<std::int64_t>(&value_)) return Narrow<T>(*i);
      if (const auto* u = std::get_if<std::uint64_t>(&value_)) return Narrow<T>(*u);
      if (const auto* d = std::get_if<double>(&value_)) return Narrow<T>(*d);
    } else {
      if (const auto* object = std::get_if<std::any>(&value_)) {
        if (const T* typed = std::any_cast<T>(object)) return *typed;
      }
    }
    RaiseCastFailure();
  }

  // A pointer to the stored object of type T, or null; no copy is made.
  template <class T>
  T* GetIf() {
    auto* object = std::get_if<std::any>(&value_);
    return object ? std::any_cast<T>(object) : nullptr;
  }

 private:
  [[noreturn]] static void RaiseCastFailure();

  template <class T, class Source>
  static T Narrow(Source value) {
    if constexpr (std::is_same_v<T, bool>) {
      return value != 0;
    } else if constexpr (std::is_enum_v<T>) {
      return static_cast<T>(Narrow<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(value);
    } else {
      if constexpr (std::is_floating_point_v<Source>) {
        if (!(value >= static_cast<double>(std::numeric_limits<T>::min()) &&
              value <= static_cast<double>(std::numeric_limits<T>::max()))) {
          RaiseCastFailure();
        }
      } else if (!std::in_range<T>(value)) {
        RaiseCastFailure();
      }
      return static_cast<T>(value);
    }
  }

  std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::any> value_;
};

}  // namespace Pixova
