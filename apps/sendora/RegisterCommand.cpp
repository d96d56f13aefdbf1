/*
 * Implements register and unregister by loading the control's module and calling its
 * DllRegisterServer or DllUnregisterServer entry point. Both commands share CallEntryPoint, which
 * takes at most one module path and defaults to the shipped module. It exits with 2 for bad usage
 * and 1 for any load, lookup or call failure.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/sendora/Commands.h"
#include "control/ShippedModule.h"
#include "platform/com/HResult.h"
#include "platform/registry/RegistryHive.h"

namespace sendora_cli {
namespace {

namespace fs = std::filesystem;

// Loads the module and calls one of its registration entry points, as regsvr32 does.
int CallEntryPoint(std::span<const std::string_view> args, const char* entryPoint,
                   const char* command, const char* done) {
  // A lone argument starting with '-' is taken as an option, not a path, and gets the usage line.
  if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("-"))) {
    std::fprintf(stderr, "usage: sendora %s [MODULE]\n", command);
    return 2;
  }
  const fs::path module = args.empty() ? Sendora::ShippedModule() : fs::path(args[0]);
  std::error_code error;
  const fs::path absolute = fs::absolute(module, error);
  // RTLD_NOW resolves all symbols at load, so a module with missing dependencies fails here rather
  // than at the call.
  void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "sendora %s: cannot load %s: %s\n", command, absolute.c_str(),
                 ::dlerror());
    return 1;
  }
  using EntryPoint = com::HRESULT (*)();
  const auto call = reinterpret_cast<EntryPoint>(::dlsym(handle, entryPoint));
  if (!call) {
    std::fprintf(stderr, "sendora %s: %s has no %s\n", command, absolute.c_str(), entryPoint);
    ::dlclose(handle);
    return 1;
  }
  const com::HRESULT hr = call();
  ::dlclose(handle);
  if (com::Failed(hr)) {
    // The hint names the file that backs the classes-root hive.
    std::fprintf(stderr, "sendora %s: %s failed (0x%08X); is %s writable?\n", command, entryPoint,
                 static_cast<unsigned>(hr),
                 registry::RegistryHive::FileOf(registry::Hive::ClassesRoot).c_str());
    return 1;
  }
  std::printf("%s %s\n", done, absolute.c_str());
  return 0;
}

}  // namespace

int RunRegister(std::span<const std::string_view> args) {
  return CallEntryPoint(args, "DllRegisterServer", "register", "registered");
}

int RunUnregister(std::span<const std::string_view> args) {
  return CallEntryPoint(args, "DllUnregisterServer", "unregister", "unregistered");
}

}  // namespace sendora_cli
