#include "apps/sendora/HeadlessHost.h"

#include "control/PropertyTable.h"

namespace sendora_cli {

HeadlessHost::HeadlessHost(dispatch::HeadlessDispatcher& dispatcher)
    : dispatcher_(dispatcher),
      control_(com::MakeObject<Sendora::Sendora3>()),
      uploads_(std::make_unique<upload::UploadController>(*this)) {}

HeadlessHost::~HeadlessHost() {
  uploads_->Stop();
  uploads_.reset();
}

com::HRESULT HeadlessHost::LoadParameters(const com::PropertyBag& parameters) {
  return control_->Load(parameters);
}

com::HRESULT HeadlessHost::PutProperty(std::u16string_view name, com::Variant value) {
  const Sendora::PropertyInfo* info = Sendora::FindProperty(name);
  if (!info) return com::DISP_E_UNKNOWNNAME;
  com::Variant args[] = {std::move(value)};
  return control_->Invoke(static_cast<com::DISPID>(info->id), com::DISPATCH_PROPERTYPUT, args,
                          nullptr, nullptr);
}

com::Variant HeadlessHost::ReadProperty(std::u16string_view name) {
  const Sendora::PropertyInfo* info = Sendora::FindProperty(name);
  return info ? control_->Properties().Get(info->id) : com::Variant();
}

std::int32_t HeadlessHost::GetIntegerProperty(std::u16string_view name) {
  com::Variant number;
  if (com::Failed(ReadProperty(name).ChangeType(com::VT_I4, number))) return 0;
  return number.I4();
}

std::u16string HeadlessHost::GetTextProperty(std::u16string_view name) {
  com::Variant text;
  if (com::Failed(ReadProperty(name).ChangeType(com::VT_BSTR, text))) return {};
  return text.String().Text();
}

std::vector<crypto::HashAlgorithm> HeadlessHost::GetHashAlgorithms() {
  std::vector<crypto::HashAlgorithm> algorithms;
  for (const std::uint32_t id : control_->Properties().HashAlgorithms()) {
    algorithms.push_back(static_cast<crypto::HashAlgorithm>(id));
  }
  return algorithms;
}

std::vector<std::uint32_t> HeadlessHost::GetExifFields() {
  return control_->Properties().ExifFields();
}

void HeadlessHost::OnItemUploaded(upload::ItemHolder& item) {
  item.SetChecked(false);
  if (onItemUploaded) onItemUploaded(item);
}

void HeadlessHost::ShowMessage(std::u16string_view text) {
  if (onMessage) onMessage(text);
}

void HeadlessHost::FireProgress(std::u16string_view status, std::int32_t progressValue,
                                std::int64_t valueMax, std::int64_t value,
                                std::u16string_view statusText) {
  ended_ = status == u"COMPLETE" || status == u"ERROR" || status == u"CANCEL";
  if (onProgress) {
    onProgress(ProgressArgs{std::u16string(status), progressValue, valueMax, value,
                            std::u16string(statusText)});
  }
}

std::int32_t HeadlessHost::FireBeforeUpload() {
  return onBeforeUpload ? onBeforeUpload() : -1;
}

std::vector<upload::TextField> HeadlessHost::GetFormFields(std::u16string_view formName) {
  if (form_name_.empty() || formName != form_name_) return {};
  return form_fields_;
}

void HeadlessHost::Navigate(std::u16string_view address) {
  if (onNavigate) onNavigate(address);
}

bool HeadlessHost::SendAndWait(std::span<upload::ItemHolder* const> items,
                               std::chrono::milliseconds limit) {
  ended_ = false;
  if (!uploads_->Send(items)) return ended_;
  const bool ended = dispatcher_.RunUntil([this] { return ended_; }, limit);
  // The worker's finished callback clears the running flag a tick later.
  dispatcher_.RunUntil([this] { return !uploads_->IsRunning(); }, std::chrono::seconds(5));
  return ended;
}

}  // namespace sendora_cli
