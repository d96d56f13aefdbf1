/*
 * Stands in for COM in-process activation. A ProgID or a braced class identifier is resolved
 * through the classes hive, and the class's InprocServer32 module path is read from there. That
 * module is loaded with dlopen and asked for the class through its DllGetClassObject export.
 * Loaded modules are cached by path in one map under one mutex; a cached module is never closed,
 * so the pointers Load returns stay valid and CanUnloadModules can poll each one. CreateInstance
 * goes through GetClassObject for a class factory and asks that factory for the instance.
 */
#include "platform/registry/ClassActivation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/com/ClassFactory.h"
#include "platform/com/Unicode.h"
#include "platform/registry/RegistryHive.h"

namespace registry {
namespace {

using GetClassObjectFunction = com::HRESULT (*)(const com::Guid&, const com::Guid&, void**);
using CanUnloadFunction = com::HRESULT (*)();

struct LoadedModule {
  void* handle = nullptr;
  GetClassObjectFunction getClassObject = nullptr;
  CanUnloadFunction canUnload = nullptr;
};

std::mutex g_mutex;
// A function-local static, so the map is built on first use.
std::map<std::string, LoadedModule>& Modules() {
  static std::map<std::string, LoadedModule> modules;
  return modules;
}

// Returns a pointer into the map after the lock is released; std::map nodes do not move when
// others are inserted, so the pointer stays good.
const LoadedModule* Load(const std::string& path) {
  std::lock_guard lock(g_mutex);
  auto& modules = Modules();
  if (const auto found = modules.find(path); found != modules.end()) return &found->second;
  // RTLD_NOW resolves every symbol now, so a missing dependency fails here and not mid-call;
  // RTLD_LOCAL keeps one module's exports, all named alike, from answering another's look-ups.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  LoadedModule module{
      handle, reinterpret_cast<GetClassObjectFunction>(::dlsym(handle, "DllGetClassObject")),
      reinterpret_cast<CanUnloadFunction>(::dlsym(handle, "DllCanUnloadNow"))};
  // A library without DllGetClassObject is closed and not cached, so the next call tries dlopen
  // again; DllCanUnloadNow may be absent.
  if (!module.getClassObject) {
    ::dlclose(handle);
    return nullptr;
  }
  return &modules.emplace(path, module).first->second;
}

}  // namespace

std::optional<com::Guid> ResolveClass(std::u16string_view progIdOrClsid) {
  if (progIdOrClsid.starts_with(u"{")) {
    return com::Guid::Parse(com::Utf16ToUtf8(progIdOrClsid));
  }
  const RegistryHive hive = RegistryHive::Read(Hive::ClassesRoot);
  std::u16string progId(progIdOrClsid);
  std::optional<std::u16string> clsid = hive.GetText(progId + u"\\CLSID", u"");
  // CurVer names the versioned ProgID, as "Vendor.Class" to "Vendor.Class.1"; when that one has a
  // CLSID it wins, else the ProgID's own CLSID stays.
  if (const auto current = hive.GetText(progId + u"\\CurVer", u"")) {
    if (const auto versioned = hive.GetText(*current + u"\\CLSID", u"")) clsid = versioned;
  }
  if (!clsid) return std::nullopt;
  return com::Guid::Parse(com::Utf16ToUtf8(*clsid));
}

com::HRESULT GetClassObject(std::u16string_view progIdOrClsid, const com::Guid& iid,
                            void** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  std::optional<std::u16string> module;
  // Reading the hive can also throw when neither XDG_CONFIG_HOME nor HOME is set, or when its lock
  // cannot be taken; that ends in REGDB_E_CLASSNOTREG as well.
  try {
    const std::optional<com::Guid> clsid = ResolveClass(progIdOrClsid);
    if (!clsid) return com::REGDB_E_CLASSNOTREG;
    const RegistryHive hive = RegistryHive::Read(Hive::ClassesRoot);
    module =
        hive.GetText(u"CLSID\\" + com::Utf8ToUtf16(clsid->ToString()) + u"\\InprocServer32", u"");
    // An empty module path counts as an unregistered class, not as a module that fails to load.
    if (!module || module->empty()) return com::REGDB_E_CLASSNOTREG;
    const LoadedModule* loaded = Load(com::Utf16ToUtf8(*module));
    if (!loaded) return com::E_FAIL;
    return loaded->getClassObject(*clsid, iid, object);
  } catch (const std::exception&) {
    // A damaged classes hive: no class can be found in it.
    return com::REGDB_E_CLASSNOTREG;
  }
}

com::HRESULT CreateInstance(std::u16string_view progIdOrClsid, const com::Guid& iid,
                            void** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  void* factory = nullptr;
  const com::HRESULT hr = GetClassObject(progIdOrClsid, com::IClassFactory::Iid(), &factory);
  if (com::Failed(hr)) return hr;
  // `owned` holds the factory only for this call; the instance is asked for with no outer object.
  auto owned = com::ComPtr<com::IClassFactory>::Adopt(static_cast<com::IClassFactory*>(factory));
  return owned->CreateInstance(nullptr, iid, object);
}

com::HRESULT CanUnloadModules() {
  std::lock_guard lock(g_mutex);
  for (const auto& [path, module] : Modules()) {
    // The first module answering anything but S_OK makes the result S_FALSE; a module without
    // DllCanUnloadNow counts as able. The mutex is held while modules run, so one calling back
    // into Load here would deadlock.
    if (module.canUnload && module.canUnload() != com::S_OK) return com::S_FALSE;
  }
  return com::S_OK;
}

}  // namespace registry
