#pragma once

#include <cstdint>
#include <string>

#include "control/ColorParsing.h"
#include "control/IControlSite.h"
#include "control/ModuleReference.h"
#include "platform/com/MemberList.h"
#include "platform/com/PropertyBag.h"

namespace Sendora {

// The folder drop-down companion's scripting interface.
class ISendora3Combo : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  // DISPID 2 is not used.
  enum Member : com::DISPID {
    kBackgroundColor = 1,
    kPadding = 3,
    kAdditionalFolderNavigator = 4,
  };

 protected:
  ~ISendora3Combo() = default;
};

// The folder drop-down companion: its colour, its padding and the navigator name under which
// it links with a main control of the page. Its properties, page parameters (read in the
// table's order) and saving. A negative Padding and a null navigator name are the only
// writes that fail.
class Sendora3Combo final : public com::Object<ISendora3Combo, com::IPersistPropertyBag,
                                               com::IMemberList, IEmbeddedControl> {
 public:
  Sendora3Combo() = default;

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

 private:
  com::HRESULT Put(com::DISPID id, const com::Variant& value);
  com::Variant Get(com::DISPID id) const;

  ColorValue background_ = 0xF9DAC3;
  std::int32_t padding_ = 5;
  std::u16string navigator_ = u"Sendora";
  std::uint32_t cx_ = 0;
  std::uint32_t cy_ = 0;
  com::ComPtr<IControlSite> site_;
  ModuleReference module_;
};

}  // namespace Sendora
