/*
 * Builds a Sendora3 control on a headless dispatcher and records what it reports. Each event
 * arrives through a dispatch sink, with its arguments turned to text, and each message box through
 * the host interface. Properties and methods are reached by name through GetIDsOfNames and Invoke.
 * The sink answers the BeforeUpload event with beforeUploadAnswer. IdentifyImageFacts, when passed
 * in, lets the control read image sizes with ImageMagick's identify.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/ControlEvents.h"
#include "control/IControlHost.h"
#include "control/Sendora3.h"
#include "platform/com/DispatchSink.h"
#include "platform/com/Unicode.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "selection/ImageFacts.h"
#include "tests/support/TestSupport.h"
#include "upload/ItemHolder.h"

namespace testsupport {

// One event as a sink received it, its arguments written as text.
struct ReceivedEvent {
  com::DISPID id = 0;
  std::vector<std::string> args;

  bool operator==(const ReceivedEvent&) const = default;
};

inline std::string ArgumentText(const com::Variant& value) {
  com::Variant text;
  // Booleans are written as true or false instead of going through the text conversion; a value
  // that cannot become text gives "?".
  if (value.Type() == com::VT_BOOL) return value.Bool() ? "true" : "false";
  if (com::Failed(value.ChangeType(com::VT_BSTR, text))) return "?";
  return text.String().ToUtf8();
}

// Image sizes as ImageMagick's identify reads them from the file.
class IdentifyImageFacts final : public selection::IImageFacts {
 public:
  selection::ImageSize GetOriginalImageSize(upload::FileRecord& file) override {
    int status = -1;
    const std::string out = RunCommand(
        "identify -format '%w %h' '" + file.GetPath().string() + "' 2>/dev/null", &status);
    selection::ImageSize size;
    // A failed command, or output without two integers, gives a default ImageSize.
    if (status != 0 || std::sscanf(out.c_str(), "%d %d", &size.width, &size.height) != 2) {
      return {};
    }
    return size;
  }
};

// A control with a recording sink and host: every event, every message box.
class ControlProbe final : public Sendora::IControlHost {
 public:
  explicit ControlProbe(selection::IImageFacts* facts = nullptr)
      : control(com::MakeObject<Sendora::Sendora3>(facts, &dispatcher)) {
    control->SetHost(this);
    sink = com::MakeObject<com::DispatchSink>(
        [this](com::DISPID id, std::span<com::Variant> args, com::Variant* result) {
          ReceivedEvent event{id, {}};
          for (const auto& arg : args) event.args.push_back(ArgumentText(arg));
          events.push_back(std::move(event));
          // Only BeforeUpload gets an answer, and only when the caller supplied a result slot.
          if (id == static_cast<com::DISPID>(Sendora::EventId::BeforeUpload) && result) {
            *result = com::Variant(beforeUploadAnswer);
          }
          return com::S_OK;
        });
    // The cookie filled in here is what the destructor needs to unadvise the sink.
    control->Events().Point().Advise(static_cast<com::IDispatch*>(sink.Get()), &cookie);
  }
  // Detaches the sink and clears the host, so the control stops calling into this object before it
  // goes.
  ~ControlProbe() {
    control->Events().Point().Unadvise(cookie);
    control->SetHost(nullptr);
  }

  void Set(std::u16string_view name, com::Variant value) {
    com::DISPID id = 0;
    const std::u16string_view names[] = {name};
    control->GetIDsOfNames(names, {&id, 1});
    com::Variant args[] = {std::move(value)};
    control->Invoke(id, com::DISPATCH_PROPERTYPUT, args, nullptr, nullptr);
  }

  com::HRESULT Call(std::u16string_view method, std::vector<com::Variant> args = {},
                    com::Variant* result = nullptr) {
    com::DISPID id = 0;
    const std::u16string_view names[] = {method};
    // An unknown method name returns DISP_E_UNKNOWNNAME without invoking anything.
    if (com::Failed(control->GetIDsOfNames(names, {&id, 1}))) return com::DISP_E_UNKNOWNNAME;
    return control->Invoke(id, com::DISPATCH_METHOD, args, result, nullptr);
  }

  std::vector<ReceivedEvent> EventsOf(Sendora::EventId id) const {
    std::vector<ReceivedEvent> found;
    for (const auto& event : events) {
      if (event.id == static_cast<com::DISPID>(id)) found.push_back(event);
    }
    return found;
  }

  void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override {
    messages.push_back(com::Utf16ToUtf8(text));
    captions.push_back(com::Utf16ToUtf8(caption));
  }
  // The probe offers no host page.
  upload::HostPage* GetHostPage() override { return nullptr; }
  void OnItemUploaded(upload::ItemHolder&) override {}

  // Declared before control, so it is built before the control receives its address and destroyed
  // after the control.
  dispatch::HeadlessDispatcher dispatcher;
  com::ComPtr<Sendora::Sendora3> control;
  com::ComPtr<com::DispatchSink> sink;
  std::uint32_t cookie = 0;
  std::int32_t beforeUploadAnswer = -1;
  std::vector<ReceivedEvent> events;
  std::vector<std::string> messages;
  std::vector<std::string> captions;
};

}  // namespace testsupport
