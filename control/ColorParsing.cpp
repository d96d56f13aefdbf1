/*
 * Converts between color text and ColorValue numbers, which hold red in the low byte, green in the
 * next and blue in the third. ParseColor accepts "#RRGGBB" in any letter case or a table name
 * matched without regard to ASCII case. If the main text fails it tries the fallback text the same
 * way, and returns 0 when both fail. PrintColor goes the other way: it writes lowercase "#rrggbb"
 * and swaps that for the first table name with the same hex, if there is one. ColorNames exposes
 * the same table the two lookups scan.
 */
#include "control/ColorParsing.h"

#include <array>
#include <optional>

#include "control/TextCase.h"

namespace Sendora {
namespace {

// Each entry pairs a name with "#RRGGBB" text. Both lookups scan the table in order, so where two
// names share a hex, as Cyan and Aqua do, PrintColor returns the earlier one.
constexpr std::array<NamedColor, 140> kColorNames = {{
    {u"Snow", u"#FFFAFA"},
    {u"MistyRose", u"#FFE4E1"},
    {u"Seashell", u"#FFF5EE"},
    {u"BlanchedAlmond", u"#FFEBCD"},
    {u"PapayaWhip", u"#FFEFD5"},
    {u"FloralWhite", u"#FFFAF0"},
    {u"Cornsilk", u"#FFF8DC"},
    {u"LemonChiffon", u"#FFFACD"},
    {u"Ivory", u"#FFFFF0"},
    {u"LightYellow", u"#FFFFE0"},
    {u"Honeydew", u"#F0FFF0"},
    {u"MintCream", u"#F5FFFA"},
    {u"Azure", u"#F0FFFF"},
    {u"LightCyan", u"#E0FFFF"},
    {u"AliceBlue", u"#F0F8FF"},
    {u"GhostWhite", u"#F8F8FF"},
    {u"LavenderBlush", u"#FFF0F5"},
    {u"PeachPuff", u"#FFDAB9"},
    {u"Bisque", u"#FFE4C4"},
    {u"NavajoWhite", u"#FFDEAD"},
    {u"Moccasin", u"#FFE4B5"},
    {u"Pink", u"#FFC0CB"},
    {u"LightPink", u"#FFB6C1"},
    {u"LightSalmon", u"#FFA07A"},
    {u"Aquamarine", u"#7FFFD4"},
    {u"HotPink", u"#FF69B4"},
    {u"Tomato", u"#FF6347"},
    {u"Coral", u"#FF7F50"},
    {u"Red", u"#FF0000"},
    {u"OrangeRed", u"#FF4500"},
    {u"DarkOrange", u"#FF8C00"},
    {u"Orange", u"#FFA500"},
    {u"Gold", u"#FFD700"},
    {u"Yellow", u"#FFFF00"},
    {u"GreenYellow", u"#ADFF2F"},
    {u"Chartreuse", u"#7FFF00"},
    {u"Lime", u"#00FF00"},
    {u"SpringGreen", u"#00FF7F"},
    {u"Cyan", u"#00FFFF"},
    {u"Aqua", u"#00FFFF"},
    {u"DeepSkyBlue", u"#00BFFF"},
    {u"DodgerBlue", u"#1E90FF"},
    {u"Blue", u"#0000FF"},
    {u"Magenta", u"#FF00FF"},
    {u"Fuchsia", u"#FF00FF"},
    {u"DeepPink", u"#FF1493"},
    {u"LawnGreen", u"#7CFC00"},
    {u"MediumSpringGreen", u"#00FA9A"},
    {u"DarkTurquoise", u"#00CED1"},
    {u"MediumBlue", u"#0000CD"},
    {u"DarkViolet", u"#9400D3"},
    {u"DarkRed", u"#8B0000"},
    {u"Maroon", u"#800000"},
    {u"Olive", u"#808000"},
    {u"Green", u"#008000"},
    {u"DarkCyan", u"#008B8B"},
    {u"Teal", u"#008080"},
    {u"DarkBlue", u"#00008B"},
    {u"Navy", u"#000080"},
    {u"Indigo", u"#4B0082"},
    {u"DarkMagenta", u"#8B008B"},
    {u"Purple", u"#800080"},
    {u"DarkGreen", u"#006400"},
    {u"Salmon", u"#FA8072"},
    {u"PaleGreen", u"#98FB98"},
    {u"LightSkyBlue", u"#87CEFA"},
    {u"OldLace", u"#FDF5E6"},
    {u"LightGoldenrodYellow", u"#FAFAD2"},
    {u"SandyBrown", u"#F4A460"},
    {u"MediumVioletRed", u"#C71585"},
    {u"Crimson", u"#DC143C"},
    {u"DarkGoldenrod", u"#B8860B"},
    {u"AntiqueWhite", u"#FAEBD7"},
    {u"Wheat", u"#F5DEB3"},
    {u"LightCoral", u"#F08080"},
    {u"Khaki", u"#F0E68C"},
    {u"LightGreen", u"#90EE90"},
    {u"SkyBlue", u"#87CEEB"},
    {u"Violet", u"#EE82EE"},
    {u"DarkSalmon", u"#E9967A"},
    {u"CornflowerBlue", u"#6495ED"},
    {u"MediumSlateBlue", u"#7B68EE"},
    {u"Turquoise", u"#40E0D0"},
    {u"RoyalBlue", u"#4169E1"},
    {u"BlueViolet", u"#8A2BE2"},
    {u"Chocolate", u"#D2691E"},
    {u"Goldenrod", u"#DAA520"},
    {u"SaddleBrown", u"#8B4513"},
    {u"Linen", u"#FAF0E6"},
    {u"Lavender", u"#E6E6FA"},
    {u"PaleGoldenrod", u"#EEE8AA"},
    {u"PaleTurquoise", u"#AFEEEE"},
    {u"YellowGreen", u"#9ACD32"},
    {u"LimeGreen", u"#32CD32"},
    {u"FireBrick", u"#B22222"},
    {u"LightSeaGreen", u"#20B2AA"},
    {u"DarkOrchid", u"#9932CC"},
    {u"OliveDrab", u"#6B8E23"},
    {u"ForestGreen", u"#228B22"},
    {u"MidnightBlue", u"#191970"},
    {u"Beige", u"#F5F5DC"},
    {u"BurlyWood", u"#DEB887"},
    {u"PowderBlue", u"#B0E0E6"},
    {u"LightBlue", u"#ADD8E6"},
    {u"MediumAquamarine", u"#66CDAA"},
    {u"MediumPurple", u"#9370DB"},
    {u"Orchid", u"#DA70D6"},
    {u"PaleVioletRed", u"#DB7093"},
    {u"IndianRed", u"#CD5C5C"},
    {u"Peru", u"#CD853F"},
    {u"MediumTurquoise", u"#48D1CC"},
    {u"SlateBlue", u"#6A5ACD"},
    {u"MediumOrchid", u"#BA55D3"},
    {u"Brown", u"#A52A2A"},
    {u"Sienna", u"#A0522D"},
    {u"SeaGreen", u"#2E8B57"},
    {u"LightSteelBlue", u"#B0C4DE"},
    {u"Plum", u"#DDA0DD"},
    {u"Tan", u"#D2B48C"},
    {u"MediumSeaGreen", u"#3CB371"},
    {u"SteelBlue", u"#4682B4"},
    {u"DarkKhaki", u"#BDB76B"},
    {u"DarkOliveGreen", u"#556B2F"},
    {u"DarkSlateBlue", u"#483D8B"},
    {u"Thistle", u"#D8BFD8"},
    {u"RosyBrown", u"#BC8F8F"},
    {u"DarkSeaGreen", u"#8FBC8F"},
    {u"CadetBlue", u"#5F9EA0"},
    {u"DarkSlateGray", u"#2F4F4F"},
    {u"LightSlateGray", u"#778899"},
    {u"SlateGray", u"#708090"},
    {u"White", u"#FFFFFF"},
    {u"WhiteSmoke", u"#F5F5F5"},
    {u"Gainsboro", u"#DCDCDC"},
    {u"LightGrey", u"#D3D3D3"},
    {u"Silver", u"#C0C0C0"},
    {u"DarkGray", u"#A9A9A9"},
    {u"Gray", u"#808080"},
    {u"DimGray", u"#696969"},
    {u"Black", u"#000000"},
}};

// Gives 0 to 15 for a hex digit and -1 for anything else; letters are upper-cased first, so u'b'
// and u'B' both give 11.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = AsciiUpper(c);
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "#RRGGBB" in either letter case; nothing for any other text.
std::optional<ColorValue> ParseHexColor(std::u16string_view text) {
  // The length must be exactly 7, so short forms such as "#FFF" and text with spaces around it are
  // rejected.
  if (text.size() != 7 || text[0] != u'#') return std::nullopt;
  ColorValue rgb = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    // Each digit shifts in four bits: "#102030" ends with rgb at 0x102030, which the return below
    // swaps to 0x302010.
    rgb = (rgb << 4) | static_cast<ColorValue>(digit);
  }
  // Read as RRGGBB, stored with red in the low byte.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::optional<ColorValue> ParseColorText(std::u16string_view text) {
  if (auto hex = ParseHexColor(text)) return hex;
  // Seven characters starting with '#' that failed as hex are not tried as names, since no table
  // name starts with '#'.
  if (text.size() == 7 && text[0] == u'#') return std::nullopt;
  for (const auto& entry : kColorNames) {
    // A name resolves through its own hex text, so "Red" and "#FF0000" give the same value.
    if (EqualsIgnoringAsciiCase(entry.name, text)) return ParseHexColor(entry.hex);
  }
  return std::nullopt;
}

}  // namespace

// A view of the static table, valid for the whole program.
std::span<const NamedColor> ColorNames() {
  return kColorNames;
}

ColorValue ParseColor(std::u16string_view text, std::u16string_view fallback) {
  // The fallback is tried only when text fails. When both fail the result is 0, the same value
  // "#000000" gives.
  if (auto color = ParseColorText(text)) return *color;
  if (auto color = ParseColorText(fallback)) return *color;
  return 0;
}

std::u16string PrintColor(ColorValue color) {
  // Lowercase digits are used here; the table's uppercase hex still matches because the comparison
  // below ignores ASCII case.
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string hex = u"#";
  // Bytes are written low byte first, so red comes first: 0x302010 prints as "#102030".
  for (int shift : {0, 8, 16}) {
    const unsigned byte = (color >> shift) & 0xFF;
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xF]);
  }
  for (const auto& entry : kColorNames) {
    // The first table entry with this hex wins; for example, 0x0000FF prints "#ff0000", which
    // matches Red.
    if (EqualsIgnoringAsciiCase(entry.hex, hex)) return std::u16string(entry.name);
  }
  // A value with no table name comes back as its "#rrggbb" text.
  return hex;
}

}  // namespace Sendora
