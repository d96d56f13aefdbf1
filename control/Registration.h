#pragma once

#include <filesystem>

#include "platform/com/HResult.h"

namespace Sendora {

// Writes the entries of every class the module builds, in class order, and the type library's,
// into the classes hive; `module` is the module's full path. Registering again replaces each
// class key as a whole. SELFREG_E_CLASS when the hive cannot be written.
com::HRESULT RegisterServer(const std::filesystem::path& module);
// Removes the ProgID and class keys and the type library's; the shared CLSID key stays.
com::HRESULT UnregisterServer();

}  // namespace Sendora
