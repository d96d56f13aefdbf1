// The four entry points of libsendora.so, and what loading and unloading the module does.
#include <dlfcn.h>

#include <filesystem>

#include "control/ClassObject.h"
#include "control/ClassTable.h"
#include "control/ModuleReference.h"
#include "control/Registration.h"
#include "pixova/Common/Library.h"

namespace {

// The imaging library lives as long as the module is loaded, with LZW enabled.
struct ModuleLifetime {
  ModuleLifetime() { Pixova::SetLzwEnabled(true); }
  Pixova::LibraryScope library;
};
const ModuleLifetime g_lifetime;

std::filesystem::path ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path(info.dli_fname) : path;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) com::HRESULT DllGetClassObject(const com::Guid& clsid,
                                                                      const com::Guid& iid,
                                                                      void** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  const Sendora::ClassInfo* info = Sendora::FindClass(clsid);
  if (!info || !info->create) return com::CLASS_E_CLASSNOTAVAILABLE;
  return com::MakeObject<Sendora::ClassObject>(*info)->QueryInterface(iid, object);
}

__attribute__((visibility("default"))) com::HRESULT DllCanUnloadNow() {
  return Sendora::ModuleReference::Count() == 0 ? com::S_OK : com::S_FALSE;
}

__attribute__((visibility("default"))) com::HRESULT DllRegisterServer() {
  const std::filesystem::path path = ModulePath();
  if (path.empty()) return com::SELFREG_E_CLASS;
  return Sendora::RegisterServer(path);
}

__attribute__((visibility("default"))) com::HRESULT DllUnregisterServer() {
  return Sendora::UnregisterServer();
}

}  // extern "C"
