#pragma once

#include <cstdint>

#include "platform/com/Dispatch.h"

namespace Sendora {

// One file of the upload list as script sees it. Every member of an object that has no item
// fails with E_FAIL and the error text "The item is not initialized.".
class IUploadItem : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  enum Member : com::DISPID {
    kFileName = 1,
    kWidth = 2,
    kHeight = 3,
    kHorizontalResolution = 4,
    kVerticalResolution = 5,
    kFileSize = 6,
    kFileFormat = 7,
    kFocused = 8,
    kSelected = 9,
    kDescription = 10,
    kGuid = 11,
    kType = 12,
    kAngle = 13,
  };

  virtual com::HRESULT GetText(Member member, com::Bstr* value) = 0;
  virtual com::HRESULT GetInteger(Member member, std::int32_t* value) = 0;
  virtual com::HRESULT GetBoolean(Member member, com::VariantBool* value) = 0;
  // Focused and Selected: S_OK when the state now equals `value`, S_FALSE otherwise.
  virtual com::HRESULT PutBoolean(Member member, com::VariantBool value) = 0;
  virtual com::HRESULT PutDescription(const com::Bstr& value) = 0;
  // 0, 90, 180 or 270; any other angle, or a turn the item cannot make, gives S_FALSE.
  virtual com::HRESULT PutAngle(std::int32_t value) = 0;

 protected:
  ~IUploadItem() = default;
};

// The upload list as script sees it; indexes start at 1.
class IUploadItems : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  enum Member : com::DISPID {
    kRemove = 1,
    kCount = 3,
    kItem = 4,
  };

  virtual com::HRESULT Remove(std::int32_t index) = 0;
  virtual com::HRESULT GetCount(std::int32_t* count) = 0;
  virtual com::HRESULT GetItem(std::int32_t index, IUploadItem** item) = 0;

 protected:
  ~IUploadItems() = default;
};

}  // namespace Sendora
