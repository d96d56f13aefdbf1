#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "control/Enumerations.h"
#include "control/PropertyId.h"
#include "platform/com/Dispatch.h"

namespace Sendora {

// How a property is exchanged and stored.
enum class PropertyKind : std::uint8_t {
  Color,            // text in, text out; stored as 0x00BBGGRR
  Enumeration,      // word or digit in, decimal text out; stored as a small number
  Boolean,          // automation boolean
  Integer,          // 32-bit signed, clamped or replaced on write
  Text,             // wide string with an accepted length range
  ReadOnlyText,     // fixed text; puts are accepted and ignored
  ReadOnlyInteger,  // computed from the upload list; puts are accepted and ignored
  Collection,       // the upload item objects; no put
};

// What a write changes besides the stored value, in the control window or in the lists
// read by the rest of the program.
enum class SideEffect : std::uint8_t {
  None,
  Chrome,          // button and status pane background, repaint
  PaneBackground,  // tree and list backgrounds, repaint
  Repaint,
  PreviewThumbnailSize,  // previews re-requested in thumbnail views
  Layout,                // panes, delete button and button row rebuilt
  ListView,              // the list view switches views
  Padding,               // panes re-laid out
  PaneSize,              // splitter moved; the size obtained is stored
  ButtonFont,            // font and buttons recreated
  Buttons,               // buttons created or destroyed
  DeleteButton,
  StatusPane,
  ButtonCaption,
  MaskLists,
  HashList,
  ExifList,
  QualityMeterList,
  UploadUrls,
  UploadMode,  // "Separate" forces one file per package
};

// Out-of-range integers: below `minimum` store `below`, above `maximum` store `above`.
struct IntegerRule {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t below = 0;
  std::int32_t above = 0;
  // -1 is a meaningful value of its own (no tree pane, folder pane fills).
  bool keepsMinusOne = false;
};

struct PropertyInfo {
  std::u16string_view name;
  PropertyId id{};
  PropertyKind kind{};
  SideEffect effect = SideEffect::None;
  bool hidden = false;
  // Colour, text: the initial text. Colours fall back to it for unparsable text.
  std::u16string_view initialText;
  // Text: accepted lengths (closed range), what other lengths store, what null stores.
  std::int32_t minLength = 0;
  std::int32_t maxLength = 0;
  std::u16string_view fallbackText;
  std::u16string_view nullText;
  // Integer, boolean, enumeration: the initial number.
  std::int32_t initial = 0;
  IntegerRule rule;
  const EnumerationDescriptor& (*words)() = nullptr;
  // Enumeration: what a null string stores.
  std::int32_t nullValue = 0;
  // Colour: a null string stores the initial colour instead of black.
  bool nullColorIsInitial = false;
  // The property whose value this one shares (PaneLayout is Layout).
  PropertyId sharesValueOf = PropertyId::None;
  // Position in slot order.
  std::size_t slot = 0;
};

// Every property of the control in slot order (get then put each).
std::span<const PropertyInfo> PropertyTable();

// By DISPID; null when the control has no such property.
const PropertyInfo* FindProperty(com::DISPID id);
// By name without regard to ASCII letter case; null when unknown.
const PropertyInfo* FindProperty(std::u16string_view name);
const PropertyInfo& PropertyOf(PropertyId id);

// The order page parameters are applied in: slot order, except that
// MessageMaxTotalFileSizeExceededText comes after MessageDimensionsAreTooSmallText.
std::span<const PropertyInfo* const> ParameterOrder();

}  // namespace Sendora
