#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace registry {

// A typed registry value: text (REG_SZ), a 32-bit number (REG_DWORD) or bytes (REG_BINARY).
using RegistryValue = std::variant<std::u16string, std::uint32_t, std::vector<std::uint8_t>>;

}  // namespace registry
