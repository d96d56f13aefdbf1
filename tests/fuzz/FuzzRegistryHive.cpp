#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/registry/RegistryHive.h"
#include "tests/fuzz/FuzzTempFolder.h"

// A hive file as another program or a damaged disk may leave it: read, every key and value
// walked, then written back. What was read writes a file that reads as the same hive, so
// that a second write gives the same bytes.
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Walk(const registry::RegistryHive& hive, const std::u16string& key, int depth) {
  if (depth > 64) return;
  for (const std::u16string& name : hive.ValueNames(key)) {
    if (!hive.GetValue(key, name)) __builtin_trap();
    hive.GetText(key, name);
  }
  for (const std::u16string& sub : hive.SubKeys(key)) {
    const std::u16string path = key.empty() ? sub : key + u'\\' + sub;
    if (!hive.KeyExists(path)) __builtin_trap();
    Walk(hive, path, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool configured =
      ::setenv("XDG_CONFIG_HOME", sendora_fuzz::TempFolder().c_str(), 1) == 0;
  if (!configured) __builtin_trap();
  const fs::path file = registry::RegistryHive::FileOf(registry::Hive::CurrentUser);
  fs::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    // A damaged file is set aside and a new one keeps what could be read.
    Walk(registry::RegistryHive::Read(registry::Hive::CurrentUser), u"", 0);
  } catch (const std::runtime_error&) {
    return 0;  // cannot be read or written at all
  }
  // The files set aside would pile up, one for every damaged input.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
      fs::remove(entry.path());
    }
  }
  registry::RegistryHive::Change(registry::Hive::CurrentUser).Commit();
  const std::string written = FileText(file);
  registry::RegistryHive::Change(registry::Hive::CurrentUser).Commit();
  if (FileText(file) != written) __builtin_trap();
  return 0;
}
