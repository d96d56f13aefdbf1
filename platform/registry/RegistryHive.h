#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryValue.h"

namespace registry {

enum class Hive {
  ClassesRoot,   // class registration
  CurrentUser,   // per-user settings
  LocalMachine,  // per-machine settings
};

// One hive held in memory: keys named by backslash paths (matched without regard to ASCII
// case, kept in the case first written), each with named values; "" is the default value.
//
// A hive lives in one file under $XDG_CONFIG_HOME/sendora/registry (~/.config when unset).
// Open reads it; Commit writes the whole hive to a temporary file and renames it over the old
// one, under an exclusive lock held from Open to Commit, so that two processes changing the
// same hive do not lose each other's changes and a reader never sees half a file.
//
// A file that cannot be read whole (a hand edit gone wrong, a foreign file) would stop every
// later change. Opening it therefore sets it aside, renamed beside it and kept as it was, and
// starts a new file holding every key and value that could still be read; standard error
// says so once, naming both files and the lines left out.
class RegistryHive final {
 public:
  // Opens for reading only (no lock is kept once a damaged file has been set aside).
  static RegistryHive Read(Hive hive);
  // Opens for a change; the lock is held until Commit or destruction.
  static RegistryHive Change(Hive hive);

  RegistryHive(RegistryHive&& other) noexcept;
  RegistryHive& operator=(RegistryHive&&) = delete;
  ~RegistryHive();

  static std::filesystem::path FileOf(Hive hive);

  bool KeyExists(std::u16string_view key) const;
  // Creates the key and its parents.
  void CreateKey(std::u16string_view key);
  // Removes the key with its values and every key below it; false when it did not exist.
  bool DeleteTree(std::u16string_view key);
  void SetValue(std::u16string_view key, std::u16string_view name, RegistryValue value);
  std::optional<RegistryValue> GetValue(std::u16string_view key, std::u16string_view name) const;
  std::optional<std::u16string> GetText(std::u16string_view key, std::u16string_view name) const;
  // The names of the direct sub-keys, in order.
  std::vector<std::u16string> SubKeys(std::u16string_view key) const;
  std::vector<std::u16string> ValueNames(std::u16string_view key) const;

  // Writes the hive; raises std::system_error when the file cannot be written.
  void Commit();

 private:
  struct Key {
    std::u16string name;  // the full path as first written
    std::map<std::u16string, std::pair<std::u16string, RegistryValue>> values;  // folded name
  };

  // Where a file stopped being readable: the first such line and how many were left out.
  struct Damage {
    std::size_t firstLine = 0;
    std::size_t lines = 0;
  };

  RegistryHive(Hive hive, int lockFd);
  // Reads the file, leaving out what cannot be read; nothing when it was read whole.
  std::optional<Damage> Load();
  // Under the lock: the damaged file renamed aside, a new one with what was read.
  void SetAside(const Damage& damage);
  static std::u16string Fold(std::u16string_view path);
  static std::u16string Normalize(std::u16string_view path);

  Hive hive_;
  int lock_fd_ = -1;
  std::map<std::u16string, Key> keys_;  // by folded path
};

}  // namespace registry
