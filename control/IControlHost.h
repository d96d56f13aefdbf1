#pragma once

#include <string_view>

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

 protected:
  ~IControlHost() = default;
};

}  // namespace Sendora
