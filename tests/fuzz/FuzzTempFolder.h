#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sendora_fuzz {

// A folder of the process's own for targets that read their input from files, made on first
// use and removed when the process ends. Never destroyed itself: the removal runs after the
// statics are gone.
inline const std::filesystem::path& TempFolder() {
  static const std::filesystem::path* const folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sendora-fuzz.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TempFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

}  // namespace sendora_fuzz
