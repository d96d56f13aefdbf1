#pragma once

#include <optional>
#include <string_view>

#include "platform/com/Unknown.h"

namespace registry {

// The class identifier of a ProgID ("Vendor.Class" or "Vendor.Class.1", following CurVer), or
// of a class identifier in braces; empty when the classes hive does not know it.
std::optional<com::Guid> ResolveClass(std::u16string_view progIdOrClsid);

// What CoCreateInstance does for an in-process class: looks the class up in the classes hive,
// loads its module with dlopen and asks the module's DllGetClassObject for an instance
// answering `iid`. REGDB_E_CLASSNOTREG for an unknown class, E_FAIL when the module cannot be
// loaded. Modules stay loaded for the life of the process.
com::HRESULT CreateInstance(std::u16string_view progIdOrClsid, const com::Guid& iid, void** object);
// The class object itself (CoGetClassObject), answering `iid`; the same look-up and errors.
com::HRESULT GetClassObject(std::u16string_view progIdOrClsid, const com::Guid& iid, void** object);

// Asks every module loaded by CreateInstance whether it can be unloaded; S_OK when all can.
com::HRESULT CanUnloadModules();

}  // namespace registry
