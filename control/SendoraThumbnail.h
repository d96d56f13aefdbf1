#pragma once

#include <cstdint>
#include <string>

#include "control/ColorParsing.h"
#include "control/CompanionControl.h"

namespace Sendora {

// The picture-frame companion's scripting interface.
class ISendoraThumbnail : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  enum Member : com::DISPID {
    kParentControlName = 1,
    kIndex = 2,
    kBackgroundColor = 3,
    kGuid = 4,
    kView = 5,
  };

 protected:
  ~ISendoraThumbnail() = default;
};

// The picture-frame companion: which item of the main control's upload list it shows (by
// position or by guid), in what colour and view. Puts always succeed.
class SendoraThumbnail final : public CompanionControl<SendoraThumbnail, ISendoraThumbnail> {
 public:
  SendoraThumbnail();
  ~SendoraThumbnail() override;

  static std::vector<com::MemberDescription> ScriptMembers();
  ColorValue BackgroundColor() const { return background_; }

 private:
  com::HRESULT Put(com::DISPID id, const com::Variant& value) override;
  com::Variant Get(com::DISPID id) const override;

  std::u16string parent_name_ = u"Sendora";
  std::int32_t index_ = -1;
  ColorValue background_ = 0xFFFFFF;
  std::u16string guid_;
  std::int32_t view_ = 0;
};

}  // namespace Sendora
