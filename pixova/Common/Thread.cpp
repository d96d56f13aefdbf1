#include "pixova/Common/Thread.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <system_error>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// Every live thread object, so that a timer tick can find its object by key and a tick
// for an object that is gone is ignored.
struct Registry {
  std::mutex mutex;
  std::map<std::uint64_t, Thread*> threads;
  std::uint64_t next_key = 1;
};

Registry& GlobalRegistry() {
  static Registry registry;
  return registry;
}

// Workers left to finish on their own, counted until their last step.
struct DetachedWorkers {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
};

// Never destroyed, since a detached worker may still end while the process exits; in static
// storage, not on the heap, since a module holding the library may be unloaded first, and
// its pointer with it.
DetachedWorkers& Detached() {
  alignas(DetachedWorkers) static unsigned char storage[sizeof(DetachedWorkers)];
  static DetachedWorkers* const workers = new (storage) DetachedWorkers;
  return *workers;
}

Thread* FindThread(std::uint64_t key) {
  auto& registry = GlobalRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.threads.find(key);
  return found == registry.threads.end() ? nullptr : found->second;
}

}  // namespace

// The state a worker shares with its thread object. A detached worker keeps its core
// alive, so it never touches an object that has been destroyed or restarted.
struct Thread::Core final : ProgressHost {
  std::mutex object_mutex;
  std::condition_variable state_signal;
  State state = kIdle;
  bool state_changed = false;
  bool worker_alive = false;
  std::atomic<bool> detached{false};  // counted in Detached() until the worker's last step
  std::int32_t exit_code = 0;
  ThreadId thread_id = 0;
  std::optional<Exception> pending;
  dispatch::TimerId timer = 0;
  std::function<void()> start_timer;    // called when the running state is entered
  std::function<void()> sync_dispatch;  // set while running synchronously

  // Under object_mutex.
  void SetState(State next) {
    if (next == state) return;
    state = next;
    state_changed = true;
    if (next == kRunning && start_timer) start_timer();
    state_signal.notify_all();
  }

  // Under object_mutex, while the worker is alive: nobody will join it any more.
  void MarkDetached() {
    detached = true;
    std::lock_guard count(Detached().mutex);
    ++Detached().running;
  }

  // The worker thread's entry. What the work held (its parameters and whatever they share)
  // is released before a detached worker counts as ended.
  static void Work(std::shared_ptr<Core> core, std::shared_ptr<ThreadParams> params) {
    Run(core, params, false);
    params.reset();
    // Marked, if at all, while the worker was alive, so before Run's end; read without the
    // lock, which a thread joining this one may hold.
    const bool counted = core->detached;
    core.reset();
    if (!counted) return;
    DetachedWorkers& workers = Detached();
    std::lock_guard count(workers.mutex);
    --workers.running;
    workers.ended.notify_all();
  }

  bool CheckAbort() override {
    std::lock_guard lock(object_mutex);
    return ProgressHost::CheckAbort();
  }

  void Increment(std::int32_t delta) override {
    std::function<void()> dispatch_now;
    {
      std::lock_guard lock(object_mutex);
      ProgressHost::Increment(delta);
      dispatch_now = sync_dispatch;
    }
    if (dispatch_now) dispatch_now();
  }

  // The thread entry: runs the function, records what escapes it, and finishes.
  static void Run(const std::shared_ptr<Core>& core, const std::shared_ptr<ThreadParams>& params,
                  bool synchronous) {
    std::function<void()> dispatch_now;
    std::optional<Exception> pending;
    {
      std::lock_guard lock(core->object_mutex);
      core->thread_id = CurrentThreadId();
      core->SetState(kRunning);
      dispatch_now = core->sync_dispatch;
      pending = core->pending;
    }
    if (synchronous && dispatch_now) dispatch_now();

    const ThreadId self = CurrentThreadId();
    std::int32_t exit_code = 0;
    try {
      if (!params || !params->GetFunction()) Raise(NotInitializedException(u"Thread"));
      if (pending) {
        ExceptionManager::PushException(self, *pending);
        throw *pending;
      }
      exit_code = params->GetFunction()(*params);
    } catch (const Exception& failure) {
      ExceptionManager::PushException(self, failure);
      exit_code = 0;
    } catch (...) {
      ExceptionManager::PushException(
          self, UnexpectedException({}, Location(u"Pixova::Thread::ThreadHandler",
                                                 u"pixova/Common/Thread.cpp", __LINE__)));
      exit_code = 0;
    }

    std::lock_guard lock(core->object_mutex);
    core->worker_alive = false;
    core->exit_code = exit_code;
    core->ProgressHost::SetAbort(false);
    core->SetState(kIdle);
  }
};

