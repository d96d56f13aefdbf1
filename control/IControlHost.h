#pragma once

#include <optional>
#include <string_view>

#include "platform/net/RequestEvents.h"

namespace upload {
class HostPage;
class ItemHolder;
}  // namespace upload

namespace Sendora {

// What the program that holds a control gives it: the page, and a modal message box.
class IControlHost {
 public:
  // A text for the visitor in a box with `caption`, an OK button and no icon. The control has
  // already checked SilentMode.
  virtual void ShowMessageBox(std::u16string_view text, std::u16string_view caption) = 0;
  // The page that holds the control, or null.
  virtual upload::HostPage* GetHostPage() = 0;
  // A file was sent and UncheckUploadedFiles took it out of the upload list.
  virtual void OnItemUploaded(upload::ItemHolder& item) = 0;
  // The login a server or a proxy wants for an upload; nothing when there is none to give.
  virtual std::optional<net::Credentials> AskLogin(const net::LoginPrompt&) { return std::nullopt; }

 protected:
  ~IControlHost() = default;
};

}  // namespace Sendora
