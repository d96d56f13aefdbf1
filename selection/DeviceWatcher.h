#pragma once

#include <functional>
#include <memory>

#include "pixova/Common/Thread.h"
#include "platform/dispatch/Dispatcher.h"

namespace selection {

// Reports volumes arriving and leaving: a worker thread waits on the mount table (the kernel
// marks it changed with POLLPRI; a table kept in a plain file is read again every 500 ms)
// and, when its list of volumes differs from the last one, posts `onChange(removed)` to the
// window thread. `removed` is true when a volume went away.
class DeviceWatcher final {
 public:
  using Callback = std::function<void(bool removed)>;

  DeviceWatcher(dispatch::Dispatcher& window, Callback onChange);
  ~DeviceWatcher();
  DeviceWatcher(const DeviceWatcher&) = delete;
  DeviceWatcher& operator=(const DeviceWatcher&) = delete;

  // Ends with ChangeNotificator's exit codes.
  static std::int32_t ThreadFunction(Pixova::ThreadParams& params);

 private:
  struct Shared;

  std::shared_ptr<Shared> shared_;
  Pixova::Thread thread_;
};

}  // namespace selection
