#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Sendora {

// 24-bit RGB laid out as 0x00BBGGRR (red in the low byte).
using ColorValue = std::uint32_t;

struct NamedColor {
  std::u16string_view name;
  // "#RRGGBB", upper-case digits.
  std::u16string_view hex;
};

// The 140 named colours in lookup order; where two names share a value the first one is
// the name printed.
std::span<const NamedColor> ColorNames();

// A colour name (any letter case, no blanks) or "#" and six hexadecimal digits. Text that
// is neither gives the colour of `fallback`, and black when the fallback does not parse either.
ColorValue ParseColor(std::u16string_view text, std::u16string_view fallback);

// The colour's name when the table has one, otherwise "#rrggbb" in lower case.
std::u16string PrintColor(ColorValue color);

}  // namespace Sendora
