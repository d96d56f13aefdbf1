#pragma once

#include <filesystem>

#include "platform/com/HResult.h"

namespace Sendora {

// The component module a program ships with: the one installed beside it (../lib), else the
// one it was built with.
std::filesystem::path ShippedModule();

// Registers the classes of `module` through its own DllRegisterServer, as an installer does.
// E_FAIL when the module cannot be loaded or has no such entry point.
com::HRESULT RegisterModule(const std::filesystem::path& module);

}  // namespace Sendora
