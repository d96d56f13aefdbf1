#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "selection/PaneLayout.h"
#include "upload/BusyState.h"

namespace selection {

// The control as the upload list sees it: settings read by name at the moment of use, the
// events, and the message box. Called on the window thread only.
class SelectionHost {
 public:
  // Booleans read as -1 and 0, enumerations as their number.
  virtual std::int32_t GetIntegerProperty(std::u16string_view name) = 0;
  virtual std::u16string GetTextProperty(std::u16string_view name) = 0;
  PaneLayout GetPaneLayout() { return static_cast<PaneLayout>(GetIntegerProperty(u"PaneLayout")); }
  virtual upload::BusyState GetBusyState() = 0;
  virtual void SetBusyState(upload::BusyState state) = 0;
  // A pane filling or an upload running: the visitor's input waits.
  bool IsBusy() { return GetBusyState() != upload::BusyIdle; }

  virtual void FireLimitProgress(std::int32_t progressValue, std::int32_t valueMax,
                                 std::int32_t value, std::u16string_view statusText) = 0;
  // After every change of the panes' items or of their highlight (and before
  // UploadFileCountChange): what the window shows of them follows.
  virtual void UploadListChanged() = 0;
  virtual void FireUploadFileCountChange() = 0;
  virtual void FireSelectionChange() = 0;
  // A modal box with the caption MessageBoxTitleText; the caller has checked SilentMode.
  virtual void ShowMessageBox(std::u16string_view text) = 0;

 protected:
  ~SelectionHost() = default;
};

}  // namespace selection
