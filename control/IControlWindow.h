#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/PropertyTable.h"
#include "platform/net/RequestEvents.h"

namespace selection {
class PaneItem;
}

namespace Sendora {

// What the control window does when a property with a window side effect is written.
// The property record calls it only while a window exists; without one the stored value
// is used when the window is created.
class IControlWindow {
 public:
  // `effect` says what to rebuild: repaint, relayout, buttons, fonts, views.
  virtual void ApplyPropertyChange(PropertyId id, SideEffect effect) = 0;
  // Moves the splitter of TreePaneWidth or FolderPaneHeight (-1 removes the tree pane or
  // lets the folder pane fill the height) and returns the size actually obtained.
  virtual std::int32_t ApplyPaneSize(PropertyId id, std::int32_t requested) = 0;

 protected:
  ~IControlWindow() = default;
};

// What the add-files dialog shows.
struct FilePickRequest {
  std::u16string pattern;               // FileMask as it stands: patterns separated by ";"
  std::filesystem::path initialFolder;  // empty: the dialog's own choice
  bool multiple = false;
};

// What the add-folders dialog shows and what the visitor chose in it.
struct FolderPickRequest {
  std::filesystem::path initialFolder;
  std::u16string includeSubfoldersText;
};
struct FolderPick {
  std::filesystem::path folder;
  bool includeSubfolders = false;
};

// The control's window as the control itself uses it: besides the property side effects,
// the message boxes, what follows the upload list, and what shows the progress of an upload.
class IAttachedWindow : public IControlWindow {
 public:
  // A modal box over the window (over the progress dialog while it is open) with an OK
  // button and no icon. The control has already checked SilentMode.
  virtual void ShowMessageBox(std::u16string_view text, std::u16string_view caption) = 0;
  // A modal login dialog over the window (over the progress dialog while it is open) for a
  // server or a proxy that wants one; nothing when the visitor cancels.
  virtual std::optional<net::Credentials> AskLogin(const net::LoginPrompt& prompt) = 0;
  // The upload list changed: the selected-files text, Send and the upload-list buttons follow.
  virtual void OnUploadListChanged() = 0;
  // A navigation starts (true) or has finished (false) filling the folder pane, which shows
  // "Loading files..." meanwhile and its new items afterwards.
  virtual void OnFolderPaneFilling(bool filling) = 0;
  // The progress dialog: closes one still open (without success) and opens a new one.
  virtual void OpenProgressDialog() = 0;
  // Only while the dialog is open: the bar at `position` of `maximum`, the three lines, and
  // the picture of `item` (null shows none).
  virtual void UpdateProgressDialog(std::int32_t maximum, std::int32_t position,
                                    const std::u16string& line1, const std::u16string& line2,
                                    const std::u16string& line3,
                                    std::shared_ptr<selection::PaneItem> item) = 0;
  // Without success the dialog goes. With success it stays with a Close button when the
  // visitor cleared its close-when-complete box, and goes otherwise.
  virtual void CloseProgressDialog(bool success) = 0;
  // The status strip's bar at `value` of `maximum`, shown; hidden by HideStatusProgress.
  virtual void ShowStatusProgress(std::int32_t value, std::int32_t maximum) = 0;
  virtual void HideStatusProgress() = 0;
  // The modal file and folder pickers; nullopt when the visitor cancels.
  virtual std::optional<std::vector<std::filesystem::path>> PickFiles(
      const FilePickRequest& request) = 0;
  virtual std::optional<FolderPick> PickFolder(const FolderPickRequest& request) = 0;

 protected:
  ~IAttachedWindow() = default;
};

}  // namespace Sendora
