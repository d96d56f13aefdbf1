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

HRESULT Sendora3Combo::GetIDsOfNames(std::span<const std::u16string_view> names,
                                     std::span<com::DISPID> ids) {
  return LookUpDispatchNames(kNames, names, ids);
}

std::vector<com::MemberDescription> Sendora3Combo::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  DescribeDispatchNames(kNames, &members);
  return members;
}

HRESULT Sendora3Combo::GetMembers(std::vector<com::MemberDescription>* members) {
  return DescribeDispatchNames(kNames, members);
}

HRESULT Sendora3Combo::SetSite(IControlSite* site) {
  site_ = com::ComPtr<IControlSite>(site);
  return com::S_OK;
}

HRESULT Sendora3Combo::Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                              com::Variant* result, com::ExceptionInfo*) {
  if (id != kBackgroundColor && id != kPadding && id != kAdditionalFolderNavigator) {
    return com::DISP_E_MEMBERNOTFOUND;
  }
  if (flags & com::DISPATCH_PROPERTYPUT) {
    if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
    return Put(id, args[0]);
  }
  if (!(flags & com::DISPATCH_PROPERTYGET)) return com::DISP_E_MEMBERNOTFOUND;
  if (!result) return id == kBackgroundColor ? com::E_INVALIDARG : com::E_POINTER;
  *result = Get(id);
  return com::S_OK;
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

HRESULT Sendora3Combo::Load(const com::PropertyBag& bag) {
  for (const DispatchName& name : kNames) {
    if (const com::Variant* value = bag.Find(name.name)) Put(name.id, *value);
  }
  com::Variant size;
  if (com::Succeeded(bag.Read(u"_cx", com::VT_UI4, size))) cx_ = size.UI4();
  if (com::Succeeded(bag.Read(u"_cy", com::VT_UI4, size))) cy_ = size.UI4();
  return com::S_OK;
}

HRESULT Sendora3Combo::Save(com::PropertyBag& bag) {
  for (const DispatchName& name : kNames) bag.Write(name.name, Get(name.id));
  bag.Write(u"_cx", com::Variant(cx_));
  bag.Write(u"_cy", com::Variant(cy_));
  return com::S_OK;
}

}  // namespace Sendora
