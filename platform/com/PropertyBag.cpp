/*
 * Keeps a bag's entries in a vector, in order of first write, and looks names up by a linear,
 * case-sensitive comparison; also defines the property-bag persistence interface id.
 */
#include "platform/com/PropertyBag.h"

#include <algorithm>

namespace com {

const Guid& IPersistPropertyBag::Iid() {
  static const Guid iid = ParseGuidLiteral("{37D84F60-42CB-11CE-8135-00AA004BB851}");
  return iid;
}

HRESULT PropertyBag::Read(std::u16string_view name, VarType type, Variant& out) const {
  const Variant* value = Find(name);
  if (!value) return E_INVALIDARG;
  // Only `out` receives the converted copy; the stored value stays as it was.
  return value->ChangeType(type, out);
}

const Variant* PropertyBag::Find(std::u16string_view name) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.first == name; });
  return found == entries_.end() ? nullptr : &found->second;
}

void PropertyBag::Write(std::u16string_view name, Variant value) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.first == name; });
  // Because Write replaces, each name is stored at most once, so Find's first match is the only
  // one.
  if (found != entries_.end()) {
    found->second = std::move(value);
  } else {
    entries_.emplace_back(std::u16string(name), std::move(value));
  }
}

}  // namespace com
