#pragma once

#include "upload/UploadProgressView.h"

namespace Sendora {

class IAttachedWindow;

// An upload's progress as the control's window shows it: the upload engine's items become
// the pane entries whose pictures the dialog draws. Made only while a window is attached.
class WindowProgressView final : public upload::UploadProgressView {
 public:
  explicit WindowProgressView(IAttachedWindow& window) : window_(window) {}

  void OpenProgressDialog() override;
  void UpdateProgressDialog(std::int32_t maximum, std::int32_t position,
                            const std::u16string& line1, const std::u16string& line2,
                            const std::u16string& line3, upload::ItemHolder* item) override;
  void CloseProgressDialog(bool success) override;
  void ShowStatusProgress(std::int32_t value, std::int32_t maximum) override;
  void HideStatusProgress() override;

 private:
  IAttachedWindow& window_;
};

}  // namespace Sendora
