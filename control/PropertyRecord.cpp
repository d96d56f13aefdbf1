/*
 * Holds one control's property values in a vector of slots, one per table row, with a shared mutex
 * around them, and turns list-valued texts into parsed lists. Each put coerces its input and
 * stores it under the exclusive lock, then ApplyRecordEffect updates the record's own derived
 * state while the lock is still held. AfterWrite runs after the lock is dropped: it reports a
 * malformed list, hands pane sizes and window effects to the window, and tells the observers.
 * Readers take the shared lock and return copies; read-only integers come from the upload list
 * summary instead of a slot.
 */
#include "control/PropertyRecord.h"

#include <mutex>

#include "control/SplitList.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/exif/ExifDataStorage.h"

namespace Sendora {
namespace {

// Out-of-range values are replaced rather than rejected; for example, with minimum 0, maximum 100,
// below 0 and above 100, a write of 150 stores 100, and -1 stores 0 unless keepsMinusOne is set,
// in which case -1 is kept even though it lies below the minimum.
std::int32_t Coerce(const IntegerRule& rule, std::int32_t value) {
  if (rule.keepsMinusOne && value == -1) return value;
  if (value < rule.minimum) return rule.below;
  if (value > rule.maximum) return rule.above;
  return value;
}

// Null stores the row's null text; a length outside the closed range minLength..maxLength stores
// the fallback as a whole, with no truncation: a Button caption of 120 characters (range 0..99)
// stores the initial caption.
std::u16string CoerceText(const PropertyInfo& info, const com::Bstr& value) {
  if (value.IsNull()) return std::u16string(info.nullText);
  const auto length = value.Length();
  if (length < static_cast<std::size_t>(info.minLength) ||
      length > static_cast<std::size_t>(info.maxLength)) {
    return std::u16string(info.fallbackText);
  }
  return value.Text();
}

// Null stores either the initial colour or 0 (black), depending on the row; other text is parsed
// with the initial text as the fallback for unparsable input.
ColorValue CoerceColor(const PropertyInfo& info, const com::Bstr& value) {
  if (value.IsNull()) return info.nullColorIsInitial ? ParseColor(info.initialText, {}) : 0;
  return ParseColor(value.View(), info.initialText);
}

// Effects that touch only the record or its lists are kept from the window; every other effect,
// including any added later, goes to ApplyPropertyChange. PaneSize is listed here but AfterWrite
// handles it before asking.
bool IsWindowEffect(SideEffect effect) {
  switch (effect) {
    case SideEffect::None:
    case SideEffect::PaneSize:
    case SideEffect::MaskLists:
    case SideEffect::HashList:
    case SideEffect::ExifList:
    case SideEffect::QualityMeterList:
    case SideEffect::UploadUrls:
    case SideEffect::UploadMode:
      return false;
    default:
      return true;
  }
}

}  // namespace

// The requested pane sizes start at the rows' initial values, so RequestedPaneSize has an answer
// before any write.
PropertyRecord::PropertyRecord()
    : values_(PropertyTable().size()),
      requested_tree_width_(PropertyOf(PropertyId::TreePaneWidth).initial),
      requested_folder_height_(PropertyOf(PropertyId::FolderPaneHeight).initial) {
  for (const auto& info : PropertyTable()) {
    // Indexes by the row's own slot rather than Slot(info), so a row that shares another's value
    // still gets its own slot initialised, while reads and writes go to the owner's slot.
    Value& value = values_[info.slot];
    switch (info.kind) {
      case PropertyKind::Color:
        value.number = static_cast<std::int32_t>(ParseColor(info.initialText, info.initialText));
        break;
      case PropertyKind::Text:
      case PropertyKind::ReadOnlyText:
        value.text = info.initialText;
        break;
      default:
        value.number = info.initial;
        break;
    }
  }
  // Builds every derived list from the initial texts. The completeness results are dropped here,
  // since no window or observer can be attached yet.
  for (SideEffect list : {SideEffect::MaskLists, SideEffect::HashList, SideEffect::ExifList,
                          SideEffect::QualityMeterList, SideEffect::UploadUrls}) {
    RebuildList(list);
  }
}

std::size_t PropertyRecord::StorageIndex(const PropertyInfo& info) {
  // A row that shares a value resolves to its owner's slot, so PaneLayout and Layout read and
  // write the same Value.
  return info.sharesValueOf == PropertyId::None ? info.slot : PropertyOf(info.sharesValueOf).slot;
}

void PropertyRecord::PutText(PropertyId id, const com::Bstr& value) {
  const PropertyInfo& info = PropertyOf(id);
  bool listComplete = true;
  {
    std::unique_lock lock(mutex_);
    Value& slot = Slot(info);
    // Only colour, enumeration and text kinds store anything; all other kinds return through the
    // default case before ApplyRecordEffect, AfterWrite and the observers.
    switch (info.kind) {
      case PropertyKind::Color:
        slot.number = static_cast<std::int32_t>(CoerceColor(info, value));
        break;
      case PropertyKind::Enumeration: {
        const EnumerationDescriptor& words = info.words();
        const std::int32_t matched =
            value.IsNull() ? info.nullValue : MatchEnumeration(words, value.View());
        // A word that does not match, or a number above the descriptor's maximum, leaves the
        // previous value in place.
        if (matched >= 0 && matched <= words.maximum) slot.number = matched;
        break;
      }
      case PropertyKind::Text:
        slot.text = CoerceText(info, value);
        break;
      default:
        // Read-only values accept and ignore what is written.
        return;
    }
    // The list rebuild must run under the same exclusive lock as the store, so a reader never sees
    // a text together with a list built from an older text.
    listComplete = ApplyRecordEffect(info);
  }
  AfterWrite(info, listComplete);
}

std::u16string PropertyRecord::GetText(PropertyId id) const {
  const PropertyInfo& info = PropertyOf(id);
  switch (info.kind) {
    case PropertyKind::Color:
      return PrintColor(Color(id));
    case PropertyKind::Enumeration:
      return PrintEnumerationValue(info.words(), EnumerationValue(id));
    case PropertyKind::Text:
    case PropertyKind::ReadOnlyText:
      return Text(id);
    default: {
      com::Variant text;
      // Numbers and booleans are formatted by the variant conversion to BSTR; if that conversion
      // fails, the result is an empty text.
      if (com::Failed(Get(id).ChangeType(com::VT_BSTR, text))) return {};
      return text.String().Text();
    }
  }
}

void PropertyRecord::PutInteger(PropertyId id, std::int32_t value) {
  const PropertyInfo& info = PropertyOf(id);
  // ReadOnlyInteger rows, which Put also sends here, stop at this check, so they store nothing and
  // notify nobody.
  if (info.kind != PropertyKind::Integer) return;
  {
    std::unique_lock lock(mutex_);
    const std::int32_t stored = Coerce(info.rule, value);
    Slot(info).number = stored;
    // The coerced value, -1 included, becomes the size the layout aims at. The slot itself is
    // later overwritten with the size the window obtained.
    if (id == PropertyId::TreePaneWidth) requested_tree_width_ = stored;
    if (id == PropertyId::FolderPaneHeight) requested_folder_height_ = stored;
    ApplyRecordEffect(info);
  }
  AfterWrite(info, true);
}

std::int32_t PropertyRecord::RequestedPaneSize(PropertyId id) const {
  std::shared_lock lock(mutex_);
  // Any id other than TreePaneWidth returns the folder height.
  return id == PropertyId::TreePaneWidth ? requested_tree_width_ : requested_folder_height_;
}

void PropertyRecord::StoreObtainedSize(PropertyId id, std::int32_t value) {
  const PropertyInfo& info = PropertyOf(id);
  // Only PaneSize rows are stored. No coercion, no AfterWrite and no observers are involved, and
  // the requested size stays as it was.
  if (info.effect != SideEffect::PaneSize) return;
  std::unique_lock lock(mutex_);
  Slot(info).number = value;
}

std::int32_t PropertyRecord::GetInteger(PropertyId id) const {
  return Integer(id);
}

void PropertyRecord::PutBoolean(PropertyId id, com::VariantBool value) {
  const PropertyInfo& info = PropertyOf(id);
  if (info.kind != PropertyKind::Boolean) return;
  {
    std::unique_lock lock(mutex_);
    // The VariantBool is stored as given; Boolean treats any nonzero value as true. Boolean writes
    // skip ApplyRecordEffect, so their effect reaches only the window.
    Slot(info).number = value;
  }
  AfterWrite(info, true);
}

com::VariantBool PropertyRecord::GetBoolean(PropertyId id) const {
  return com::ToVariantBool(Boolean(id));
}

void PropertyRecord::Put(PropertyId id, const com::Variant& value) {
  // Collection rows neither store nor read a value; every kind not listed here goes through the
  // text path.
  switch (PropertyOf(id).kind) {
    case PropertyKind::Boolean:
      PutBoolean(id, value.Bool());
      break;
    case PropertyKind::Integer:
    case PropertyKind::ReadOnlyInteger:
      PutInteger(id, value.I4());
      break;
    case PropertyKind::Collection:
      break;
    default:
      PutText(id, value.String());
      break;
  }
}

com::Variant PropertyRecord::Get(PropertyId id) const {
  switch (PropertyOf(id).kind) {
    case PropertyKind::Boolean:
      return com::Variant::FromVariantBool(GetBoolean(id));
    case PropertyKind::Integer:
    case PropertyKind::ReadOnlyInteger:
      return com::Variant(GetInteger(id));
    case PropertyKind::Collection:
      return {};
    default:
      return com::Variant(com::Bstr(GetText(id)));
  }
}

com::Variant PropertyRecord::Get(std::u16string_view name) const {
  const PropertyInfo* info = FindProperty(name);
  return info ? Get(info->id) : com::Variant();
}

std::u16string PropertyRecord::GetText(std::u16string_view name) const {
  const PropertyInfo* info = FindProperty(name);
  return info ? GetText(info->id) : std::u16string();
}

std::int32_t PropertyRecord::Integer(PropertyId id) const {
  const PropertyInfo& info = PropertyOf(id);
  if (info.kind == PropertyKind::ReadOnlyInteger) {
    // Read without the lock, from the summary. The result is 0 while no summary is set, and any
    // read-only integer other than UploadFileCount gives TotalFileSize.
    if (!summary_) return 0;
    return id == PropertyId::UploadFileCount ? summary_->UploadFileCount()
                                             : summary_->TotalFileSize();
  }
  std::shared_lock lock(mutex_);
  return Slot(info).number;
}

bool PropertyRecord::Boolean(PropertyId id) const {
  std::shared_lock lock(mutex_);
  return Slot(PropertyOf(id)).number != 0;
}

std::u16string PropertyRecord::Text(PropertyId id) const {
  std::shared_lock lock(mutex_);
  return Slot(PropertyOf(id)).text;
}

ColorValue PropertyRecord::Color(PropertyId id) const {
  std::shared_lock lock(mutex_);
  return static_cast<ColorValue>(Slot(PropertyOf(id)).number);
}

std::int32_t PropertyRecord::EnumerationValue(PropertyId id) const {
  std::shared_lock lock(mutex_);
  return Slot(PropertyOf(id)).number;
}

std::vector<std::u16string> PropertyRecord::FileMasks() const {
  std::shared_lock lock(mutex_);
  return lists_.fileMasks;
}

std::vector<std::u16string> PropertyRecord::DeniedFileMasks() const {
  std::shared_lock lock(mutex_);
  return lists_.deniedFileMasks;
}

std::vector<std::uint32_t> PropertyRecord::HashAlgorithms() const {
  std::shared_lock lock(mutex_);
  return lists_.hashAlgorithms;
}

std::vector<std::uint32_t> PropertyRecord::ExifFields() const {
  std::shared_lock lock(mutex_);
  return lists_.exifFields;
}

std::vector<QualityMeterFormat> PropertyRecord::QualityMeterFormats() const {
  std::shared_lock lock(mutex_);
  return lists_.qualityMeterFormats;
}

std::vector<std::u16string> PropertyRecord::UploadUrls() const {
  std::shared_lock lock(mutex_);
  return lists_.uploadUrls;
}

bool PropertyRecord::ApplyRecordEffect(const PropertyInfo& info) {
  if (info.effect == SideEffect::UploadMode) {
    // Separate mode writes 1 straight into FilesPerOnePackageCount's slot, without coercion, side
    // effects or a notification for that property.
    if (Slot(info).number == static_cast<std::int32_t>(UploadMode::Separate)) {
      Slot(PropertyOf(PropertyId::FilesPerOnePackageCount)).number = 1;
    }
    return true;
  }
  // Effects that are not lists fall to RebuildList's default case and report success.
  return RebuildList(info.effect);
}

void PropertyRecord::AfterWrite(const PropertyInfo& info, bool listComplete) {
  if (!listComplete) {
    // Reported like any library argument error; the write itself still succeeds.
    Pixova::CatchAll([&] { Pixova::Raise(Pixova::ArgumentException(info.name)); });
  }
  if (window_) {
    if (info.effect == SideEffect::PaneSize) {
      // Integer takes the shared lock itself, and the window call runs with no lock held, so the
      // window may read the record; the obtained size is then stored under a fresh exclusive lock.
      const std::int32_t obtained = window_->ApplyPaneSize(info.id, Integer(info.id));
      std::unique_lock lock(mutex_);
      Slot(info).number = obtained;
    } else if (IsWindowEffect(info.effect)) {
      window_->ApplyPropertyChange(info.id, info.effect);
    }
  }
  // Observers run last, after the window has applied the change, on the writer's thread.
  observers_.ForEach([&](IPropertyObserver& observer) { observer.PropertyWritten(info.id); });
}

bool PropertyRecord::RebuildList(SideEffect list) {
  // Only called with the exclusive lock held, or from the constructor, so reading slot texts by
  // reference is consistent.
  const auto text = [&](PropertyId id) -> const std::u16string& {
    return Slot(PropertyOf(id)).text;
  };
  switch (list) {
    case SideEffect::MaskLists:
      lists_.fileMasks = SplitList(text(PropertyId::FileMask));
      lists_.deniedFileMasks = SplitList(text(PropertyId::DeniedFileMask));
      break;
    case SideEffect::HashList:
      lists_.hashAlgorithms.clear();
      for (const auto& name : SplitList(text(PropertyId::HashAlgorithm))) {
        // Names that match no algorithm are dropped; the remaining order is kept.
        if (auto algorithm = MatchHashAlgorithm(name)) lists_.hashAlgorithms.push_back(*algorithm);
      }
      break;
    case SideEffect::ExifList:
      lists_.exifFields.clear();
      for (const auto& name : SplitList(text(PropertyId::ExtractExif))) {
        std::uint32_t key = 0;
        if (Pixova::ExifDataStorage::StringToKey(name, key)) lists_.exifFields.push_back(key);
      }
      break;
    case SideEffect::QualityMeterList: {
      auto parsed = ParseQualityMeterFormats(text(PropertyId::QualityMeterFormats));
      // The parsed formats are stored even when the text was incomplete; the false result only
      // triggers the report in AfterWrite.
      lists_.qualityMeterFormats = std::move(parsed.formats);
      return parsed.complete;
    }
    case SideEffect::UploadUrls:
      // The URL list always holds exactly one entry: the Action text, even when that text is
      // empty.
      lists_.uploadUrls.assign(1, text(PropertyId::Action));
      break;
    default:
      break;
  }
  return true;
}

}  // namespace Sendora
