#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <vector>

#include "platform/com/MemberList.h"

namespace Sendora {

enum class ClassKind { Control, MainControl, Object };

// One class of the module as it is registered.
struct ClassInfo {
  std::u16string_view name;
  com::Guid clsid;
  ClassKind kind;
  std::u16string_view progId;  // version-independent
  std::u16string_view description;
  std::int32_t toolboxBitmap = 0;  // resource number; 0 for objects
  // Creates an instance answering `iid`; null when the module does not build this class yet.
  com::HRESULT (*create)(const com::Guid& iid, void** object) = nullptr;
  // The members script reaches on an instance; null for a class without script members.
  std::vector<com::MemberDescription> (*members)() = nullptr;
};

constexpr std::int32_t kControlMiscStatus = 131457;

// The classes in registration order.
std::span<const ClassInfo> ClassTable();
const ClassInfo* FindClass(const com::Guid& clsid);

// The shared type library: identifier, version 1.0, locale 1033.
const com::Guid& TypeLibraryId();
constexpr std::u16string_view kTypeLibraryDescription = u"Tarvix Sendora 3.5 Control";

}  // namespace Sendora
