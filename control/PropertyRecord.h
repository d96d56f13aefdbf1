#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "control/ColorParsing.h"
#include "control/IControlWindow.h"
#include "control/PropertyTable.h"
#include "control/QualityMeterFormats.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "selection/IUploadListSummary.h"
#include "selection/ObserverList.h"

namespace Sendora {

// Told of every write of a property, after its side effects, on the thread that wrote it.
class IPropertyObserver {
 public:
  virtual void PropertyWritten(PropertyId id) = 0;

 protected:
  ~IPropertyObserver() = default;
};

// The current value of every property of one control, with the coercions applied on write
// and the lists some properties are turned into.
//
// Puts never fail: they coerce. The put and get pairs work in the exchange form of the
// property's kind (text for colours, enumerations and texts); the typed readers below are
// what the rest of the program uses at the moment it needs a setting.
//
// Writes come from the window thread (script, page parameters). Reads may also come from
// the upload worker while script writes, so every reader returns a copy taken under the
// record's lock; window side effects run after the lock is released, so the window may
// read the record while it applies them.
class PropertyRecord final {
 public:
  PropertyRecord();
  PropertyRecord(const PropertyRecord&) = delete;
  PropertyRecord& operator=(const PropertyRecord&) = delete;

  // Colour, enumeration, text and read-only text properties. GetText also gives numbers
  // and booleans, in their automation text form ("96", "True").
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
  // empty variant and GetText an empty text for a name the control does not have.
  com::Variant Get(std::u16string_view name) const;
  std::u16string GetText(std::u16string_view name) const;

  // Typed readers.
  std::int32_t Integer(PropertyId id) const;
  bool Boolean(PropertyId id) const;
  std::u16string Text(PropertyId id) const;
  ColorValue Color(PropertyId id) const;
  std::int32_t EnumerationValue(PropertyId id) const;
  template <class Enum>
  Enum Enumeration(PropertyId id) const {
    return static_cast<Enum>(EnumerationValue(id));
  }

  // The lists built when their properties are written.
  std::vector<std::u16string> FileMasks() const;
  std::vector<std::u16string> DeniedFileMasks() const;
  // CALG_MD2, CALG_MD5, CALG_SHA in the order given, repeats kept.
  std::vector<std::uint32_t> HashAlgorithms() const;
  // EXIF keys of the imaging library's EXIF store, in the order named; unknown names dropped.
  std::vector<std::uint32_t> ExifFields() const;
  std::vector<QualityMeterFormat> QualityMeterFormats() const;
  std::vector<std::u16string> UploadUrls() const;

  // TreePaneWidth and FolderPaneHeight read back the size the window obtained, which a small
  // window may squeeze below the one asked for. The layout aims at the size last written
  // (coerced, -1 included), so a pane grows back when the window grows.
  std::int32_t RequestedPaneSize(PropertyId id) const;
  // The size the window obtained, stored as it is and without side effects: the layout
  // reports what it did, it does not ask for a change.
  void StoreObtainedSize(PropertyId id, std::int32_t value);

  // Set on the window thread; neither is owned and either may be null (no window, no
  // upload list yet).
  void SetWindow(IControlWindow* window) { window_ = window; }
  void SetUploadListSummary(const selection::IUploadListSummary* summary) { summary_ = summary; }
  // Observers are not owned; each is held once and must leave before it goes.
  void AddObserver(IPropertyObserver& observer) { observers_.Add(observer); }
  void RemoveObserver(IPropertyObserver& observer) { observers_.Remove(observer); }

 private:
  struct Value {
    std::int32_t number = 0;
    std::u16string text;
  };
  struct Lists {
    std::vector<std::u16string> fileMasks;
    std::vector<std::u16string> deniedFileMasks;
    std::vector<std::uint32_t> hashAlgorithms;
    std::vector<std::uint32_t> exifFields;
    std::vector<QualityMeterFormat> qualityMeterFormats;
    std::vector<std::u16string> uploadUrls;
  };

  static std::size_t StorageIndex(const PropertyInfo& info);
  Value& Slot(const PropertyInfo& info) { return values_[StorageIndex(info)]; }
  const Value& Slot(const PropertyInfo& info) const { return values_[StorageIndex(info)]; }
  // Under the exclusive lock: what a write changes in the record itself. Returns false when
  // the list it rebuilt was malformed, to be reported once the lock is released.
  bool ApplyRecordEffect(const PropertyInfo& info);
  bool RebuildList(SideEffect list);
  // After the lock is released: the window's part, and error reports.
  void AfterWrite(const PropertyInfo& info, bool listComplete);

  mutable std::shared_mutex mutex_;
  std::vector<Value> values_;
  // What was last written to TreePaneWidth and FolderPaneHeight.
  std::int32_t requested_tree_width_;
  std::int32_t requested_folder_height_;
  Lists lists_;
  IControlWindow* window_ = nullptr;
  const selection::IUploadListSummary* summary_ = nullptr;
  selection::ObserverList<IPropertyObserver> observers_;
};

}  // namespace Sendora
