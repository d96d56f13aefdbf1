#pragma once

#include <filesystem>
#include <memory>

#include "pixova/Common/Thread.h"
#include "platform/com/HResult.h"
#include "platform/dispatch/Dispatcher.h"
#include "platform/shell/Pidl.h"

namespace selection {

// Watches one folder for entries created, deleted or moved, and for the folder itself going
// away, with inotify on a worker thread. The thread wakes at least every 500 ms to see its
// abort flag.
class ChangeNotificator final {
 public:
  // Called on the watch thread; an implementation posts to the window thread.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnFolderChanged() = 0;
    // The last call: the thread ends after it.
    virtual void OnFolderGone() = 0;
  };

  // Exit codes of the watch thread.
  enum ExitCode : std::int32_t {
    kEnded = 0,
    kWatchFailed = 1,
    kNoParameters = 2,
    kWrongParameterCount = 3,
    kNullParameter = 4,
    kNoHost = 5,
  };

  explicit ChangeNotificator(dispatch::Dispatcher* dispatcher = dispatch::Dispatcher::Current());
  ~ChangeNotificator();
  ChangeNotificator(const ChangeNotificator&) = delete;
  ChangeNotificator& operator=(const ChangeNotificator&) = delete;

  // The inotify descriptor, shared by the object and its thread.
  class Descriptor;

  // Stops a running watch, then watches `folder`. E_POINTER for a null folder, E_FAIL for a
  // folder without a file-system path (it is not watched).
  com::HRESULT Start(const shell::Pidl* folder, std::shared_ptr<Listener> listener);
  // Asks the thread to end and waits up to 1000 ms; a thread that does not end in time is
  // left to finish on its own.
  com::HRESULT Stop();
  bool IsWatching() const;
  std::int32_t GetExitCode() const { return thread_.GetExitCode(); }

  static std::int32_t ThreadFunction(Pixova::ThreadParams& params);

 private:
  Pixova::Thread thread_;
  std::shared_ptr<Descriptor> wake_;
};

}  // namespace selection
