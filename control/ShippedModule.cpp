#include "control/ShippedModule.h"

#include <dlfcn.h>

namespace Sendora {

namespace fs = std::filesystem;

fs::path ShippedModule() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = self.parent_path().parent_path() / "lib" / "libsendora.so";
    if (fs::exists(installed, error)) return installed;
  }
  return SENDORA_MODULE_PATH;
}

com::HRESULT RegisterModule(const fs::path& module) {
  std::error_code error;
  const fs::path absolute = fs::absolute(module, error);
  void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return com::E_FAIL;
  using EntryPoint = com::HRESULT (*)();
  const auto call = reinterpret_cast<EntryPoint>(::dlsym(handle, "DllRegisterServer"));
  const com::HRESULT hr = call ? call() : com::E_FAIL;
  ::dlclose(handle);
  return hr;
}

}  // namespace Sendora
