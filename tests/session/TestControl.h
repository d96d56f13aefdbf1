/*
 * Stands in for the upload engine's control, its event sink and its host page at once, so an
 * upload session can run in a test without a real control. Properties live in one map from name to
 * an integer or text value. The constructor fills it with defaults, and Set changes it before the
 * session reads it. Each raised Progress event, uploaded item, message and navigation is appended
 * to a public vector for the test to inspect, and onProgress, when set, sees each event as it is
 * recorded.
 */
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/com/Unicode.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "upload/HostPage.h"
#include "upload/UploadControl.h"
#include "upload/UploadEvents.h"

namespace upload::testing {

// One raised Progress event.
struct ProgressEvent {
  // Both status and statusText are stored as UTF-8 converted from the engine's UTF-16, so tests
  // compare them with plain string literals.
  std::string status;
  std::int32_t progressValue;
  std::int64_t valueMax;
  std::int64_t value;
  std::string statusText;
};

// The control and its page as the upload engine sees them, with the property values of a
// freshly created control; records the events it raises.
class TestControl final : public UploadControl, public UploadEvents, public HostPage {
 public:
  using Value = std::variant<std::int32_t, std::u16string>;

  TestControl() {
    properties_ = {
        {u"Action", u"."},
        {u"AdditionalFormName", u""},
        {u"AutoRecoverMaxTriesCount", 1},
        {u"AutoRecoverTimeOut", 1000},
        {u"CodePage", 65001},
        {u"FilesPerOnePackageCount", -1},
        {u"HashAlgorithm", u""},
        {u"HoursText", u"hours"},
        {u"KilobytesText", u"kilobytes"},
        {u"MegabytesText", u"megabytes"},
        {u"MessageUnexpectedErrorText", u"Unexpected error occured."},
        {u"MessageUploadCancelledText", u"Upload is cancelled."},
        {u"MessageUploadCompleteText", u"Upload complete."},
        {u"MessageUserSpecifiedTimeoutHasExpiredText", u"Timeout has expired."},
        {u"MinutesText", u"minutes"},
        {u"ProgressDialogEstimatedTimeText", u"Estimated time: [Current] of [Total]"},
        {u"ProgressDialogWaitingForResponseFromServerText", u"Waiting for response..."},
        {u"ProgressDialogWaitingForRetryText", u"Waiting for retry..."},
        {u"RedirectUrl", u""},
        {u"SecondsText", u"seconds"},
        {u"ShowDebugWindow", 0},
        {u"ShowUploadCompleteMessage", -1},
        {u"SilentMode", 0},
        {u"TimeOut", 0},
        {u"UncheckUploadedFiles", 0},
        {u"UploadSourceFile", -1},
    };
    // Each of the three thumbnail slots gets the same five properties, named by slot number, for
    // example UploadThumbnail2Width = 96.
    for (const char16_t* n : {u"1", u"2", u"3"}) {
      const std::u16string prefix = std::u16string(u"UploadThumbnail") + n;
      properties_[prefix + u"FitMode"] = 0;
      properties_[prefix + u"Width"] = 96;
      properties_[prefix + u"Height"] = 96;
      properties_[prefix + u"JpegQuality"] = 80;
      properties_[prefix + u"CopyExif"] = 0;
    }
  }

  // Adds a name or replaces its value. The variant's kind decides which getter can read it later:
  // an int32 only through GetIntegerProperty, text only through GetTextProperty.
  void Set(const std::u16string& name, Value value) { properties_[name] = std::move(value); }

  // UploadControl
  std::int32_t GetIntegerProperty(std::u16string_view name) override {
    // at throws std::out_of_range for a name never set, and std::get throws
    // std::bad_variant_access when the name holds text, so a property the engine reads under the
    // wrong name or kind surfaces as an exception.
    const auto& value = properties_.at(std::u16string(name));
    return std::get<std::int32_t>(value);
  }
  std::u16string GetTextProperty(std::u16string_view name) override {
    const auto& value = properties_.at(std::u16string(name));
    return std::get<std::u16string>(value);
  }
  UploadEvents& GetUploadEvents() override { return *this; }
  std::int32_t GetBusyState() override { return busy_; }
  void SetBusyState(std::int32_t state) override { busy_ = state; }
  // Stores the item's address, not a copy; the item is owned elsewhere, so the pointer is usable
  // only while that item lives.
  void OnItemUploaded(ItemHolder& item) override { uploaded.push_back(&item); }
  void ShowMessage(std::u16string_view text) override {
    messages.push_back(com::Utf16ToUtf8(text));
  }
  HostPage* GetHostPage() override { return this; }
  dispatch::Dispatcher& GetWindowDispatcher() override { return dispatcher; }

  // UploadEvents
  void FireProgress(std::u16string_view status, std::int32_t progressValue,
                    std::int64_t valueMax, std::int64_t value,
                    std::u16string_view statusText) override {
    events.push_back({com::Utf16ToUtf8(status), progressValue, valueMax, value,
                      com::Utf16ToUtf8(statusText)});
    // The callback runs after the event is stored, so events.back() inside it is this very event.
    if (onProgress) onProgress(events.back());
  }
  std::int32_t FireBeforeUpload() override {
    ++beforeUploadCalls;
    return beforeUploadResult;
  }

  // HostPage
  std::u16string GetCookie() override { return cookie; }
  std::u16string GetAddress() override { return pageAddress; }
  std::vector<TextField> GetFormFields(std::u16string_view formName) override {
    // Only the form named form1 has fields; any other name, the empty one included, yields an
    // empty list.
    return formName == u"form1" ? formFields : std::vector<TextField>{};
  }
  void Navigate(std::u16string_view address) override {
    navigations.push_back(com::Utf16ToUtf8(address));
  }

  // Whether the session has ended (a last event was raised).
  bool Ended() const {
    // Only the last event counts, so an empty history or a last status other than COMPLETE, ERROR
    // or CANCEL means the session is still running.
    return !events.empty() && (events.back().status == "COMPLETE" ||
                                events.back().status == "ERROR" ||
                                events.back().status == "CANCEL");
  }

  dispatch::HeadlessDispatcher dispatcher;
  std::vector<ProgressEvent> events;
  std::function<void(const ProgressEvent&)> onProgress;
  std::vector<ItemHolder*> uploaded;
  std::vector<std::string> messages;
  std::vector<std::string> navigations;
  // FireBeforeUpload returns this value to the engine, and beforeUploadCalls counts how often it
  // was asked.
  std::int32_t beforeUploadResult = -1;
  int beforeUploadCalls = 0;
  std::u16string cookie;
  std::u16string pageAddress;
  std::vector<TextField> formFields;

 private:
  std::map<std::u16string, Value> properties_;
  // Whatever SetBusyState last stored, starting at 0, handed back by GetBusyState without
  // interpretation.
  std::int32_t busy_ = 0;
};

}  // namespace upload::testing
