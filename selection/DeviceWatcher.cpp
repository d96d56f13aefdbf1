/*
 * Watches the mount table on a worker thread and tells the window thread when the set of volumes
 * changes. The constructor starts the thread with one parameter, the shared state. The thread
 * compares each fresh volume list with the last one and posts onChange with whether a volume went
 * missing. The destructor clears the alive flag before stopping the thread, so posts still queued
 * call nothing.
 */
#include "selection/DeviceWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/shell/MountTable.h"
#include "selection/ChangeNotificator.h"

namespace selection {
namespace {

// The longest wait before the thread checks its abort flag again, and the period between reads
// when the table cannot be polled.
constexpr int kPollMilliseconds = 500;
constexpr auto kStopGrace = std::chrono::milliseconds(1000);

}  // namespace

struct DeviceWatcher::Shared {
  dispatch::Dispatcher& window;
  Callback onChange;
  // Cleared when the watcher goes, so that a late post does nothing.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

DeviceWatcher::DeviceWatcher(dispatch::Dispatcher& window, Callback onChange)
    : shared_(std::make_shared<Shared>(Shared{window, std::move(onChange)})), thread_(&window) {
  thread_.SetAsynchronous(true);
  auto params = std::make_shared<Pixova::ThreadParams>(&ThreadFunction);
  params->AddParamRef(std::make_unique<Pixova::DataItem>(shared_));
  thread_.SetThreadFunctionRef(params);
  thread_.StartAsync();
}

DeviceWatcher::~DeviceWatcher() {
  *shared_->alive = false;
  thread_.Stop(0, kStopGrace);
}

std::int32_t DeviceWatcher::ThreadFunction(Pixova::ThreadParams& params) {
  // The folder watch's exit codes: both are watch threads of the same kind.
  using Exit = ChangeNotificator::ExitCode;
  if (params.Count() == 0) return Exit::kNoParameters;
  if (params.Count() != 1) return Exit::kWrongParameterCount;
  const auto* slot = params.GetParamRef(0).GetIf<std::shared_ptr<Shared>>();
  if (!slot || !*slot) return Exit::kNullParameter;
  Pixova::IProgressHost* host = params.Owner();
  if (!host) return Exit::kNoHost;
  const std::shared_ptr<Shared> shared = *slot;
  std::vector<shell::MountTable::Volume> known = shell::MountTable::Volumes();
  while (!host->CheckAbort()) {
    const int fd = ::open(shell::MountTable::File().c_str(), O_RDONLY | O_CLOEXEC);
    // With no descriptor, poll gets no entries and only sleeps, so the table is still read again
    // every 500 ms.
    pollfd wait{fd, POLLPRI, 0};
    ::poll(fd >= 0 ? &wait : nullptr, fd >= 0 ? 1 : 0, kPollMilliseconds);
    if (fd >= 0) ::close(fd);
    if (host->CheckAbort()) break;
    std::vector<shell::MountTable::Volume> now = shell::MountTable::Volumes();
    if (now == known) continue;
    // True when a volume of the old list is missing from the new one: known {A, B} and now {A, C}
    // gives true although C arrived.
    const bool removed = std::any_of(known.begin(), known.end(), [&](const auto& volume) {
      return std::find(now.begin(), now.end(), volume) == now.end();
    });
    known = std::move(now);
    shared->window.Post([shared, removed, alive = std::weak_ptr<bool>(shared->alive)] {
      const auto stillAlive = alive.lock();
      if (stillAlive && *stillAlive) shared->onChange(removed);
    });
  }
  return Exit::kEnded;
}

}  // namespace selection
