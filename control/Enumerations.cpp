/*
 * Holds the word table for each enumerated property, with its no-match value and range, and the
 * functions that turn text into a stored value and back. Parsing walks a table in order. Printing
 * ignores the words and writes only decimal digits, so a value parsed from "Details" prints as
 * "3".
 */
#include "control/Enumerations.h"

#include "control/TextCase.h"

namespace Sendora {
namespace {

constexpr EnumerationWord kPaneLayout[] = {
    {u"OnePane", u"0", 0}, {u"TwoPanes", u"1", 1}, {u"ThreePanes", u"2", 2}};
constexpr EnumerationWord kListView[] = {
    {u"Thumbnails", u"0", 0}, {u"Icons", u"1", 1}, {u"List", u"2", 2}, {u"Details", u"3", 3}};
constexpr EnumerationWord kBorderStyle[] = {
    {u"None", u"0", 0}, {u"Fixed3D", u"1", 1}, {u"FixedSingle", u"2", 2}};
constexpr EnumerationWord kFitMode[] = {{u"Off", u"0", 0},   {u"Fit", u"1", 1},
                                        {u"Width", u"2", 2}, {u"Height", u"3", 3},
                                        {u"Icon", u"4", 4},  {u"ActualSize", u"5", 5}};
constexpr EnumerationWord kUploadMode[] = {{u"OneTime", u"1", 1}, {u"Separate", u"0", 0}};
// "Images" has no digit form: every other text gives 2 as well.
constexpr EnumerationWord kSignatureFilter[] = {
    {u"All", u"0", 0}, {u"Known", u"1", 1}, {u"Images", u"", 2}};
constexpr EnumerationWord kSpecialFolder[] = {
    {u"BitBucket", u"0", 0},   {u"Desktop", u"1", 1}, {u"MyComputer", u"2", 2},
    {u"MyDocuments", u"3", 3}, {u"MyMusic", u"4", 4}, {u"MyPictures", u"5", 5},
    {u"MyVideo", u"6", 6},     {u"Network", u"7", 7}, {u"Recent", u"8", 8}};

}  // namespace

const EnumerationDescriptor& PaneLayoutWords() {
  // Text that matches nothing gives TwoPanes (1); " 2" with its blank is such text, since nothing
  // is trimmed.
  static constexpr EnumerationDescriptor kDescriptor{kPaneLayout, 1, 2};
  return kDescriptor;
}
const EnumerationDescriptor& ListViewWords() {
  static constexpr EnumerationDescriptor kDescriptor{kListView, 0, 3};
  return kDescriptor;
}
const EnumerationDescriptor& BorderStyleWords() {
  static constexpr EnumerationDescriptor kDescriptor{kBorderStyle, 0, 2};
  return kDescriptor;
}
const EnumerationDescriptor& FitModeWords() {
  static constexpr EnumerationDescriptor kDescriptor{kFitMode, 0, 5};
  return kDescriptor;
}
const EnumerationDescriptor& UploadModeWords() {
  static constexpr EnumerationDescriptor kDescriptor{kUploadMode, 1, 1};
  return kDescriptor;
}
const EnumerationDescriptor& SignatureFilterWords() {
  static constexpr EnumerationDescriptor kDescriptor{kSignatureFilter, 2, 2};
  return kDescriptor;
}
const EnumerationDescriptor& SpecialFolderWords() {
  static constexpr EnumerationDescriptor kDescriptor{kSpecialFolder, 9, 9};
  // Both the no-match value and the maximum are 9, the None value, which has no word: unknown text
  // yields None, and None prints as "9".
  return kDescriptor;
}

std::int32_t MatchEnumeration(const EnumerationDescriptor& descriptor, std::u16string_view text) {
  for (const auto& word : descriptor.words) {
    // Words fold ASCII case, but digit forms must match exactly: "TWOPANES" and "1" both give 1,
    // while "01" gives the no-match value.
    if (EqualsIgnoringAsciiCase(word.word, text)) return word.value;
    // The empty check stops empty text from matching a value that has no digit form.
    if (!word.digits.empty() && word.digits == text) return word.value;
  }
  return descriptor.noMatch;
}

std::u16string PrintEnumerationValue(const EnumerationDescriptor& descriptor, std::int32_t value) {
  // Example: FitMode 7 or -1 prints "0", and 5 prints "5".
  if (value < 0 || value > descriptor.maximum) return u"0";
  std::u16string text;
  // std::to_string yields only ASCII digits here, so widening each char is enough.
  for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
  return text;
}

std::optional<std::uint32_t> MatchHashAlgorithm(std::u16string_view name) {
  if (EqualsIgnoringAsciiCase(name, u"MD2")) return kCalgMd2;
  if (EqualsIgnoringAsciiCase(name, u"MD5")) return kCalgMd5;
  if (EqualsIgnoringAsciiCase(name, u"SHA")) return kCalgSha;
  return std::nullopt;
}

}  // namespace Sendora
