#pragma once

#include <cstdint>
#include <string_view>

#include "platform/registry/RegistryHive.h"

namespace registry {

// Binary registry values. Every failure raises an exception of the library's error tree:
// "Unable to open registry key." when the key cannot be opened or created, "Unable to read
// registry value." when the value is missing, of another type or cannot be stored.
class RegistryWorks final {
 public:
  // The value's size in bytes.
  static void GetRegDataSize(Hive hive, std::u16string_view key, std::u16string_view name,
                             std::uint32_t* size);
  // Reads up to `size` bytes into `data`.
  static void ReadRegData(std::uint32_t size, Hive hive, std::u16string_view key,
                          std::u16string_view name, std::uint8_t* data);
  // Stores `size` bytes as a binary value, creating the key when needed.
  static void WriteRegData(const std::uint8_t* data, Hive hive, std::u16string_view key,
                           std::u16string_view name, std::uint32_t size);
};

}  // namespace registry
