/*
 * Checks the colour text conversions. ParseColor turns a "#rrggbb" string or a listed colour name
 * into a ColorValue, and when the text is refused it parses the second argument instead.
 * PrintColor turns a value back into the first name listed for it, or into lower-case hex. The
 * tests pin down which inputs are refused and which name wins when two names share a value. They
 * also check that printing and then parsing gives back the same value, both for every listed name
 * and for sample values.
 */
#include <gtest/gtest.h>

#include <set>

#include "control/ColorParsing.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

constexpr std::u16string_view kFallback = u"#154575";
// Hex text is stored with its bytes reversed, so "#RRGGBB" becomes 0x00BBGGRR. For example,
// "#154575" gives 0x00754515 and "#C3DAF9" gives 0x00F9DAC3.
constexpr ColorValue kFallbackValue = 0x00754515;

TEST(ColorParsing, ParsesHexNamesAndFallsBack) {
  struct Case {
    std::u16string_view text;
    ColorValue expected;
  } cases[] = {
      {u"#ff0000", 0x000000FF},
      {u"#FF0000", 0x000000FF},
      {u"#C3DAF9", 0x00F9DAC3},
      {u"#c3dAf9", 0x00F9DAC3},
      {u"red", 0x000000FF},
      {u"RED", 0x000000FF},
      {u"lightgoldenrodyellow", 0x00D2FAFA},
      {u"Black", 0},
      {u"#FF00", kFallbackValue},     // too short
      {u"#GG0000", kFallbackValue},   // not hexadecimal
      {u"#FF00000", kFallbackValue},  // too long
      {u"FF0000", kFallbackValue},    // no "#"
      {u"Grey", kFallbackValue},      // only the listed spellings
      {u"LightGray", kFallbackValue},
      {u" Red", kFallbackValue},  // no trimming
      {u"Red ", kFallbackValue},
      {u"", kFallbackValue},
      {u"#\uFF10\uFF10\uFF10\uFF10\uFF10\uFF10", kFallbackValue},  // full-width digits
  };
  for (const auto& c : cases) {
    // The input is converted to UTF-8 only so that a failing case names its text in the message.
    EXPECT_EQ(ParseColor(c.text, kFallback), c.expected) << com::Utf16ToUtf8(c.text);
  }
}

TEST(ColorParsing, FallbackIsANameOrHexAndAnUnparsableFallbackGivesBlack) {
  // The fallback is parsed by the same rules, so the name "White" yields 0x00FFFFFF. When the
  // fallback fails too, the result is 0.
  EXPECT_EQ(ParseColor(u"nothing", u"White"), 0x00FFFFFFu);
  EXPECT_EQ(ParseColor(u"nothing", u"also nothing"), 0u);
}

TEST(ColorParsing, PrintsTheFirstNameOrLowerCaseHex) {
  struct Case {
    ColorValue color;
    std::u16string_view expected;
  } cases[] = {
      {0x00FFFFFF, u"White"},     {0x00F9DAC3, u"#c3daf9"}, {0x00FFFF00, u"Cyan"},
      {0x00FF00FF, u"Magenta"},   {0x00010203, u"#030201"}, {0x00000000, u"Black"},
      {0x00D3D3D3, u"LightGrey"}, {0x00ABCDEF, u"#efcdab"},
  };
  for (const auto& c : cases) {
    // A named value prints its name, so 0x00FFFF00 prints "Cyan" rather than its other name. Other
    // values print six lower-case hex digits in red, green, blue order, so 0x00010203 prints
    // "#030201".
    EXPECT_EQ(PrintColor(c.color), c.expected) << std::hex << c.color;
  }
}

TEST(ColorParsing, EveryNamedColourRoundTrips) {
  const auto names = ColorNames();
  ASSERT_EQ(names.size(), 140u);
  std::set<std::u16string_view> seenHex;
  for (const auto& entry : names) {
    const ColorValue byName = ParseColor(entry.name, u"");
    EXPECT_EQ(byName, ParseColor(entry.hex, u"")) << com::Utf16ToUtf8(entry.name);
    const std::u16string printed = PrintColor(byName);
    // insert reports true only for the first entry with a given hex, so entries are judged in
    // table order. The first holder of a value must print as itself. A later holder prints another
    // name that still parses to the same value.
    if (seenHex.insert(entry.hex).second) {
      // The first name of a value is the one printed.
      EXPECT_EQ(printed, entry.name);
    } else {
      EXPECT_NE(printed, entry.name);
      EXPECT_EQ(ParseColor(printed, u""), byName);
    }
  }
  // Cyan/Aqua and Magenta/Fuchsia are the two shared values.
  EXPECT_EQ(seenHex.size(), 138u);
}

TEST(ColorParsing, EveryValuePrintsToTextThatParsesBack) {
  for (ColorValue color : {0x00000001u, 0x00FEDCBAu, 0x00123456u, 0x00FFFFFEu, 0x00808080u}) {
    // Whether or not one of these values has a name, whatever PrintColor chooses must parse back
    // to it.
    EXPECT_EQ(ParseColor(PrintColor(color), u""), color) << std::hex << color;
  }
}

}  // namespace
}  // namespace Sendora
