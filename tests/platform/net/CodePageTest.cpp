/*
 * Checks conversion of UTF-16 text into a code page's bytes, with UTF-8 as the fallback, the
 * charset name given for each code page, and that every code page in the list has an iconv
 * encoding. The conversion cases are parameterised and printed by their label.
 */
#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace {

// Each int is narrowed to char, so bytes above 0x7F can be written as numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct ConversionCase {
  const char* label;
  std::u16string text;
  std::uint32_t codePage;
  std::string expected;
};

// gtest calls this to name a case in its output, showing the label instead of the raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* out) {
  *out << c.label;
}

class ConvertToCodePageTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConvertToCodePageTest, GivesTheCodePagesBytes) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(text::ConvertToCodePage(c.text, c.codePage), c.expected) << c.label;
}

// The unknown and unmappable cases give the whole text as UTF-8, not part of it; the surrogate
// cases fix the UTF-8 length at four bytes for a pair and three for a lone unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertToCodePageTest,
    testing::Values(ConversionCase{"cyrillic in 1251 is one byte each", u"Привет", 1251,
                                   Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
                    ConversionCase{"cyrillic in koi8-r", u"Да", 20866, Bytes({0xE4, 0xC1})},
                    ConversionCase{"latin-1 in 1252", u"café", 1252, Bytes({'c', 'a', 'f', 0xE9})},
                    ConversionCase{"utf-8", u"Привет", 65001,
                                   Bytes({0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8, 0xD0, 0xB2, 0xD0,
                                          0xB5, 0xD1, 0x82})},
                    ConversionCase{"unknown code page falls back to utf-8", u"é", 12345,
                                   Bytes({0xC3, 0xA9})},
                    ConversionCase{"unmappable text falls back to utf-8", u"日本", 1251,
                                   Bytes({0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC})},
                    ConversionCase{"pair becomes four bytes", u"\U0001F600", 65001,
                                   Bytes({0xF0, 0x9F, 0x98, 0x80})},
                    ConversionCase{"unpaired surrogate becomes three bytes",
                                   std::u16string(1, u'\xD800'), 1251, Bytes({0xED, 0xA0, 0x80})},
                    ConversionCase{"empty text", u"", 1251, ""}));

TEST(CharsetNameTest, NamesKnownCodePagesAndFallsBackToUtf8) {
  EXPECT_EQ(text::GetCharsetName(1251), "windows-1251");
  EXPECT_EQ(text::GetCharsetName(65001), "utf-8");
  EXPECT_EQ(text::GetCharsetName(20866), "koi8-r");
  // An unknown code page is named "UTF-8" in capitals, while 65001 gives lower case, so both
  // spellings are pinned.
  EXPECT_EQ(text::GetCharsetName(4242), "UTF-8");
}

TEST(CharsetNameTest, EveryKnownCodePageHasAWorkingIconvEncoding) {
  for (std::uint32_t codePage :
       {437u,   850u,   866u,   874u,   932u,   936u,   949u,  950u,  1250u,
        1251u,  1252u,  1253u,  1254u,  1255u,  1256u,  1257u, 1258u, 20866u,
        21866u, 28591u, 28592u, 28605u, 51932u, 54936u, 65001u}) {
    ASSERT_TRUE(text::IconvEncoding(codePage)) << codePage;
    // "A" is in every one of them, so a working encoding never needs the fallback.
    EXPECT_EQ(text::ConvertToCodePage(u"A", codePage), "A") << codePage;
  }
  EXPECT_FALSE(text::IconvEncoding(4242));
}

}  // namespace
