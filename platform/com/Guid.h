#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace com {

// A 128-bit interface or class identifier in the registry's text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  static std::optional<Guid> Parse(std::string_view text);
  // A new random (version 4) identifier.
  static Guid Create();
  std::string ToString() const;

  bool operator==(const Guid&) const = default;
  auto operator<=>(const Guid&) const = default;
};

// Literal form for interface ids: ParseGuidLiteral("{...}") in constant tables.
Guid ParseGuidLiteral(std::string_view text);

}  // namespace com
