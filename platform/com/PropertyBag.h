#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace com {

// Named values handed to an embedded object: the parameters of its object tag when it is
// loaded, and what it writes when asked to save itself. Names are matched exactly.
class PropertyBag final {
 public:
  using Entry = std::pair<std::u16string, Variant>;

  // The value converted to `type` by the automation rules. E_INVALIDARG when the bag holds
  // no such name; the conversion's error when the value does not convert.
  HRESULT Read(std::u16string_view name, VarType type, Variant& out) const;
  // Null when absent.
  const Variant* Find(std::u16string_view name) const;
  // Replaces an entry of the same name, keeping its position.
  void Write(std::u16string_view name, Variant value);

  std::span<const Entry> Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// An object that can be initialised from, and saved to, a property bag.
class IPersistPropertyBag : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(const PropertyBag& bag) = 0;
  virtual HRESULT Save(PropertyBag& bag) = 0;

 protected:
  ~IPersistPropertyBag() = default;
};

}  // namespace com
