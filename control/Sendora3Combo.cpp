#include "control/Sendora3Combo.h"

#include "control/DispatchNames.h"

namespace Sendora {
namespace {

using com::HRESULT;

// In the order page parameters are read.
constexpr DispatchName kNames[] = {
    {u"BackgroundColor", ISendora3Combo::kBackgroundColor},
    {u"Padding", ISendora3Combo::kPadding},
    {u"AdditionalFolderNavigator", ISendora3Combo::kAdditionalFolderNavigator},
};

constexpr std::int32_t kMaxPadding = 500;
constexpr std::int32_t kDefaultPadding = 5;

}  // namespace

const com::Guid& ISendora3Combo::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{B4D61E09-3F7A-4C25-8E90-17C5A2D3F64B}");
  return iid;
}

Sendora3Combo::Sendora3Combo() : CompanionControl(kNames, kBackgroundColor) {}

std::vector<com::MemberDescription> Sendora3Combo::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  DescribeDispatchNames(kNames, &members);
  return members;
}

com::Variant Sendora3Combo::Get(com::DISPID id) const {
  switch (id) {
    case kBackgroundColor:
      return com::Variant(PrintColor(background_));
    case kPadding:
      return com::Variant(padding_);
    default:
      return com::Variant(navigator_);
  }
}

HRESULT Sendora3Combo::Put(com::DISPID id, const com::Variant& value) {
  const bool null = value.IsEmpty() || value.Type() == com::VT_NULL;
  if (id == kPadding) {
    com::Variant number;
    if (const HRESULT hr = value.ChangeType(com::VT_I4, number); com::Failed(hr)) return hr;
    if (number.I4() < 0) return com::E_INVALIDARG;
    padding_ = number.I4() > kMaxPadding ? kDefaultPadding : number.I4();
    return com::S_OK;
  }
  if (null) {
    if (id == kAdditionalFolderNavigator) return com::E_POINTER;
    background_ = 0;
    return com::S_OK;
  }
  com::Variant text;
  if (const HRESULT hr = value.ChangeType(com::VT_BSTR, text); com::Failed(hr)) return hr;
  if (id == kBackgroundColor) {
    background_ = ParseColor(text.String().View(), u"#c3daf9");
  } else {
    navigator_ = std::u16string(text.String().View());
  }
  return com::S_OK;
}

}  // namespace Sendora
