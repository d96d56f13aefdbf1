#pragma once

#include <cstdint>
#include <string>

namespace upload {

class ItemHolder;

// What the visitor sees of an upload: the progress dialog and the status strip's bar. The
// control gives one only while it has a window; every call comes on the window thread.
class UploadProgressView {
 public:
  // Closes a dialog still open (without success) and opens a new one.
  virtual void OpenProgressDialog() = 0;
  // Only while the dialog is open: the bar at `position` of `maximum`, the three lines, the
  // item in the picture area (null for none).
  virtual void UpdateProgressDialog(std::int32_t maximum, std::int32_t position,
                                    const std::u16string& line1, const std::u16string& line2,
                                    const std::u16string& line3, ItemHolder* item) = 0;
  // Without success the dialog goes. With success it stays with a Close button when the
  // visitor cleared its close-when-complete box, and goes otherwise.
  virtual void CloseProgressDialog(bool success) = 0;
  // The status strip's bar at `value` of `maximum`, shown; hidden by HideStatusProgress.
  virtual void ShowStatusProgress(std::int32_t value, std::int32_t maximum) = 0;
  virtual void HideStatusProgress() = 0;

 protected:
  ~UploadProgressView() = default;
};

}  // namespace upload
