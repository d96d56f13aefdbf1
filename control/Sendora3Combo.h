#pragma once

#include <cstdint>
#include <string>

#include "control/ColorParsing.h"
#include "control/CompanionControl.h"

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
// it links with a main control of the page. A negative Padding and a null navigator name are
// the only writes that fail.
class Sendora3Combo final : public CompanionControl<ISendora3Combo> {
 public:
  Sendora3Combo();

  static std::vector<com::MemberDescription> ScriptMembers();

 private:
  com::HRESULT Put(com::DISPID id, const com::Variant& value) override;
  com::Variant Get(com::DISPID id) const override;

  ColorValue background_ = 0xF9DAC3;
  std::int32_t padding_ = 5;
  std::u16string navigator_ = u"Sendora";
};

}  // namespace Sendora
