/*
 * Holds the module's classes in one static table, built on first use, with each entry's creation
 * function and script-member list. ClassTable exposes the entries in registration order, and
 * FindClass looks one up by class identifier. Because the table is never rebuilt or freed, spans
 * and pointers handed out stay valid for the rest of the program. TypeLibraryId gives the
 * identifier of the library the classes share.
 */
#include "control/ClassTable.h"

#include <algorithm>

#include "control/Sendora3.h"
#include "control/Sendora3Combo.h"
#include "control/SendoraThumbnail.h"
#include "control/UploadItem.h"
#include "control/UploadItems.h"

namespace Sendora {
namespace {

template <class T>
com::HRESULT Create(const com::Guid& iid, void** object) {
  // A fresh instance is made for each call, and whatever QueryInterface returns for iid is passed
  // straight back, failure included.
  auto instance = com::MakeObject<T>();
  return instance->QueryInterface(iid, object);
}

const std::vector<ClassInfo>& Classes() {
  // As a function-local static, the table is built on the first call and only once, even when
  // first calls race, per C++ rules.
  static const std::vector<ClassInfo> classes = {
      {u"Sendora3", com::ParseGuidLiteral("{2E8C4A61-7B0F-4D3A-9C55-E1F6A0B38D24}"),
       ClassKind::MainControl, u"Tarvix.Sendora3", u"Tarvix Sendora 3.5 Control", 102,
       &Create<Sendora3>, &Sendora3::ScriptMembers},
      {u"Sendora3Combo", com::ParseGuidLiteral("{6F1D9B37-2C84-4E0A-B7D6-58A3C2E91F05}"),
       ClassKind::Control, u"Tarvix.Sendora3Combo", u"Tarvix Sendora 3.5 Combo Control", 104,
       &Create<Sendora3Combo>, &Sendora3Combo::ScriptMembers},
      {u"UploadItems", com::ParseGuidLiteral("{A47E0C92-D35B-4F81-8E6A-0B9C24D7F613}"),
       ClassKind::Object, u"Tarvix.UploadItems", u"Tarvix Sendora 3.5 UploadItems Control", 0,
       &Create<UploadItems>, &UploadItems::ScriptMembers},
      {u"UploadItem", com::ParseGuidLiteral("{D8B3F175-49E2-4C06-A1D8-7E5F03B92C4A}"),
       ClassKind::Object, u"Tarvix.UploadItem", u"Tarvix Sendora 3.5 UploadItem Control", 0,
       &Create<UploadItem>, &UploadItem::ScriptMembers},
      {u"SendoraThumbnail", com::ParseGuidLiteral("{3C95E8A0-F617-4B2D-8D43-A2C71E6B5F98}"),
       ClassKind::Control, u"Tarvix.SendoraThumbnail", u"Tarvix Sendora 3.5 Thumbnail Control", 109,
       &Create<SendoraThumbnail>, &SendoraThumbnail::ScriptMembers},
  };
  return classes;
}

}  // namespace

std::span<const ClassInfo> ClassTable() {
  return Classes();
}

const ClassInfo* FindClass(const com::Guid& clsid) {
  const auto& classes = Classes();
  // A linear search over the five entries; the first one whose clsid matches wins.
  const auto found = std::find_if(classes.begin(), classes.end(),
                                  [&](const ClassInfo& info) { return info.clsid == clsid; });
  // An unknown identifier gives nullptr. Otherwise the pointer addresses the static table, so it
  // never dangles.
  return found == classes.end() ? nullptr : &*found;
}

const com::Guid& TypeLibraryId() {
  // The identifier is parsed once, on the first call, and the same reference is returned from then
  // on.
  static const com::Guid id = com::ParseGuidLiteral("{7D2B6E4F-0A91-4C38-B5E7-19F4D8A2C063}");
  return id;
}

}  // namespace Sendora
