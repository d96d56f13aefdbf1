/*
 * Watches one folder from a worker thread and tells a listener when entries in it are created,
 * deleted or renamed, or when the folder itself goes. Start opens an inotify watch and an eventfd,
 * passes them with the path and listener to ThreadFunction as four parameters, and starts the
 * thread. The thread polls both descriptors and checks on each pass that the folder still exists.
 * Stop sets the abort flag and writes to the eventfd so the poll returns at once, and Start on a
 * running watch stops it first.
 */
#include "selection/ChangeNotificator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/ShellFolder.h"

namespace selection {
namespace {

// Upper bound on how long the thread waits before it checks the abort flag and the folder again.
constexpr int kPollMilliseconds = 500;
constexpr auto kStopGrace = std::chrono::milliseconds(1000);
// Only changes to the folder's list of entries are watched, not writes to files in it; IN_ONLYDIR
// makes adding the watch fail when the path is not a directory.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

// Owns one descriptor and closes it when the last shared_ptr to it goes, so the descriptor stays
// open while either this object or the thread holds it.
class ChangeNotificator::Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

namespace {

bool Exists(const std::filesystem::path& path) {
  struct stat info {};
  // A path that now names something other than a folder counts as gone too.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads what is queued; true when any event came.
bool Drain(int fd) {
  alignas(inotify_event) std::array<char, 8192> buffer;
  bool any = false;
  while (true) {
    // The descriptor is non-blocking, so read returns -1 once the queue is empty instead of
    // waiting; several queued events therefore give one notification.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) return any;
    any = true;
  }
}

}  // namespace

ChangeNotificator::ChangeNotificator(dispatch::Dispatcher* dispatcher) : thread_(dispatcher) {
  thread_.SetAsynchronous(true);
}

ChangeNotificator::~ChangeNotificator() {
  Stop();
}

bool ChangeNotificator::IsWatching() const {
  // Counts as watching in every thread state except idle.
  return thread_.GetState() != Pixova::Thread::kIdle;
}

com::HRESULT ChangeNotificator::Start(const shell::Pidl* folder,
                                      std::shared_ptr<Listener> listener) {
  if (IsWatching()) Stop();
  if (!folder) return com::E_POINTER;
  const auto path = shell::ShellFolder::GetPath(*folder);
  if (!path) return com::E_FAIL;
  // The watch is in place before this returns, so no change made after it is missed.
  auto watch = std::make_shared<Descriptor>(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // On failure the watch descriptor closes as this returns, since no thread holds it yet.
  if (watch->Get() < 0 || ::inotify_add_watch(watch->Get(), path->c_str(), kWatchedEvents) < 0) {
    return com::E_FAIL;
  }
  // Stop wakes the thread through this at once instead of after its poll time-out.
  wake_ = std::make_shared<Descriptor>(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (wake_->Get() < 0) return com::E_FAIL;
  // An exception while building the parameters or starting the thread gives E_FAIL instead of
  // leaving this call.
  const bool started = Pixova::CatchAll([&] {
    auto params = std::make_shared<Pixova::ThreadParams>(&ThreadFunction);
    // The order here is the order ThreadFunction reads them in: path, listener, watch, wake.
    params->AddParamRef(std::make_unique<Pixova::DataItem>(std::filesystem::path(*path)));
    params->AddParamRef(std::make_unique<Pixova::DataItem>(std::move(listener)));
    params->AddParamRef(std::make_unique<Pixova::DataItem>(std::move(watch)));
    // Shared, not moved, because Stop writes to the same descriptor later.
    params->AddParamRef(std::make_unique<Pixova::DataItem>(wake_));
    thread_.SetThreadFunctionRef(params);
    thread_.StartAsync();
  });
  return started ? com::S_OK : com::E_FAIL;
}

com::HRESULT ChangeNotificator::Stop() {
  if (!IsWatching()) return com::S_OK;
  // Set before the write, so the woken thread sees the abort when it checks.
  thread_.SetAbort(true);
  const std::uint64_t one = 1;
  if (wake_ && ::write(wake_->Get(), &one, sizeof one) < 0) {
    // The thread still sees the abort flag at its next time-out.
  }
  // Gives E_FAIL when thread_.Stop, given kStopGrace, reports failure.
  return thread_.Stop(0, kStopGrace) ? com::S_OK : com::E_FAIL;
}

std::int32_t ChangeNotificator::ThreadFunction(Pixova::ThreadParams& params) {
  if (params.Count() == 0) return kNoParameters;
  if (params.Count() != 4) return kWrongParameterCount;
  const auto* path = params.GetParamRef(0).GetIf<std::filesystem::path>();
  const auto* listenerSlot = params.GetParamRef(1).GetIf<std::shared_ptr<Listener>>();
  const auto* watchSlot = params.GetParamRef(2).GetIf<std::shared_ptr<Descriptor>>();
  const auto* wakeSlot = params.GetParamRef(3).GetIf<std::shared_ptr<Descriptor>>();
  // A slot of the wrong type or one holding null ends the thread before any descriptor is used.
  if (!path || !listenerSlot || !*listenerSlot || !watchSlot || !*watchSlot || !wakeSlot ||
      !*wakeSlot) {
    return kNullParameter;
  }
  Pixova::IProgressHost* host = params.Owner();
  if (!host) return kNoHost;
  Listener& listener = **listenerSlot;

  const Descriptor& watch = **watchSlot;
  while (true) {
    if (host->CheckAbort()) return kEnded;
    pollfd wait[] = {{watch.Get(), POLLIN, 0}, {(*wakeSlot)->Get(), POLLIN, 0}};
    const int ready = ::poll(wait, 2, kPollMilliseconds);
    // Checked again after poll, so a wake by Stop ends the thread without another notification.
    if (host->CheckAbort()) return kEnded;
    // Tested on every pass, time-outs included; the listener hears of the folder's loss once, and
    // the thread ends before reporting any pending change.
    if (!Exists(*path)) {
      listener.OnFolderGone();
      return kEnded;
    }
    // Reports a change only when the inotify descriptor was readable and the drain actually read
    // bytes.
    if (ready > 0 && (wait[0].revents & POLLIN) && Drain(watch.Get())) listener.OnFolderChanged();
  }
}

}  // namespace selection
