#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/net/RequestEvents.h"
#include "upload/BusyState.h"
#include "upload/LoginQuestion.h"
#include "upload/UploadSettings.h"

namespace dispatch {
class Dispatcher;
}

namespace upload {

class HostPage;
class ItemHolder;
class UploadEvents;
class UploadProgressView;

// The control as the upload engine sees it, called on the window thread only: the upload
// worker never reaches the control, it works with the settings read when its session began.
class UploadControl {
 public:
  // The properties an upload reads, as they are now.
  virtual UploadSettings ReadUploadSettings() = 0;

  virtual UploadEvents& GetUploadEvents() = 0;
  virtual BusyState GetBusyState() = 0;
  virtual void SetBusyState(BusyState state) = 0;
  // An accepted file, when UncheckUploadedFiles asks to uncheck or remove it.
  virtual void OnItemUploaded(ItemHolder& item) = 0;
  // A text for the visitor (completion or failure), unless SilentMode is on.
  virtual void ShowMessage(std::u16string_view text) = 0;
  // Asks the visitor for the login a server or a proxy wants; nothing when they cancel or
  // there is nobody to ask.
  virtual std::optional<net::Credentials> AskLogin(const LoginPrompt& prompt) = 0;
  // The page that holds the control, or null.
  virtual HostPage* GetHostPage() = 0;
  // The window thread's dispatcher.
  virtual dispatch::Dispatcher& GetWindowDispatcher() = 0;
  // The progress dialog and the status strip while the control has a window; null without.
  virtual UploadProgressView* GetProgressView() = 0;

 protected:
  ~UploadControl() = default;
};

}  // namespace upload
