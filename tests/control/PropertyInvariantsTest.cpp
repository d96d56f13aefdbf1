/*
 * Fuzzes the control's property dispatch. Twenty thousand times it picks a random row of
 * PropertyTable, writes a random automation argument to that property through Invoke, checks that
 * the HRESULT is success or an allowed conversion refusal, and reads the property back through the
 * control's PropertyRecord to confirm the stored value obeys that row's rule. A final pass
 * re-checks every property, since one write can change another. RandomText and RandomArgument
 * produce the inputs, and ExpectWithinRules holds the checks for each kind.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "control/Sendora3.h"
#include "platform/com/Unicode.h"

namespace Sendora {
namespace {

// Texts made of the characters the parsers care about, plus blanks and non-ASCII.
std::u16string RandomText(std::mt19937& random) {
  // Digits, hex letters, '#', separators and names such as White feed the colour, enumeration and
  // list parsers. The last character is a surrogate pair, and size() counts UTF-16 code units, so
  // a single pick can put a lone surrogate into the text.
  static constexpr std::u16string_view kAlphabet =
      u"0123456789#abcdefABCDEFxyzRWhite;,.- \n\u00E9\u212A\U0001F600";
  std::uniform_int_distribution<int> lengthOf(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::u16string text;
  for (int n = lengthOf(random); n > 0; --n) text.push_back(kAlphabet[pick(random)]);
  return text;
}

// Covers a null string, any 32-bit integer, small integers around the usual ranges, a boolean, a
// run of up to 5000 characters to exceed length limits, a fractional double and random text.
// Invoke's conversion may refuse some of these for a given property.
com::Variant RandomArgument(std::mt19937& random) {
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
      return com::Variant(com::Bstr());
    case 1:
      return com::Variant(std::int32_t(random()));
    case 2:
      return com::Variant(std::uniform_int_distribution<std::int32_t>(-2, 600)(random));
    case 3:
      return com::Variant(random() % 2 == 0);
    case 4:
      return com::Variant(
          std::u16string(std::uniform_int_distribution<int>(0, 5000)(random), u'x'));
    case 5:
      return com::Variant(static_cast<double>(std::int32_t(random())) / 7.0);
    default:
      return com::Variant(RandomText(random));
  }
}

// Whatever is written, every property reads back a value its rules allow.
void ExpectWithinRules(const PropertyRecord& record, const PropertyInfo& info) {
  const std::string name = com::Utf16ToUtf8(info.name);
  switch (info.kind) {
    case PropertyKind::Integer: {
      const std::int32_t value = record.Integer(info.id);
      // A value is accepted if it lies in [minimum, maximum], if it is the replacement the rule
      // substitutes for out-of-range input (below or above), or if it is -1 where the rule keeps
      // that value.
      const bool inRange = value >= info.rule.minimum && value <= info.rule.maximum;
      const bool replaced = value == info.rule.below || value == info.rule.above;
      EXPECT_TRUE(inRange || replaced || (info.rule.keepsMinusOne && value == -1))
          << name << "=" << value;
      break;
    }
    case PropertyKind::Color: {
      const ColorValue color = record.Color(info.id);
      // A colour uses only the low 24 bits, and its text form must parse back to the same value,
      // so the text and numeric reads agree.
      EXPECT_EQ(color >> 24, 0u) << name;
      EXPECT_EQ(ParseColor(record.GetText(info.id), u""), color) << name;
      break;
    }
    case PropertyKind::Enumeration: {
      const std::int32_t value = record.EnumerationValue(info.id);
      EXPECT_TRUE(value >= 0 && value <= info.words().maximum) << name << "=" << value;
      // The text of an enumeration is its value as a single digit, which holds only while no
      // enumeration exceeds nine.
      EXPECT_EQ(record.GetText(info.id), std::u16string(1, char16_t(u'0' + value))) << name;
      break;
    }
    case PropertyKind::Text: {
      const std::u16string text = record.Text(info.id);
      const bool accepted = text.size() >= static_cast<std::size_t>(info.minLength) &&
                            text.size() <= static_cast<std::size_t>(info.maxLength);
      // A text outside its length limits can only be the row's fallback text or its null text.
      EXPECT_TRUE(accepted || text == info.fallbackText || text == info.nullText) << name;
      break;
    }
    case PropertyKind::ReadOnlyText:
      // A read-only text keeps its initial value whatever is written.
      EXPECT_EQ(record.Text(info.id), info.initialText) << name;
      break;
    default:
      break;
  }
}

TEST(PropertyInvariants, RandomWritesThroughInvokeKeepEveryValueWithinItsRules) {
  std::mt19937 random(20261213);
  auto control = com::MakeObject<Sendora3>();
  const auto table = PropertyTable();
  std::uniform_int_distribution<std::size_t> pickProperty(0, table.size() - 1);
  for (int i = 0; i < 20000; ++i) {
    const PropertyInfo& info = table[pickProperty(random)];
    com::Variant args[] = {RandomArgument(random)};
    const com::HRESULT hr = control->Invoke(static_cast<com::DISPID>(info.id),
                                            com::DISPATCH_PROPERTYPUT, args, nullptr, nullptr);
    // Only the automation conversion of the argument may refuse a write.
    EXPECT_TRUE(hr == com::S_OK || hr == com::DISP_E_TYPEMISMATCH || hr == com::DISP_E_OVERFLOW ||
                (info.kind == PropertyKind::Collection && hr == com::DISP_E_MEMBERNOTFOUND))
        << com::Utf16ToUtf8(info.name) << " " << std::hex << hr;
    // The check runs after every write, so a failure names the write that caused it.
    ExpectWithinRules(control->Properties(), info);
  }
  // A final sweep covers properties changed as a side effect of writing another one, such as
  // Layout and PaneLayout, which share one value.
  for (const auto& info : table) ExpectWithinRules(control->Properties(), info);
}

}  // namespace
}  // namespace Sendora
