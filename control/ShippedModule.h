#pragma once

#include <filesystem>

#include "platform/com/HResult.h"

namespace Sendora {

// A file a program ships with: `built` while the program runs from the build tree, else
// `installed`, relative to the installation prefix (the folder above the program's own), so
// that an unpacked package works wherever it lies and never reaches into a build tree.
std::filesystem::path ShippedFile(const std::filesystem::path& built,
                                  const std::filesystem::path& installed);

// The component module a program ships with: PREFIX/lib/sendora/libsendora.so once
// installed, else the one it was built with.
std::filesystem::path ShippedModule();

// Registers the classes of `module` through its own DllRegisterServer, as an installer does.
// E_FAIL when the module cannot be loaded or has no such entry point.
com::HRESULT RegisterModule(const std::filesystem::path& module);

}  // namespace Sendora
