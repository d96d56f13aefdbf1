#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace crypto {

// Standard alphabet with padding.
std::string Base64Encode(std::span<const std::uint8_t> data);

}  // namespace crypto
