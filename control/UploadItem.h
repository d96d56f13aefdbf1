#pragma once

#include <memory>

#include "control/IUploadItems.h"
#include "control/ModuleReference.h"
#include "control/Sendora3.h"
#include "selection/PaneItem.h"

namespace Sendora {

// A thin view of one item record: every call reads or changes the record at that moment.
// Made by the collection with an item, or by the page through its class with none.
class UploadItem final : public com::Object<IUploadItem, com::IMemberList> {
 public:
  UploadItem() = default;
  UploadItem(com::ComPtr<Sendora3> control, std::shared_ptr<selection::PaneItem> item)
      : control_(std::move(control)), item_(std::move(item)) {}

  com::HRESULT GetText(Member member, com::Bstr* value) override;
  com::HRESULT GetInteger(Member member, std::int32_t* value) override;
  com::HRESULT GetBoolean(Member member, com::VariantBool* value) override;
  com::HRESULT PutBoolean(Member member, com::VariantBool value) override;
  com::HRESULT PutDescription(const com::Bstr& value) override;
  com::HRESULT PutAngle(std::int32_t value) override;

  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override;
  com::HRESULT GetMembers(std::vector<com::MemberDescription>* members) override;
  static std::vector<com::MemberDescription> ScriptMembers();
  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo* exception) override;

  const selection::PaneItem* Item() const { return item_.get(); }

 private:
  com::HRESULT NotInitialized();
  bool CanRotate();

  com::ComPtr<Sendora3> control_;
  std::shared_ptr<selection::PaneItem> item_;
  ModuleReference module_;
};

}  // namespace Sendora
