/*
 * Locates the files the program ships with, and registers a module by calling its own entry point.
 */
#include "control/ShippedModule.h"

#include <dlfcn.h>

#include <algorithm>

namespace Sendora {

namespace fs = std::filesystem;

fs::path ShippedFile(const fs::path& built, const fs::path& installed) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  // Without /proc/self/exe the build-tree path is used.
  if (error) return built;
  const fs::path buildTree = fs::weakly_canonical(SENDORA_BINARY_DIR, error);
  // buildTree being a path prefix of the executable decides it: with build tree /b, /b/bin/app
  // uses `built`, while /opt/p/bin/app gives /opt/p/installed.
  const auto inside = std::mismatch(buildTree.begin(), buildTree.end(), self.begin(), self.end());
  if (!error && inside.first == buildTree.end()) return built;
  return self.parent_path().parent_path() / installed;
}

fs::path ShippedModule() {
  return ShippedFile(SENDORA_MODULE_PATH, SENDORA_INSTALLED_MODULE);
}

com::HRESULT RegisterModule(const fs::path& module) {
  std::error_code error;
  const fs::path absolute = fs::absolute(module, error);
  // RTLD_NOW makes the load fail on unresolved symbols instead of at a later call.
  void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return com::E_FAIL;
  using EntryPoint = com::HRESULT (*)();
  const auto call = reinterpret_cast<EntryPoint>(::dlsym(handle, "DllRegisterServer"));
  const com::HRESULT hr = call ? call() : com::E_FAIL;
  ::dlclose(handle);
  return hr;
}

}  // namespace Sendora
