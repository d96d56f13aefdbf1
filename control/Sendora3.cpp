#include "control/Sendora3.h"

namespace Sendora {
namespace {

using com::HRESULT;

// The first ten colours in slot order answer a null result with E_INVALIDARG.
HRESULT NullResultError(const PropertyInfo& info) {
  return info.kind == PropertyKind::Color && info.slot < 10 ? com::E_INVALIDARG : com::E_POINTER;
}

// The variant type a property's value travels as; VT_EMPTY for the collection.
com::VarType ExchangeType(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::Integer:
    case PropertyKind::ReadOnlyInteger:
      return com::VT_I4;
    case PropertyKind::Boolean:
      return com::VT_BOOL;
    case PropertyKind::Collection:
      return com::VT_EMPTY;
    default:
      return com::VT_BSTR;
  }
}

// The property, when it travels as `type`; null for another type or no property.
const PropertyInfo* Exchanged(PropertyId id, com::VarType type) {
  const PropertyInfo* info = FindProperty(static_cast<com::DISPID>(id));
  return info && ExchangeType(info->kind) == type ? info : nullptr;
}

}  // namespace

const com::Guid& ISendora3::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{4F32CABC-DA83-4A67-9912-A8D9784744A4}");
  return iid;
}

HRESULT Sendora3::GetText(PropertyId id, com::Bstr* value) {
  const PropertyInfo* info = Exchanged(id, com::VT_BSTR);
  if (!info) return com::DISP_E_TYPEMISMATCH;
  if (!value) return NullResultError(*info);
  *value = com::Bstr(properties_.GetText(id));
  return com::S_OK;
}

HRESULT Sendora3::PutText(PropertyId id, const com::Bstr& value) {
  if (!Exchanged(id, com::VT_BSTR)) return com::DISP_E_TYPEMISMATCH;
  properties_.PutText(id, value);
  return com::S_OK;
}

HRESULT Sendora3::GetInteger(PropertyId id, std::int32_t* value) {
  const PropertyInfo* info = Exchanged(id, com::VT_I4);
  if (!info) return com::DISP_E_TYPEMISMATCH;
  if (!value) return NullResultError(*info);
  *value = properties_.GetInteger(id);
  return com::S_OK;
}

HRESULT Sendora3::PutInteger(PropertyId id, std::int32_t value) {
  if (!Exchanged(id, com::VT_I4)) return com::DISP_E_TYPEMISMATCH;
  properties_.PutInteger(id, value);
  return com::S_OK;
}

HRESULT Sendora3::GetBoolean(PropertyId id, com::VariantBool* value) {
  const PropertyInfo* info = Exchanged(id, com::VT_BOOL);
  if (!info) return com::DISP_E_TYPEMISMATCH;
  if (!value) return NullResultError(*info);
  *value = properties_.GetBoolean(id);
  return com::S_OK;
}

HRESULT Sendora3::PutBoolean(PropertyId id, com::VariantBool value) {
  if (!Exchanged(id, com::VT_BOOL)) return com::DISP_E_TYPEMISMATCH;
  properties_.PutBoolean(id, value);
  return com::S_OK;
}

HRESULT Sendora3::GetIDsOfNames(std::span<const std::u16string_view> names,
                                std::span<com::DISPID> ids) {
  if (names.size() != ids.size()) return com::E_INVALIDARG;
  if (names.empty()) return com::S_OK;
  HRESULT hr = com::S_OK;
  const PropertyInfo* info = FindProperty(names[0]);
  ids[0] = info ? static_cast<com::DISPID>(info->id) : com::DISPID_UNKNOWN;
  if (!info) hr = com::DISP_E_UNKNOWNNAME;
  // Properties have no named arguments.
  for (std::size_t i = 1; i < names.size(); ++i) {
    ids[i] = com::DISPID_UNKNOWN;
    hr = com::DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT Sendora3::Invoke(com::DISPID dispid, std::uint16_t flags, std::span<com::Variant> args,
                         com::Variant* result, com::ExceptionInfo*) {
  const PropertyInfo* info = FindProperty(dispid);
  if (!info) return com::DISP_E_MEMBERNOTFOUND;
  const PropertyId id = info->id;

  if (flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF)) {
    if (info->kind == PropertyKind::Collection) return com::DISP_E_MEMBERNOTFOUND;
    if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
    com::Variant value;
    if (const HRESULT hr = args[0].ChangeType(ExchangeType(info->kind), value); com::Failed(hr)) {
      return hr;
    }
    properties_.Put(id, value);
    return com::S_OK;
  }

  if (!(flags & com::DISPATCH_PROPERTYGET)) return com::DISP_E_MEMBERNOTFOUND;
  if (!args.empty()) return com::DISP_E_BADPARAMCOUNT;
  // The item collection objects are not part of the control yet.
  if (info->kind == PropertyKind::Collection) return com::E_NOTIMPL;
  com::Variant value = properties_.Get(id);
  if (result) *result = std::move(value);
  return com::S_OK;
}

HRESULT Sendora3::Load(const com::PropertyBag& bag) {
  for (const PropertyInfo* info : ParameterOrder()) {
    const com::VarType type = ExchangeType(info->kind);
    if (type == com::VT_EMPTY) continue;
    com::Variant value;
    if (com::Succeeded(bag.Read(info->name, type, value))) properties_.Put(info->id, value);
  }
  com::Variant size;
  if (com::Succeeded(bag.Read(u"_cx", com::VT_UI4, size))) extent_.cx = size.UI4();
  if (com::Succeeded(bag.Read(u"_cy", com::VT_UI4, size))) extent_.cy = size.UI4();
  return com::S_OK;
}

HRESULT Sendora3::Save(com::PropertyBag& bag) {
  for (const PropertyInfo* info : ParameterOrder()) {
    if (info->kind == PropertyKind::Collection) continue;
    bag.Write(info->name, properties_.Get(info->id));
  }
  bag.Write(u"_cx", com::Variant(extent_.cx));
  bag.Write(u"_cy", com::Variant(extent_.cy));
  return com::S_OK;
}

HRESULT Sendora3::Load(com::IStream& stream) {
  com::PropertyBag bag;
  if (const HRESULT hr = com::LoadPropertyBag(stream, bag); com::Failed(hr)) return hr;
  return Load(bag);
}

HRESULT Sendora3::Save(com::IStream& stream) {
  com::PropertyBag bag;
  if (const HRESULT hr = Save(bag); com::Failed(hr)) return hr;
  return com::SavePropertyBag(bag, stream);
}

}  // namespace Sendora
