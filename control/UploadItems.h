#pragma once

#include "control/IUploadItems.h"
#include "control/ModuleReference.h"
#include "control/Sendora3.h"

namespace Sendora {

// The control's upload list for script. Stores nothing but the control, so an object made
// earlier always shows the current list.
class UploadItems final : public com::Object<IUploadItems, com::IMemberList> {
 public:
  UploadItems() = default;
  explicit UploadItems(com::ComPtr<Sendora3> control) : control_(std::move(control)) {}

  com::HRESULT Remove(std::int32_t index) override;
  com::HRESULT GetCount(std::int32_t* count) override;
  com::HRESULT GetItem(std::int32_t index, IUploadItem** item) override;

  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override;
  com::HRESULT GetMembers(std::vector<com::MemberDescription>* members) override;
  static std::vector<com::MemberDescription> ScriptMembers();
  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo* exception) override;

 private:
  com::ComPtr<Sendora3> control_;
  ModuleReference module_;
};

}  // namespace Sendora
