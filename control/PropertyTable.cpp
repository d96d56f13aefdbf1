/*
 * Builds the static table of property rows from the property list, where each row is composed from
 * helper functions that fill in a PropertyInfo for its kind, then given its name, dispatch
 * identifier and slot position. The table and its indexes are function-local statics, built on
 * first use and shared for the life of the program. Lookups go through a map keyed by DISPID or
 * through a name-sorted vector searched by binary search with ASCII case folding. ParameterOrder
 * is a copy of slot order with one row moved.
 */
#include "control/PropertyTable.h"

#include <algorithm>
#include <map>
#include <vector>

#include "control/TextCase.h"

namespace Sendora {
namespace {

using P = PropertyId;
using E = SideEffect;

enum class NullColor { Black, Initial };
enum class NullText { Empty, Default };

// The row kinds of the property list: each gives the kind and its rules; the list adds the
// name and the dispatch identifier.
PropertyInfo Row(PropertyKind kind, E effect) {
  PropertyInfo info;
  info.kind = kind;
  info.effect = effect;
  return info;
}

PropertyInfo Named(std::u16string_view name, P id, PropertyInfo info) {
  info.name = name;
  info.id = id;
  return info;
}

PropertyInfo Color(std::u16string_view initial, NullColor null, E effect = E::None) {
  PropertyInfo info = Row(PropertyKind::Color, effect);
  info.initialText = initial;
  info.nullColorIsInitial = null == NullColor::Initial;
  return info;
}

PropertyInfo Enumeration(const EnumerationDescriptor& (*words)(), std::int32_t initial,
                         std::int32_t null, E effect = E::None) {
  PropertyInfo info = Row(PropertyKind::Enumeration, effect);
  info.words = words;
  info.initial = initial;
  info.nullValue = null;
  return info;
}

PropertyInfo Boolean(bool initial, E effect = E::None) {
  PropertyInfo info = Row(PropertyKind::Boolean, effect);
  info.initial = initial ? 1 : 0;
  return info;
}

PropertyInfo Hidden(PropertyInfo info) {
  info.hidden = true;
  return info;
}

// A property that is another name for `owner`'s value.
PropertyInfo SharesValueOf(P owner, PropertyInfo info) {
  info.sharesValueOf = owner;
  return info;
}

// Clamped into [minimum, maximum].
PropertyInfo Clamped(std::int32_t initial, std::int32_t minimum, std::int32_t maximum,
                     E effect = E::None) {
  PropertyInfo info = Row(PropertyKind::Integer, effect);
  info.initial = initial;
  // Below and above equal the bounds, so Coerce clamps: with 1..10, a write of 0 stores 1 and a
  // write of 11 stores 10.
  info.rule = {minimum, maximum, minimum, maximum};
  return info;
}

// Values outside [minimum, maximum] store `below` or `above`.
PropertyInfo Bounded(std::int32_t initial, IntegerRule rule, E effect = E::None) {
  PropertyInfo info = Row(PropertyKind::Integer, effect);
  info.initial = initial;
  info.rule = rule;
  return info;
}

// A text with its accepted lengths; other lengths store `fallback`, null stores `null`.
PropertyInfo Text(std::u16string_view initial, std::int32_t minLength, std::int32_t maxLength,
                  std::u16string_view fallback, std::u16string_view null, E effect = E::None) {
  PropertyInfo info = Row(PropertyKind::Text, effect);
  info.initialText = initial;
  info.minLength = minLength;
  info.maxLength = maxLength;
  info.fallbackText = fallback;
  info.nullText = null;
  return info;
}

// A text shown to the visitor: other lengths restore the default.
PropertyInfo Caption(std::u16string_view initial, std::int32_t minLength, std::int32_t maxLength,
                     NullText null, E effect = E::None) {
  // The fallback is the initial caption, so a bad length restores the default; null stores either
  // the default or an empty text.
  return Text(initial, minLength, maxLength, initial, null == NullText::Default ? initial : u"",
              effect);
}

PropertyInfo Button(std::u16string_view initial, NullText null) {
  // Button captions accept 0 to 99 characters, and each write recreates the caption through the
  // ButtonCaption effect.
  return Caption(initial, 0, 99, null, E::ButtonCaption);
}

// Read-only rows keep only their initial text; PropertyRecord ignores puts to them.
PropertyInfo ReadOnly(PropertyKind kind, std::u16string_view text = {}) {
  PropertyInfo info = Row(kind, E::None);
  info.initialText = text;
  return info;
}

constexpr NullColor kBlack = NullColor::Black;
constexpr NullColor kInitial = NullColor::Initial;
constexpr NullText kEmpty = NullText::Empty;
constexpr NullText kDefault = NullText::Default;

constexpr char16_t kSwitchFolderWarning[] =
    u"You are about to switch to another folder. This will discard selection from selected "
    u"files.\n\nTo proceed and lose selection click OK.\nTo keep the selection and stay in the "
    u"current folder, click Cancel.";

std::vector<PropertyInfo> BuildTable() {
  // Each entry of the list expands to Named with the stringised enumerator name, so a row's name
  // is always spelled exactly as its PropertyId; u"" turns it into a UTF-16 literal.
  std::vector<PropertyInfo> rows = {
#define SENDORA_PROPERTY(name, dispid, row) Named(u"" #name, P::name, row),
#include "control/PropertyList.def"
  };
  // Slots are positions in list order, the same order the PropertyId enumerators follow.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].slot = i;
  return rows;
}

const std::vector<PropertyInfo>& Table() {
  static const std::vector<PropertyInfo> table = BuildTable();
  return table;
}

const std::map<com::DISPID, const PropertyInfo*>& ById() {
  static const auto index = [] {
    std::map<com::DISPID, const PropertyInfo*> map;
    // emplace keeps the first row when two rows carry the same identifier.
    for (const auto& row : Table()) map.emplace(static_cast<com::DISPID>(row.id), &row);
    return map;
  }();
  return index;
}

// The rows in name order with the ASCII letters folded: names are looked up on every read
// by name, many times for each item while a folder fills its pane.
const std::vector<const PropertyInfo*>& ByName() {
  static const auto index = [] {
    std::vector<const PropertyInfo*> rows;
    for (const auto& row : Table()) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [](const auto* a, const auto* b) { return LessIgnoringAsciiCase(a->name, b->name); });
    return rows;
  }();
  return index;
}

}  // namespace

