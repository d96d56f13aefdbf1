/*
 * Fires the control's seven events, by DISPID, to the sinks connected to one connection point.
 * Fire is the common path: it invokes each sink as a method with its own copy of the arguments.
 * The typed Fire methods build argument arrays for it. FireBeforeUpload calls the sinks itself
 * because it reads back an answer. Integer narrows 64-bit counts to 32 bits when they fit.
 */
#include "control/ControlEvents.h"

#include <limits>

namespace Sendora {
namespace {

// Example: 1000 travels as a 32-bit integer, but 3000000000 (past 2147483647) travels as a 64-bit
// one, so sinks see the narrow type whenever it is enough.
com::Variant Integer(std::int64_t value) {
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return com::Variant(static_cast<std::int32_t>(value));
  }
  return com::Variant(value);
}

// Listed in DISPID order 1 to 7; only Progress (five arguments) and ViewChange (one) carry any.
constexpr EventInfo kEvents[] = {
    {u"Progress", EventId::Progress, 5},
    {u"UploadFileCountChange", EventId::UploadFileCountChange},
    {u"ViewChange", EventId::ViewChange, 1},
    {u"PaneResize", EventId::PaneResize},
    {u"SelectionChange", EventId::SelectionChange},
    {u"InitComplete", EventId::InitComplete},
    {u"BeforeUpload", EventId::BeforeUpload},
};

}  // namespace

std::span<const EventInfo> EventTable() {
  return kEvents;
}

const com::Guid& ControlEvents::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{9B6E2F0A-51C4-4D8E-A3B7-2C61E0D5F847}");
  return iid;
}

ControlEvents::ControlEvents() : point_(com::MakeObject<com::ConnectionPoint>(Iid())) {}

com::HRESULT ControlEvents::Fire(EventId id, std::span<com::Variant> args) {
  com::HRESULT hr = com::S_OK;
  for (const auto& sink : point_->Sinks()) {
    com::Variant result;
    // Each sink gets the arguments as they were; a handler may not change them for the next.
    std::vector<com::Variant> copy(args.begin(), args.end());
    hr = sink->Invoke(static_cast<com::DISPID>(id), com::DISPATCH_METHOD, copy, &result, nullptr);
  }
  return hr;
}

void ControlEvents::FireProgress(std::u16string_view status, std::int32_t progressValue,
                                 std::int64_t valueMax, std::int64_t value,
                                 std::u16string_view statusText) {
  com::Variant args[] = {com::Variant(std::u16string(status)), com::Variant(progressValue),
                         Integer(valueMax), Integer(value),
                         com::Variant(std::u16string(statusText))};
  Fire(EventId::Progress, args);
}

std::int32_t ControlEvents::FireBeforeUpload() {
  std::int32_t answer = -1;
  for (const auto& sink : point_->Sinks()) {
    // Preset to -1, so a sink that succeeds without setting the result answers -1.
    com::Variant result(std::int32_t{-1});
    const com::HRESULT hr = sink->Invoke(static_cast<com::DISPID>(EventId::BeforeUpload),
                                         com::DISPATCH_METHOD, {}, &result, nullptr);
    if (com::Failed(hr)) {
      // A failing sink resets the answer, so a later failure wipes out an earlier sink's 0.
      answer = -1;
      continue;
    }
    switch (result.Type()) {
      case com::VT_I2:
        answer = result.I2();
        break;
      case com::VT_I4:
        answer = result.I4();
        break;
      case com::VT_BOOL:
        answer = result.Bool();
        break;
      // Any other result type keeps the answer of the sinks before it: a string answer after a
      // sink that answered 0 still gives 0.
      default:
        break;
    }
  }
  return answer;
}

void ControlEvents::FireUploadFileCountChange() {
  Fire(EventId::UploadFileCountChange, {});
}

void ControlEvents::FireViewChange(std::int32_t pane) {
  // Any pane other than 0 is sent as the string "1", so pane 2 also sends "1".
  com::Variant args[] = {com::Variant(pane == 0 ? u"0" : u"1")};
  Fire(EventId::ViewChange, args);
}

void ControlEvents::FirePaneResize() {
  Fire(EventId::PaneResize, {});
}

void ControlEvents::FireSelectionChange() {
  Fire(EventId::SelectionChange, {});
}

void ControlEvents::FireInitComplete() {
  Fire(EventId::InitComplete, {});
}

}  // namespace Sendora
