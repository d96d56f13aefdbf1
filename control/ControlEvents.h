#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/ConnectionPoint.h"
#include "upload/UploadEvents.h"

namespace Sendora {

// The events of _ISendora3Events by DISPID.
enum class EventId : com::DISPID {
  Progress = 1,
  UploadFileCountChange = 2,
  ViewChange = 3,
  PaneResize = 4,
  SelectionChange = 5,
  InitComplete = 6,
  BeforeUpload = 7,
};

struct EventInfo {
  std::u16string_view name;
  EventId id;
  std::uint16_t arguments = 0;
};

// The events by DISPID, with the number of arguments each carries.
std::span<const EventInfo> EventTable();

// The control's event interface and the firing of its seven events. Every event goes to each
// connected sink in connection order, synchronously, on the window thread.
class ControlEvents final : public upload::UploadEvents {
 public:
  static const com::Guid& Iid();

  ControlEvents();

  com::ConnectionPoint& Point() { return *point_; }
  com::ComPtr<com::IConnectionPoint> PointReference() const {
    return com::ComPtr<com::IConnectionPoint>(point_.Get());
  }

  // Calls every sink; the last sink's return code is the result (S_OK with no sink).
  com::HRESULT Fire(EventId id, std::span<com::Variant> args);

  // upload::UploadEvents. Values beyond 32 bits travel as 64-bit integers.
  void FireProgress(std::u16string_view status, std::int32_t progressValue, std::int64_t valueMax,
                    std::int64_t value, std::u16string_view statusText) override;
  // -1 unless the last sink that answered with a 16- or 32-bit integer or a boolean said
  // otherwise; a failing last sink counts as -1.
  std::int32_t FireBeforeUpload() override;

  void FireUploadFileCountChange();
  // Pane 0 is the folder pane, 1 the upload pane.
  void FireViewChange(std::int32_t pane);
  void FirePaneResize();
  void FireSelectionChange();
  void FireInitComplete();

 private:
  com::ComPtr<com::ConnectionPoint> point_;
};

}  // namespace Sendora
