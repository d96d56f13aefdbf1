/*
 * Exposes the control's upload list to script as a collection with Count, Item and Remove. Invoke
 * converts the single index argument to a 32-bit integer, checks the call kind and forwards to the
 * typed methods. Each Item call wraps the list's shared PaneItem in a new UploadItem that also
 * holds the control, so two calls for one index give distinct objects over the same record.
 */
#include "control/UploadItems.h"

#include "control/DispatchNames.h"
#include "control/UploadItem.h"

namespace Sendora {
namespace {

constexpr DispatchName kNames[] = {
    {u"Remove", IUploadItems::kRemove, com::MemberKind::Method, 1},
    {u"Count", IUploadItems::kCount, com::MemberKind::ReadOnlyProperty},
    // Indexed: script calls it as a method.
    {u"Item", IUploadItems::kItem, com::MemberKind::Method, 1},
};

}  // namespace

const com::Guid& IUploadItems::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{C3E91B47-2A6D-4F08-B5C2-91D74E3A6B10}");
  return iid;
}

com::HRESULT UploadItems::Remove(std::int32_t index) {
  if (!control_) return com::E_FAIL;
  return control_->Commands().RemoveAt(index) ? com::S_OK : com::E_FAIL;
}

// Reports zero rather than failing when there is no control.
com::HRESULT UploadItems::GetCount(std::int32_t* count) {
  if (!count) return com::E_POINTER;
  *count = control_ ? control_->UploadList().UploadFileCount() : 0;
  return com::S_OK;
}

com::HRESULT UploadItems::GetItem(std::int32_t index, IUploadItem** item) {
  if (!item) return com::E_POINTER;
  *item = nullptr;
  if (!control_) return com::E_FAIL;
  std::shared_ptr<selection::PaneItem> record = control_->UploadList().ItemAt(index);
  // An index the list has no entry for yields E_FAIL with *item left null.
  if (!record) return com::E_FAIL;
  *item = com::MakeObject<UploadItem>(control_, std::move(record)).Detach();
  return com::S_OK;
}

com::HRESULT UploadItems::GetIDsOfNames(std::span<const std::u16string_view> names,
                                        std::span<com::DISPID> ids) {
  return LookUpDispatchNames(kNames, names, ids);
}

std::vector<com::MemberDescription> UploadItems::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  DescribeDispatchNames(kNames, &members);
  return members;
}

com::HRESULT UploadItems::GetMembers(std::vector<com::MemberDescription>* members) {
  return DescribeDispatchNames(kNames, members);
}

com::HRESULT UploadItems::Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                                 com::Variant* result, com::ExceptionInfo*) {
  std::int32_t index = 0;
  // The index is converted before the call kind is checked, so a bad argument is reported ahead of
  // a wrong call kind.
  if (id == kRemove || id == kItem) {
    if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
    com::Variant converted;
    if (const com::HRESULT hr = args[0].ChangeType(com::VT_I4, converted); com::Failed(hr)) {
      return hr;
    }
    index = converted.I4();
  }
  switch (id) {
    case kRemove:
      if (!(flags & com::DISPATCH_METHOD)) return com::DISP_E_MEMBERNOTFOUND;
      return Remove(index);
    case kCount: {
      if (!(flags & com::DISPATCH_PROPERTYGET)) return com::DISP_E_MEMBERNOTFOUND;
      std::int32_t count = 0;
      // The result is ignored because GetCount fails only for a null pointer, and count is a
      // local.
      GetCount(&count);
      if (result) *result = com::Variant(count);
      return com::S_OK;
    }
    case kItem: {
      // Item answers both a property get and a method call.
      if (!(flags & (com::DISPATCH_PROPERTYGET | com::DISPATCH_METHOD))) {
        return com::DISP_E_MEMBERNOTFOUND;
      }
      IUploadItem* item = nullptr;
      const com::HRESULT hr = GetItem(index, &item);
      if (com::Failed(hr)) return hr;
      // Adopt takes over the reference GetItem handed out through Detach, so that reference is
      // released when owned leaves scope.
      auto owned = com::ComPtr<IUploadItem>::Adopt(item);
      if (result) *result = com::Variant(com::ComPtr<com::IDispatch>(owned.Get()));
      return com::S_OK;
    }
    default:
      return com::DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace Sendora
