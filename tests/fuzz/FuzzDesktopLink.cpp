#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shell/ShellLink.h"
#include "tests/fuzz/FuzzTempFolder.h"

// A `.desktop` file found in a folder the visitor browses, read as a link: its target, when it
// has one, is an absolute path with no "." or ".." left in it, and no NUL, which would make
// the system open another file than the one named.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path link = sendora_fuzz::TempFolder() / "link.desktop";
  {
    std::ofstream out(link, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::optional<fs::path> target = shell::ShellLink::Target(link);
  if (target.has_value() != shell::ShellLink::IsLink(link)) __builtin_trap();
  if (target) {
    if (!target->is_absolute() || target->native().find('\0') != std::string::npos) {
      __builtin_trap();
    }
    for (const fs::path& part : *target) {
      if (part == "." || part == "..") __builtin_trap();
    }
  }
  return 0;
}