Thread::Thread(dispatch::Dispatcher* dispatcher)
    : dispatcher_(dispatcher), core_(std::make_shared<Core>()) {
  auto& registry = GlobalRegistry();
  std::lock_guard lock(registry.mutex);
  registry_key_ = registry.next_key++;
  registry.threads[registry_key_] = this;
}

Thread::~Thread() {
  *alive_ = false;
  {
    std::lock_guard lock(core_->object_mutex);
    core_->ProgressHost::SetAbort(true);
    core_->start_timer = nullptr;
  }
  StopTimer();
  {
    auto& registry = GlobalRegistry();
    std::lock_guard lock(registry.mutex);
    registry.threads.erase(registry_key_);
  }
  bool alive;
  {
    std::lock_guard lock(core_->object_mutex);
    alive = core_->worker_alive;
    if (alive) core_->MarkDetached();
  }
  if (worker_.joinable()) {
    if (alive) {
      worker_.detach();
    } else {
      worker_.join();
    }
  }
}

bool Thread::WaitForDetachedWorkers(std::chrono::milliseconds limit) {
  DetachedWorkers& workers = Detached();
  std::unique_lock lock(workers.mutex);
  return workers.ended.wait_for(lock, limit, [&] { return workers.running == 0; });
}

std::size_t Thread::LiveCount() {
  auto& registry = GlobalRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.threads.size();
}

void Thread::SetThreadFunctionRef(std::shared_ptr<ThreadParams> params) {
  if (GetState() != kIdle) Raise(ThreadAlreadyStartedException());
  if (!params) Raise(ArgumentNullPointerException(u"pThreadFunction"));
  params->SetOwner(core_.get());
  params_ = std::move(params);
}

void Thread::SetPendingException(const Exception& exception) {
  std::lock_guard lock(core_->object_mutex);
  core_->pending = exception;
}

std::int32_t Thread::GetExitCode() const {
  std::lock_guard lock(core_->object_mutex);
  return core_->exit_code;
}

Thread::State Thread::GetState() const {
  std::lock_guard lock(core_->object_mutex);
  return core_->state;
}

ThreadId Thread::GetThreadId() const {
  std::lock_guard lock(core_->object_mutex);
  return core_->thread_id;
}

void Thread::Start() {
  core_->SetAbort(false);
  if (asynchronous_) {
    StartAsync();
  } else {
    RunSynchronously();
  }
}

std::function<void()> Thread::MakeTimerStarter() {
  // Runs under the core's object lock, on whichever thread enters the running state.
  return [this, core = core_.get()] {
    if (!dispatcher_) return;
    if (core->timer) dispatcher_->StopTimer(core->timer);
    core->timer = dispatcher_->StartTimer(interval_, [key = registry_key_] {
      if (Thread* thread = FindThread(key)) thread->DispatchCallbacks();
    });
  };
}

void Thread::StopTimer() {
  dispatch::TimerId id;
  {
    std::lock_guard lock(core_->object_mutex);
    id = std::exchange(core_->timer, 0);
  }
  if (id && dispatcher_) dispatcher_->StopTimer(id);
}

void Thread::JoinFinishedWorker() {
  if (worker_.joinable()) worker_.join();
}

void Thread::StartAsync() {
  std::unique_lock lock(core_->object_mutex);
  core_->ProgressHost::SetAbort(false);
  if (core_->worker_alive) return;
  JoinFinishedWorker();
  core_->SetState(kIdle);
  core_->sync_dispatch = nullptr;
  core_->start_timer = MakeTimerStarter();
  core_->worker_alive = true;
  try {
    worker_ = std::thread(&Core::Work, core_, params_);
  } catch (const std::system_error&) {
    core_->worker_alive = false;
    lock.unlock();
    Raise(ThreadCannotBeCreatedException());
  }
  core_->SetState(kLaunched);
}

