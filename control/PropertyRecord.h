#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/ColorParsing.h"
#include "control/IControlWindow.h"
#include "control/PropertyTable.h"
#include "control/QualityMeterFormats.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

namespace Sendora {

// The current value of every property of one control, with the coercions applied on write
// and the lists some properties are turned into. Lives on the control's window thread.
//
// Puts never fail: they coerce. The put and get pairs work in the exchange form of the
// property's kind (text for colours, enumerations and texts); the typed readers below are
// what the rest of the program uses at the moment it needs a setting.
class PropertyRecord final {
 public:
  PropertyRecord();

  // Colour, enumeration, text and read-only text properties.
  void PutText(PropertyId id, const com::Bstr& value);
  std::u16string GetText(PropertyId id) const;
  // Integer and read-only integer properties.
  void PutInteger(PropertyId id, std::int32_t value);
  std::int32_t GetInteger(PropertyId id) const;
  void PutBoolean(PropertyId id, com::VariantBool value);
  com::VariantBool GetBoolean(PropertyId id) const;

  // Through the variant type of the property's kind (the caller converts first).
  void Put(PropertyId id, const com::Variant& value);
  com::Variant Get(PropertyId id) const;

  // By name, in any letter case, for code that names the setting it reads. Get gives an
  // empty variant and GetText an empty text for a name the control does not have; GetText
  // gives numbers and booleans in their automation text form ("96", "True").
  com::Variant Get(std::u16string_view name) const;
  std::u16string GetText(std::u16string_view name) const;

  // Typed readers.
  std::int32_t Integer(PropertyId id) const;
  bool Boolean(PropertyId id) const;
  const std::u16string& Text(PropertyId id) const;
  ColorValue Color(PropertyId id) const;
  std::int32_t EnumerationValue(PropertyId id) const;
  template <class Enum>
  Enum Enumeration(PropertyId id) const {
    return static_cast<Enum>(EnumerationValue(id));
  }

  // The lists built when their properties are written.
  const std::vector<std::u16string>& FileMasks() const { return file_masks_; }
  const std::vector<std::u16string>& DeniedFileMasks() const { return denied_file_masks_; }
  // CALG_MD2, CALG_MD5, CALG_SHA in the order given, repeats kept.
  const std::vector<std::uint32_t>& HashAlgorithms() const { return hash_algorithms_; }
  // EXIF keys of the imaging library's EXIF store, in the order named; unknown names dropped.
  const std::vector<std::uint32_t>& ExifFields() const { return exif_fields_; }
  const std::vector<QualityMeterFormat>& QualityMeterFormats() const {
    return quality_meter_formats_;
  }
  const std::vector<std::u16string>& UploadUrls() const { return upload_urls_; }

  // Neither is owned; either may be null (no window, no upload list yet).
  void SetWindow(IControlWindow* window) { window_ = window; }
  void SetUploadListSummary(const IUploadListSummary* summary) { summary_ = summary; }

 private:
  struct Value {
    std::int32_t number = 0;
    std::u16string text;
  };

  static std::size_t StorageIndex(const PropertyInfo& info);
  Value& Slot(const PropertyInfo& info);
  const Value& Slot(const PropertyInfo& info) const;
  void RunSideEffect(const PropertyInfo& info);
  void RebuildList(SideEffect list);

  std::vector<Value> values_;
  std::vector<std::u16string> file_masks_;
  std::vector<std::u16string> denied_file_masks_;
  std::vector<std::uint32_t> hash_algorithms_;
  std::vector<std::uint32_t> exif_fields_;
  std::vector<QualityMeterFormat> quality_meter_formats_;
  std::vector<std::u16string> upload_urls_;
  IControlWindow* window_ = nullptr;
  const IUploadListSummary* summary_ = nullptr;
};

}  // namespace Sendora
