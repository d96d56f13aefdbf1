/*
 * Keeps the folder pane's current and previous locations and moves between them. Every move goes
 * through Navigate, which updates the history, saves the location in the registry, restarts the
 * folder watch, fills the pane inside a busy state, and tells the registered views. Watch-thread
 * calls are posted to the window dispatcher. Both they and device callbacks reach the navigator
 * through a weak pointer to `self_`, so they do nothing once the destructor resets it. Text
 * locations resolve through the special folder words first, then the shell's display-name parser.
 */
#include "control/FolderNavigator.h"

#include <algorithm>

#include "control/Enumerations.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/PidlWrapper.h"
#include "platform/shell/ShellFolder.h"

namespace Sendora {
namespace {

// The shell's special folder for each word of the special folder enumeration.
std::optional<int> SpecialFolderNumber(std::int32_t word) {
  // SpecialFolder::None (9, which all unmatched text gives) and any other value have no shell
  // folder.
  switch (static_cast<SpecialFolder>(word)) {
    case SpecialFolder::BitBucket:
      return shell::CSIDL_BITBUCKET;
    case SpecialFolder::Desktop:
      return shell::CSIDL_DESKTOP;
    case SpecialFolder::MyComputer:
      return shell::CSIDL_DRIVES;
    case SpecialFolder::MyDocuments:
      return shell::CSIDL_PERSONAL;
    case SpecialFolder::MyMusic:
      return shell::CSIDL_MYMUSIC;
    case SpecialFolder::MyPictures:
      return shell::CSIDL_MYPICTURES;
    case SpecialFolder::MyVideo:
      return shell::CSIDL_MYVIDEO;
    case SpecialFolder::Network:
      return shell::CSIDL_NETWORK;
    case SpecialFolder::Recent:
      return shell::CSIDL_RECENT;
    default:
      return std::nullopt;
  }
}

// Gives S_OK or S_FALSE by outcome; the flag is written only when a pointer is given.
com::HRESULT BooleanResult(bool done, bool* result) {
  if (result) *result = done;
  return done ? com::S_OK : com::S_FALSE;
}

}  // namespace

// Turns the watch thread's calls into work on the window thread.
class FolderNavigator::WatchListener final : public selection::ChangeNotificator::Listener {
 public:
  WatchListener(dispatch::Dispatcher& window, std::weak_ptr<FolderNavigator*> navigator)
      : window_(window), navigator_(std::move(navigator)) {}

  // Runs on the watch thread; the posted task runs later on the window thread and skips a
  // navigator that is gone.
  void OnFolderChanged() override {
    window_.Post([navigator = navigator_] {
      if (const auto alive = navigator.lock()) (*alive)->OnFolderChanged();
    });
  }
  void OnFolderGone() override {
    window_.Post([navigator = navigator_] {
      if (const auto alive = navigator.lock()) (*alive)->OnFolderGone();
    });
  }

