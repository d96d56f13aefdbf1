/*
 * Hosts the control without windows. The constructor creates the control on the given dispatcher,
 * registers itself as its host and page, and connects a sink whose events go to OnEvent and from
 * there to the public callbacks. Progress events with a finished status set ended_. SendAndWait
 * and SendListAndWait clear ended_ before sending, then pump the dispatcher until it turns true or
 * the limit passes. The destructor undoes this setup.
 */
#include "apps/sendora/HeadlessHost.h"

#include "control/PropertyTable.h"

namespace sendora_cli {
namespace {

std::int64_t Int64Argument(const com::Variant& value) {
  com::Variant converted;
  // A value that does not convert reads as 0, so a malformed Progress argument yields a zero field
  // instead of failing the event.
  return com::Succeeded(value.ChangeType(com::VT_I8, converted)) ? converted.I8() : 0;
}

std::u16string TextArgument(const com::Variant& value) {
  com::Variant converted;
  return com::Succeeded(value.ChangeType(com::VT_BSTR, converted)) ? converted.String().Text()
                                                                   : std::u16string();
}

}  // namespace

HeadlessHost::HeadlessHost(dispatch::HeadlessDispatcher& dispatcher)
    : dispatcher_(dispatcher), control_(com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher)) {
  control_->SetHost(this);
  sink_ = com::MakeObject<com::DispatchSink>(
      [this](com::DISPID id, std::span<com::Variant> args, com::Variant* result) {
        return OnEvent(id, args, result);
      });
  control_->Events().Point().Advise(static_cast<com::IDispatch*>(sink_.Get()), &sink_cookie_);
}

HeadlessHost::~HeadlessHost() {
  // Uploads are shut down before the sink is disconnected and the host cleared, the reverse of the
  // constructor's order.
  control_->Uploads().Shutdown();
  control_->Events().Point().Unadvise(sink_cookie_);
  control_->SetHost(nullptr);
}

com::HRESULT HeadlessHost::OnEvent(com::DISPID id, std::span<com::Variant> args,
                                   com::Variant* result) {
  using Sendora::EventId;
  if (id == static_cast<com::DISPID>(EventId::Progress) && args.size() == 5) {
    ProgressArgs event{TextArgument(args[0]), static_cast<std::int32_t>(Int64Argument(args[1])),
                       Int64Argument(args[2]), Int64Argument(args[3]), TextArgument(args[4])};
    // Every Progress event rewrites the flag, so it reflects only the latest status; any other
    // status sets it back to false.
    ended_ = event.status == u"COMPLETE" || event.status == u"ERROR" || event.status == u"CANCEL";
    if (onProgress) onProgress(event);
  } else if (id == static_cast<com::DISPID>(EventId::BeforeUpload)) {
    // Without a callback or a result slot, the event's result is left untouched.
    if (onBeforeUpload && result) *result = com::Variant(onBeforeUpload());
  }
  return com::S_OK;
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

void HeadlessHost::OnItemUploaded(upload::ItemHolder& item) {
  if (onItemUploaded) onItemUploaded(item);
}

void HeadlessHost::ShowMessageBox(std::u16string_view text, std::u16string_view) {
  if (onMessage) onMessage(text);
}

std::vector<upload::TextField> HeadlessHost::GetFormFields(std::u16string_view formName) {
  // An empty form name never matches, even when the control asks for an empty name.
  if (form_name_.empty() || formName != form_name_) return {};
  return form_fields_;
}

void HeadlessHost::Navigate(std::u16string_view address) {
  if (onNavigate) onNavigate(address);
}

bool HeadlessHost::PumpSession(bool started, std::chrono::milliseconds limit) {
  // A session that was never started has already reported its refusal.
  if (!started) return ended_;
  upload::UploadController& uploads = control_->Uploads();
  // This is the answer returned; the second wait below only lets the controller settle and does
  // not change it.
  const bool ended = dispatcher_.RunUntil([this] { return ended_; }, limit);
  // The worker's finished callback clears the running flag a tick later.
  dispatcher_.RunUntil([&uploads] { return !uploads.IsRunning(); }, std::chrono::seconds(5));
  return ended;
}

bool HeadlessHost::SendAndWait(std::span<upload::ItemHolder* const> items,
                               std::chrono::milliseconds limit) {
  // Cleared before Send, since Send can already fire a finished event, such as a refusal, that
  // PumpSession then reads.
  ended_ = false;
  return PumpSession(control_->Uploads().Send(items), limit);
}

bool HeadlessHost::SendListAndWait(std::chrono::milliseconds limit) {
  ended_ = false;
  // What the Send method does, keeping whether a session started.
  return PumpSession(control_->Uploads().Send(control_->UploadList().ItemRecords()), limit);
}

}  // namespace sendora_cli
