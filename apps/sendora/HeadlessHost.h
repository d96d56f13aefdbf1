#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/IControlHost.h"
#include "control/Sendora3.h"
#include "platform/com/DispatchSink.h"
#include "platform/com/PropertyBag.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "upload/HostPage.h"
#include "upload/UploadController.h"

namespace sendora_cli {

// The arguments of one Progress event.
struct ProgressArgs {
  std::u16string status;
  std::int32_t progressValue = 0;
  std::int64_t valueMax = 0;
  std::int64_t value = 0;
  std::u16string statusText;
};

// A control with no window and no browser: the page's part (address, cookie, navigation)
// comes from the command line, the events reach callbacks through a sink connected to the
// control, message boxes go to `onMessage`, and the calling thread is the window thread,
// pumped through `dispatcher`.
class HeadlessHost final : public Sendora::IControlHost, public upload::HostPage {
 public:
  explicit HeadlessHost(dispatch::HeadlessDispatcher& dispatcher);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Applies the object tag's parameters, in the control's fixed order.
  com::HRESULT LoadParameters(const com::PropertyBag& parameters);
  // Writes one property as script would.
  com::HRESULT PutProperty(std::u16string_view name, com::Variant value);

  Sendora::Sendora3& Control() { return *control_; }
  upload::UploadController& Uploads() { return control_->Uploads(); }
  void SetCookie(std::u16string cookie) { cookie_ = std::move(cookie); }
  void SetPageAddress(std::u16string address) { page_address_ = std::move(address); }
  // A form of the page, for AdditionalFormName.
  void SetPageForm(std::u16string name, std::vector<upload::TextField> fields) {
    form_name_ = std::move(name);
    form_fields_ = std::move(fields);
  }

  // Whether the last event ended a session ("COMPLETE", "ERROR" or "CANCEL").
  bool SessionEnded() const { return ended_; }
  // Sends `items` and pumps until the session ends or `limit` passes.
  bool SendAndWait(std::span<upload::ItemHolder* const> items,
                   std::chrono::milliseconds limit = std::chrono::hours(24 * 365));
  // Sends the control's upload list, as its Send method does, and pumps the same way.
  bool SendListAndWait(std::chrono::milliseconds limit = std::chrono::hours(24 * 365));

  std::function<void(const ProgressArgs&)> onProgress;
  std::function<std::int32_t()> onBeforeUpload;
  std::function<void(std::u16string_view)> onMessage;
  std::function<void(std::u16string_view)> onNavigate;
  std::function<void(upload::ItemHolder&)> onItemUploaded;
  // The login a server or a proxy asks for; unset gives none.
  std::function<std::optional<net::Credentials>(const upload::LoginPrompt&)> onLogin;

  std::int32_t GetIntegerProperty(std::u16string_view name) {
    return control_->GetIntegerProperty(name);
  }
  std::u16string GetTextProperty(std::u16string_view name) {
    return control_->GetTextProperty(name);
  }
  upload::BusyState GetBusyState() { return control_->GetBusyState(); }

  // IControlHost
  void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
  upload::HostPage* GetHostPage() override { return this; }
  void OnItemUploaded(upload::ItemHolder& item) override;
  std::optional<net::Credentials> AskLogin(const upload::LoginPrompt& prompt) override {
    return onLogin ? onLogin(prompt) : std::nullopt;
  }

  // HostPage
  // The command line's cookie goes wherever its upload goes.
  std::u16string GetCookie(std::u16string_view) override { return cookie_; }
  // No page: the user of the command line sees every answer.
  bool MayReadAnswer(const std::vector<std::u16string>&, std::u16string_view, bool) override {
    return true;
  }
  std::u16string GetAddress() override { return page_address_; }
  std::vector<upload::TextField> GetFormFields(std::u16string_view formName) override;
  void Navigate(std::u16string_view address) override;
  // Without windows the answer goes nowhere; the "ERROR" event carries it too.
  void ShowDebugPage(std::u16string_view) override {}

 private:
  com::HRESULT OnEvent(com::DISPID id, std::span<com::Variant> args, com::Variant* result);
  bool PumpSession(bool started, std::chrono::milliseconds limit);

  dispatch::HeadlessDispatcher& dispatcher_;
  com::ComPtr<Sendora::Sendora3> control_;
  com::ComPtr<com::DispatchSink> sink_;
  std::uint32_t sink_cookie_ = 0;
  std::u16string cookie_;
  std::u16string page_address_;
  std::u16string form_name_;
  std::vector<upload::TextField> form_fields_;
  bool ended_ = false;
};

}  // namespace sendora_cli