std::span<const PropertyInfo> PropertyTable() {
  return Table();
}

const PropertyInfo* FindProperty(com::DISPID id) {
  const auto& index = ById();
  const auto found = index.find(id);
  return found == index.end() ? nullptr : found->second;
}

const PropertyInfo* FindProperty(std::u16string_view name) {
  const auto& index = ByName();
  // lower_bound uses the same case-folding comparison as the sort, so it finds the first row whose
  // name is not less than the key; the equality check then rejects a near miss.
  const auto found = std::lower_bound(index.begin(), index.end(), name,
                                      [](const PropertyInfo* row, std::u16string_view key) {
                                        return LessIgnoringAsciiCase(row->name, key);
                                      });
  if (found == index.end() || !EqualsIgnoringAsciiCase((*found)->name, name)) return nullptr;
  return *found;
}

const PropertyInfo& PropertyOf(PropertyId id) {
  // Every PropertyId names a row; the table test holds the two lists together.
  return *FindProperty(static_cast<com::DISPID>(id));
}

std::span<const PropertyInfo* const> ParameterOrder() {
  static const auto order = [] {
    std::vector<const PropertyInfo*> rows;
    for (const auto& row : Table()) rows.push_back(&row);
    const auto find = [&](PropertyId id) {
      return std::find_if(rows.begin(), rows.end(), [&](auto* row) { return row->id == id; });
    };
    // The pointer is taken before the erase. The insertion point is found afresh afterwards,
    // because erasing invalidates iterators from the earlier search, and the row lands right after
    // MessageDimensionsAreTooSmallText.
    const PropertyInfo* moved = *find(PropertyId::MessageMaxTotalFileSizeExceededText);
    rows.erase(find(PropertyId::MessageMaxTotalFileSizeExceededText));
    rows.insert(find(PropertyId::MessageDimensionsAreTooSmallText) + 1, moved);
    return rows;
  }();
  return order;
}

}  // namespace Sendora
