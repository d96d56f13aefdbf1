#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/HResult.h"
#include "platform/dispatch/Dispatcher.h"
#include "selection/ChangeNotificator.h"
#include "selection/DeviceWatcher.h"
#include "selection/FolderContents.h"
#include "selection/ItemPathInfo.h"
#include "selection/SelectionHost.h"
#include "selection/UploadList.h"

namespace Sendora {

// What follows the current folder on the window side: the folder tree, the companion
// navigator. Called on the window thread.
class INavigationView {
 public:
  virtual void OnNavigated(const selection::ItemPathInfo& location) = 0;
  // A volume arrived or went away.
  virtual void OnDeviceChanged(bool removed) = 0;

 protected:
  ~INavigationView() = default;
};

// The current folder of the browser and every way of changing it: the script methods, the
// one-step history, the initial folder, watching the folder for changes. The folder pane's
// item list is filled on each change and the location is remembered for the user.
class FolderNavigator final {
 public:
  static constexpr std::u16string_view kStateKey = u"Software\\Tarvix\\Sendora3";
  static constexpr std::u16string_view kLastVisitedAsString = u"LastVisitedAsString";
  static constexpr std::u16string_view kLastVisitedAsPidl = u"LastVisitedAsPidl";

  FolderNavigator(selection::SelectionHost& host, selection::UploadList& list,
                  dispatch::Dispatcher& window);
  ~FolderNavigator();
  FolderNavigator(const FolderNavigator&) = delete;
  FolderNavigator& operator=(const FolderNavigator&) = delete;

  // The script methods: `result` is the boolean they return (it may be null for the first
  // two); the HRESULT is S_OK when the method did what was asked, S_FALSE otherwise.
  com::HRESULT GoToFolder(const com::Bstr& text, bool* result);
  bool CanGoToFolder(const com::Bstr& text);
  com::HRESULT GoToParentFolder(bool* result);
  com::HRESULT GoToPreviousFolder(bool* result);
  // Reads the current folder again into the folder pane.
  void Refresh();

  // Makes `target` the current folder: S_OK; S_FALSE in OnePane (nothing happens); E_FAIL
  // while the control is busy.
  com::HRESULT Navigate(const selection::ItemPathInfo& target);
  // Whether a navigation would be refused now (the tree asks before it changes selection).
  bool IsRefused();
  // The start-up step: the remembered folder when RememberLastVisitedFolder is on and the
  // layout has a folder pane, else (and when it cannot be found) the desktop.
  void OpenInitialFolder();

  const std::optional<selection::ItemPathInfo>& Current() const { return current_; }
  const std::optional<selection::ItemPathInfo>& Previous() const { return previous_; }
  selection::FolderContents& Contents() { return contents_; }

  // The first view starts the device watch.
  void AddView(INavigationView* view);
  void RemoveView(INavigationView* view);
  void OnDeviceChanged(bool removed);

 private:
  class WatchListener;

  std::optional<shell::Pidl> Resolve(const com::Bstr& text, bool fallBackToDesktop,
                                     bool* noLocation);
  void RememberLocation(const selection::ItemPathInfo& location);
  void OnFolderChanged();
  void OnFolderGone();

  selection::SelectionHost& host_;
  selection::UploadList& list_;
  dispatch::Dispatcher& window_;
  selection::FolderContents contents_;
  std::optional<selection::ItemPathInfo> current_;
  std::optional<selection::ItemPathInfo> previous_;
  std::vector<INavigationView*> views_;
  selection::ChangeNotificator watcher_;
  std::unique_ptr<selection::DeviceWatcher> devices_;
  // Checked by posted work from the watch thread: gone once the navigator is.
  std::shared_ptr<FolderNavigator*> self_;
};

}  // namespace Sendora
