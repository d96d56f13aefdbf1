#include "control/PropertyRecord.h"

#include "control/SplitList.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/exif/ExifDataStorage.h"

namespace Sendora {
namespace {

std::int32_t Coerce(const IntegerRule& rule, std::int32_t value) {
  if (rule.keepsMinusOne && value == -1) return value;
  if (value < rule.minimum) return rule.below;
  if (value > rule.maximum) return rule.above;
  return value;
}

std::u16string CoerceText(const PropertyInfo& info, const com::Bstr& value) {
  if (value.IsNull()) return std::u16string(info.nullText);
  const auto length = value.Length();
  if (length < static_cast<std::size_t>(info.minLength) ||
      length > static_cast<std::size_t>(info.maxLength)) {
    return std::u16string(info.fallbackText);
  }
  return value.Text();
}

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

PropertyRecord::PropertyRecord() : values_(PropertyTable().size()) {
  for (const auto& info : PropertyTable()) {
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
  for (SideEffect list : {SideEffect::MaskLists, SideEffect::HashList, SideEffect::ExifList,
                          SideEffect::QualityMeterList, SideEffect::UploadUrls}) {
    RebuildList(list);
  }
}

std::size_t PropertyRecord::StorageIndex(const PropertyInfo& info) {
  return info.sharesValueOf == PropertyId::None ? info.slot : PropertyOf(info.sharesValueOf).slot;
}

PropertyRecord::Value& PropertyRecord::Slot(const PropertyInfo& info) {
  return values_[StorageIndex(info)];
}

const PropertyRecord::Value& PropertyRecord::Slot(const PropertyInfo& info) const {
  return values_[StorageIndex(info)];
}

void PropertyRecord::PutText(PropertyId id, const com::Bstr& value) {
  const PropertyInfo& info = PropertyOf(id);
  Value& slot = Slot(info);
  switch (info.kind) {
    case PropertyKind::Color:
      slot.number = static_cast<std::int32_t>(
          value.IsNull() ? (info.nullColorIsInitial ? ParseColor(info.initialText, {}) : 0)
                         : ParseColor(value.View(), info.initialText));
      break;
    case PropertyKind::Enumeration: {
      const EnumerationDescriptor& words = info.words();
      const std::int32_t matched =
          value.IsNull() ? info.nullValue : MatchEnumeration(words, value.View());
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
  RunSideEffect(info);
}

std::u16string PropertyRecord::GetText(PropertyId id) const {
  const PropertyInfo& info = PropertyOf(id);
  switch (info.kind) {
    case PropertyKind::Color:
      return PrintColor(Color(id));
    case PropertyKind::Enumeration:
      return PrintEnumerationValue(info.words(), EnumerationValue(id));
    default:
      return Text(id);
  }
}

void PropertyRecord::PutInteger(PropertyId id, std::int32_t value) {
  const PropertyInfo& info = PropertyOf(id);
  if (info.kind != PropertyKind::Integer) return;
  Slot(info).number = Coerce(info.rule, value);
  RunSideEffect(info);
}

std::int32_t PropertyRecord::GetInteger(PropertyId id) const {
  return Integer(id);
}

void PropertyRecord::PutBoolean(PropertyId id, com::VariantBool value) {
  const PropertyInfo& info = PropertyOf(id);
  if (info.kind != PropertyKind::Boolean) return;
  Slot(info).number = value;
  RunSideEffect(info);
}

com::VariantBool PropertyRecord::GetBoolean(PropertyId id) const {
  return com::ToVariantBool(Boolean(id));
}

void PropertyRecord::Put(PropertyId id, const com::Variant& value) {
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
  com::Variant text;
  if (com::Failed(Get(name).ChangeType(com::VT_BSTR, text))) return {};
  return text.String().Text();
}

std::int32_t PropertyRecord::Integer(PropertyId id) const {
  const PropertyInfo& info = PropertyOf(id);
  if (info.kind == PropertyKind::ReadOnlyInteger) {
    if (!summary_) return 0;
    return id == PropertyId::UploadFileCount ? summary_->UploadFileCount()
                                             : summary_->TotalFileSize();
  }
  return Slot(info).number;
}

bool PropertyRecord::Boolean(PropertyId id) const {
  return Slot(PropertyOf(id)).number != 0;
}

const std::u16string& PropertyRecord::Text(PropertyId id) const {
  return Slot(PropertyOf(id)).text;
}

ColorValue PropertyRecord::Color(PropertyId id) const {
  return static_cast<ColorValue>(Slot(PropertyOf(id)).number);
}

std::int32_t PropertyRecord::EnumerationValue(PropertyId id) const {
  return Slot(PropertyOf(id)).number;
}

void PropertyRecord::RunSideEffect(const PropertyInfo& info) {
  switch (info.effect) {
    case SideEffect::None:
      return;
    case SideEffect::PaneSize:
      if (window_) Slot(info).number = window_->ApplyPaneSize(info.id, Slot(info).number);
      return;
    case SideEffect::UploadMode:
      if (EnumerationValue(info.id) == static_cast<std::int32_t>(UploadMode::Separate)) {
        Slot(PropertyOf(PropertyId::FilesPerOnePackageCount)).number = 1;
      }
      return;
    default:
      break;
  }
  if (IsWindowEffect(info.effect)) {
    if (window_) window_->ApplyPropertyChange(info.id, info.effect);
  } else {
    RebuildList(info.effect);
  }
}

void PropertyRecord::RebuildList(SideEffect list) {
  switch (list) {
    case SideEffect::MaskLists:
      file_masks_ = SplitList(Text(PropertyId::FileMask));
      denied_file_masks_ = SplitList(Text(PropertyId::DeniedFileMask));
      break;
    case SideEffect::HashList:
      hash_algorithms_.clear();
      for (const auto& name : SplitList(Text(PropertyId::HashAlgorithm))) {
        if (auto algorithm = MatchHashAlgorithm(name)) hash_algorithms_.push_back(*algorithm);
      }
      break;
    case SideEffect::ExifList:
      exif_fields_.clear();
      for (const auto& name : SplitList(Text(PropertyId::ExtractExif))) {
        std::uint32_t key = 0;
        if (Pixova::ExifDataStorage::StringToKey(name, key)) exif_fields_.push_back(key);
      }
      break;
    case SideEffect::QualityMeterList: {
      auto parsed = ParseQualityMeterFormats(Text(PropertyId::QualityMeterFormats));
      quality_meter_formats_ = std::move(parsed.formats);
      if (!parsed.complete) {
        // Reported like any library argument error; the write itself still succeeds.
        Pixova::CatchAll([] { Pixova::Raise(Pixova::ArgumentException(u"QualityMeterFormats")); });
      }
      break;
    }
    case SideEffect::UploadUrls:
      upload_urls_.clear();
      upload_urls_.push_back(Text(PropertyId::Action));
      break;
    default:
      break;
  }
}

}  // namespace Sendora
