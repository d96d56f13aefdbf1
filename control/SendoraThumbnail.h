#pragma once

#include <cstdint>
#include <string>

#include "control/ColorParsing.h"
#include "control/IControlSite.h"
#include "control/ModuleReference.h"
#include "platform/com/MemberList.h"
#include "platform/com/PropertyBag.h"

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
// position or by guid), in what colour and view. Its properties, page parameters (read in
// the table's order) and saving; puts always succeed.
class SendoraThumbnail final : public com::Object<ISendoraThumbnail, com::IPersistPropertyBag,
                                                  com::IMemberList, IEmbeddedControl> {
 public:
  SendoraThumbnail() = default;

  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override;
  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo* exception) override;

  com::HRESULT InitNew() override { return com::S_OK; }
  com::HRESULT Load(const com::PropertyBag& bag) override;
  com::HRESULT Save(com::PropertyBag& bag) override;

  com::HRESULT GetMembers(std::vector<com::MemberDescription>* members) override;
  static std::vector<com::MemberDescription> ScriptMembers();

  com::HRESULT SetSite(IControlSite* site) override;
  com::HRESULT Activate() override { return com::S_OK; }
  QWidget* GetWindow() override { return nullptr; }
  // It raises no events.
  com::HRESULT GetEventInterface(com::Guid*) override { return com::E_NOTIMPL; }

  ColorValue BackgroundColor() const { return background_; }

 private:
  com::HRESULT Put(com::DISPID id, const com::Variant& value);
  com::Variant Get(com::DISPID id) const;

  std::u16string parent_name_ = u"Sendora";
  std::int32_t index_ = -1;
  ColorValue background_ = 0xFFFFFF;
  std::u16string guid_;
  std::int32_t view_ = 0;
  std::uint32_t cx_ = 0;
  std::uint32_t cy_ = 0;
  com::ComPtr<IControlSite> site_;
  ModuleReference module_;
};

}  // namespace Sendora