void Thread::RunSynchronously() {
  {
    std::lock_guard lock(core_->object_mutex);
    if (core_->worker_alive) return;
    core_->thread_id = CurrentThreadId();
    core_->ProgressHost::SetAbort(false);
    core_->SetState(kIdle);
    core_->SetState(kLaunched);
    core_->sync_dispatch = [this] { DispatchCallbacks(); };
    core_->start_timer = MakeTimerStarter();
  }
  JoinFinishedWorker();
  DispatchCallbacks();
  Core::Run(core_, params_, true);
  {
    std::lock_guard lock(core_->object_mutex);
    core_->sync_dispatch = nullptr;
  }
  DispatchCallbacks();
}

bool Thread::WaitForState(State state, std::uint32_t timeoutMs) {
  const auto core = core_;
  std::unique_lock lock(core->object_mutex);
  const auto reached = [&] { return core->state == state || !core->worker_alive; };
  if (timeoutMs == kInfinite) {
    core->state_signal.wait(lock, reached);
  } else {
    core->state_signal.wait_for(lock, std::chrono::milliseconds(timeoutMs), reached);
  }
  return core->state == state;
}

bool Thread::Stop(std::int32_t exitCode, std::chrono::milliseconds grace) {
  const auto core = core_;
  std::unique_lock lock(core->object_mutex);
  core->ProgressHost::SetAbort(true);
  const bool finished =
      core->state_signal.wait_for(lock, grace, [&] { return !core->worker_alive; });
  if (finished) {
    core->ProgressHost::SetAbort(false);
    core->SetState(kIdle);
    lock.unlock();
    JoinFinishedWorker();
    return true;
  }

  // The worker ignores the request: leave it its own core and start afresh.
  auto fresh = std::make_shared<Core>();
  fresh->exit_code = exitCode;
  fresh->state_changed = core->state != kIdle;
  fresh->timer = std::exchange(core->timer, 0);
  core->start_timer = nullptr;
  core->sync_dispatch = nullptr;
  core->MarkDetached();
  lock.unlock();
  worker_.detach();
  core_ = std::move(fresh);
  params_.reset();
  ExceptionManager::PushException(CurrentThreadId(), ThreadCannotBeTerminatedException());
  return false;
}

void Thread::DispatchCallbacks() {
  // Callbacks may destroy this object; `alive` tells when to stop touching it.
  const std::shared_ptr<bool> alive = alive_;
  const auto core = core_;
  if (on_tick_) {
    on_tick_(*this);
    if (!*alive) return;
  }
  bool state_changed;
  State state;
  {
    std::lock_guard lock(core->object_mutex);
    state_changed = std::exchange(core->state_changed, false);
    state = core->state;
  }
  if (state_changed) {
    switch (state) {
      case kIdle:
        if (on_finished_) {
          StopTimer();
          const auto callback = on_finished_;
          callback(*this);
        }
        break;
      case kRunning:
        if (on_running_) on_running_(*this);
        break;
      case kLaunched:
        break;
    }
    if (!*alive) return;
  }
  if (core->TakeProgressChanged() && on_progress_) on_progress_(*this);
}

bool Thread::CheckAbort() {
  return core_->CheckAbort();
}
std::int32_t Thread::GetProgressMinValue() {
  return core_->GetProgressMinValue();
}
void Thread::SetProgressMinValue(std::int32_t value) {
  core_->SetProgressMinValue(value);
}
std::int32_t Thread::GetProgressMaxValue() {
  return core_->GetProgressMaxValue();
}
void Thread::SetProgressMaxValue(std::int32_t value) {
  core_->SetProgressMaxValue(value);
}
void Thread::Initialize() {
  core_->Initialize();
}
void Thread::Increment(std::int32_t delta) {
  core_->Increment(delta);
}
std::int32_t Thread::GetProgressCurValue() {
  return core_->GetProgressCurValue();
}
std::int32_t Thread::GetUserProgressMinValue() {
  return core_->GetUserProgressMinValue();
}
void Thread::SetUserProgressMinValue(std::int32_t value) {
  core_->SetUserProgressMinValue(value);
}
std::int32_t Thread::GetUserProgressMaxValue() {
  return core_->GetUserProgressMaxValue();
}
void Thread::SetUserProgressMaxValue(std::int32_t value) {
  core_->SetUserProgressMaxValue(value);
}
bool Thread::GetProgressUserMode() {
  return core_->GetProgressUserMode();
}
void Thread::SetProgressUserMode(bool on) {
  core_->SetProgressUserMode(on);
}
void Thread::SetAbort(bool abort) {
  core_->SetAbort(abort);
}

}  // namespace Pixova