 private:
  dispatch::Dispatcher& window_;
  std::weak_ptr<FolderNavigator*> navigator_;
};

FolderNavigator::FolderNavigator(selection::SelectionHost& host, selection::UploadList& list,
                                 dispatch::Dispatcher& window)
    : host_(host),
      list_(list),
      window_(window),
      contents_(host, list),
      watcher_(&window),
      self_(std::make_shared<FolderNavigator*>(this)) {}

FolderNavigator::~FolderNavigator() {
  // Reset first, so callbacks that are already posted find the navigator expired; then the device
  // watcher and the watch thread stop.
  self_.reset();
  devices_.reset();
  watcher_.Stop();
}

bool FolderNavigator::IsRefused() {
  return host_.GetBusyState() != upload::BusyIdle;
}

std::optional<shell::Pidl> FolderNavigator::Resolve(const com::Bstr& text, bool fallBackToDesktop,
                                                    bool* noLocation) {
  *noLocation = false;
  // A null text means the desktop.
  const std::u16string_view words = text.IsNull() ? std::u16string_view(u"Desktop") : text.View();
  const std::int32_t word = MatchEnumeration(SpecialFolderWords(), words);
  // A special folder word or digit never reaches the parser: "MyMusic" or "4" with no shell
  // location gives nothing and sets noLocation, even when the desktop fallback is allowed.
  if (const std::optional<int> csidl = SpecialFolderNumber(word)) {
    std::optional<shell::Pidl> location = shell::ShellFolder::GetSpecialFolderLocation(*csidl);
    *noLocation = !location.has_value();
    return location;
  }
  if (std::optional<shell::Pidl> parsed = shell::ShellFolder::ParseDisplayName(words)) {
    return parsed;
  }
  // The fallback applies only to text that neither names a special folder nor parses.
  if (fallBackToDesktop) return shell::Pidl();
  return std::nullopt;
}

com::HRESULT FolderNavigator::GoToFolder(const com::Bstr& text, bool* result) {
  bool noLocation = false;
  const std::optional<shell::Pidl> target = Resolve(text, true, &noLocation);
  if (!target) return BooleanResult(false, result);
  const com::HRESULT hr = Navigate(selection::ItemPathInfo::FromPidl(*target));
  // Unresolved text, a one-pane layout and a busy refusal all end as S_FALSE with false.
  return BooleanResult(hr == com::S_OK, result);
}

bool FolderNavigator::CanGoToFolder(const com::Bstr& text) {
  // Unlike GoToFolder, this does not replace unresolvable text with the desktop, and it does not
  // check the busy state.
  if (host_.GetPaneLayout() == PaneLayout::OnePane) return false;
  bool noLocation = false;
  return Resolve(text, false, &noLocation).has_value();
}

com::HRESULT FolderNavigator::GoToParentFolder(bool* result) {
  if (!result) return com::E_POINTER;
  // With no folder yet, going up opens the desktop; at the desktop, Parent gives nothing and the
  // result is false.
  if (!current_) return GoToFolder(com::Bstr(u"Desktop"), result);
  const std::optional<selection::ItemPathInfo> parent = current_->Parent();
  if (!parent) return BooleanResult(false, result);
  return BooleanResult(Navigate(*parent) == com::S_OK, result);
}

com::HRESULT FolderNavigator::GoToPreviousFolder(bool* result) {
  if (!result) return com::E_POINTER;
  if (!previous_) return BooleanResult(false, result);
  // Copied because Navigate moves current_ into previous_, which would overwrite a referenced
  // target. Two calls in a row swap back and forth between the same two folders.
  const selection::ItemPathInfo target = *previous_;
  return BooleanResult(Navigate(target) == com::S_OK, result);
}

com::HRESULT FolderNavigator::Navigate(const selection::ItemPathInfo& target) {
  if (host_.GetPaneLayout() == PaneLayout::OnePane) return com::S_FALSE;
  if (IsRefused()) return com::E_FAIL;
  // The same PIDL keeps the history but still re-saves the location, restarts the watch and
  // refills the pane.
  if (!current_ || current_->GetPidl() != target.GetPidl()) {
    previous_ = std::move(current_);
    current_ = target;
  }
  RememberLocation(*current_);
  // Watching first: a file made while the pane fills is then seen by the next refresh.
  watcher_.Start(&current_->GetPidl(), std::make_shared<WatchListener>(window_, self_));
  host_.SetBusyState(upload::BusyFillingPane);
  contents_.Fill(current_->GetPidl(), selection::FolderContents::FillMode::New);
  host_.SetBusyState(upload::BusyIdle);
  // A view may navigate in its turn; it gets its own copy of the location.
  const selection::ItemPathInfo shown = *current_;
  // Iterates over a copy, so a view's handler may add or remove views.
  for (INavigationView* view : std::vector<INavigationView*>(views_)) view->OnNavigated(shown);
  return com::S_OK;
}

void FolderNavigator::RememberLocation(const selection::ItemPathInfo& location) {
  // A failed write changes nothing about the navigation; it is only recorded.
  Pixova::CatchAll([&] {
    // Two forms are saved: the display-name path bytes, which OpenInitialFolder opens, and the raw
    // PIDL bytes, which it reads only to choose an error message.
    const std::vector<std::uint8_t> names = location.DisplayNamePathBytes();
    shell::PidlWrapper::SavePidlToRegistry(registry::Hive::CurrentUser, kStateKey,
                                           kLastVisitedAsString, &names);
    shell::PidlWrapper::SavePidlToRegistry(registry::Hive::CurrentUser, kStateKey,
                                           kLastVisitedAsPidl, &location.GetPidl().Bytes());
  });
}

void FolderNavigator::OpenInitialFolder() {
  const bool remember = host_.GetIntegerProperty(u"RememberLastVisitedFolder") != 0 &&
                        host_.GetPaneLayout() != PaneLayout::OnePane;
  // CatchAll is true only when the block ran without raising. Each failure below raises, so the
  // pane falls back to the desktop.
  const bool opened =
      remember && Pixova::CatchAll([&] {
        std::optional<std::vector<std::uint8_t>> stored;
        std::optional<selection::ItemPathInfo> location;
        try {
          shell::PidlWrapper::GetPidlFromRegistry(registry::Hive::CurrentUser, kStateKey,
                                                  kLastVisitedAsString, &stored);
        } catch (const Pixova::Exception&) {
          stored.reset();
        }
        // A stored list shorter than kMinPresentBytes counts as nothing stored.
        if (stored &&
            shell::PidlWrapper::GetListSize(&*stored) >= shell::PidlWrapper::kMinPresentBytes) {
          location = selection::ItemPathInfo::FromDisplayNames(
              shell::PidlWrapper::DecodeDisplayNamePath(*stored));
        }
        if (!location) {
          // The binary list only chooses the words of the error; it never opens a folder.
          std::optional<std::vector<std::uint8_t>> binary;
          bool readable = true;
          try {
            shell::PidlWrapper::GetPidlFromRegistry(registry::Hive::CurrentUser, kStateKey,
                                                    kLastVisitedAsPidl, &binary);
          } catch (const Pixova::Exception&) {
            readable = false;
          }
          readable = readable && binary && shell::Pidl::FromBytes(*binary).has_value();
          Pixova::Raise(Pixova::Exception(com::E_FAIL, readable
                                                           ? u"Unable to locate folder."
                                                           : u"Unable to read registry value."));
        }
        // A refusal, such as a busy host, also sends the pane to the desktop.
        if (Navigate(*location) != com::S_OK) {
          Pixova::Raise(Pixova::Exception(com::E_FAIL, u"Unable to locate folder."));
        }
      });
  if (!opened) {
    bool done = false;
    // Runs whenever the setting is off or the stored folder failed; in a one-pane layout Navigate
    // declines, and done stays false.
    GoToFolder(com::Bstr(u"Desktop"), &done);
  }
}

void FolderNavigator::Refresh() {
  // There is nothing to refresh before the first navigation or without a folder pane.
  if (!current_ || !list_.HasFolderPane()) return;
  contents_.Refresh(current_->GetPidl());
}

void FolderNavigator::OnFolderChanged() {
  // The watch thread reports at most once per wake, however many entries changed.
  Refresh();
}

void FolderNavigator::OnFolderGone() {
  if (!current_) return;
  // Navigating again to the same PIDL keeps the history and restarts the watch and the fill there.
  const selection::ItemPathInfo again = *current_;
  Navigate(again);
}

void FolderNavigator::AddView(INavigationView* view) {
  // Null views and views already registered are ignored.
  if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  views_.push_back(view);
  // The device watcher starts with the first view and stays after the last view is removed.
  if (!devices_) {
    devices_ = std::make_unique<selection::DeviceWatcher>(
        window_, [navigator = std::weak_ptr<FolderNavigator*>(self_)](bool removed) {
          if (const auto alive = navigator.lock()) (*alive)->OnDeviceChanged(removed);
        });
  }
}

void FolderNavigator::RemoveView(INavigationView* view) {
  // Removes every copy of the view; an unknown view changes nothing.
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void FolderNavigator::OnDeviceChanged(bool removed) {
  // Iterates over a copy for the same reason as in Navigate.
  for (INavigationView* view : std::vector<INavigationView*>(views_))
    view->OnDeviceChanged(removed);
}

}  // namespace Sendora
