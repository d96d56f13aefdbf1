#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "pixova/Common/ProgressHost.h"
#include "pixova/Common/ThreadParams.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "platform/dispatch/Dispatcher.h"

namespace Pixova {

// Runs one thread function on a worker thread (or synchronously on the caller) and is the
// progress-and-abort host the work reports to. State changes and progress reach the
// owning thread through callbacks that a 10 ms timer of the owner's dispatcher runs.
//
// States: idle or finished, launched, running. Exceptions escaping the thread
// function are recorded for the worker's thread id and never cross the thread boundary.
// A worker is never killed: Stop asks it to abort and, when it does not finish in time,
// leaves it to finish on its own, detached from this object.
class Thread final : public IProgressHost {
 public:
  using Callback = std::function<void(Thread&)>;

  enum State : std::int32_t { kLaunched = 0, kIdle = 1, kRunning = 2 };
  static constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

  // Callbacks are dispatched through `dispatcher`, by default the calling thread's.
  explicit Thread(dispatch::Dispatcher* dispatcher = dispatch::Dispatcher::Current());
  ~Thread() override;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Binds the parameter list and its function. Raises ThreadAlreadyStartedException
  // unless idle, ArgumentNullPointerException for a null list.
  void SetThreadFunctionRef(std::shared_ptr<ThreadParams> params);

  void SetOnRunning(Callback callback) { on_running_ = std::move(callback); }
  void SetOnFinished(Callback callback) { on_finished_ = std::move(callback); }
  void SetOnProgress(Callback callback) { on_progress_ = std::move(callback); }
  void SetOnTick(Callback callback) { on_tick_ = std::move(callback); }
  void SetUserData(void* data) { user_data_ = data; }
  void* GetUserData() const { return user_data_; }
  void SetAsynchronous(bool asynchronous) { asynchronous_ = asynchronous; }
  void SetTimerInterval(std::chrono::milliseconds interval) { interval_ = interval; }
  // An exception to raise on the worker instead of running the function.
  void SetPendingException(const Exception& exception);

  std::int32_t GetExitCode() const;
  State GetState() const;
  // The worker's thread id, valid from the start; look its recorded exception up with it.
  ThreadId GetThreadId() const;

  void Start();
  void StartAsync();
  void RunSynchronously();
  // Waits until the state is `state` or the worker has ended; returns whether the state
  // was reached. `timeoutMs` of kInfinite waits for ever.
  bool WaitForState(State state, std::uint32_t timeoutMs);
  // Sets the abort flag and waits up to `grace` for the worker. A worker that does not
  // finish is detached: it keeps its own state and this object returns to idle with
  // `exitCode`. Returns false then, and records ThreadCannotBeTerminatedException for the
  // calling thread.
  bool Stop(std::int32_t exitCode = 0,
            std::chrono::milliseconds grace = std::chrono::milliseconds(0));

  // The tick procedure: runs the due callbacks. Called by the timer, and directly for
  // synchronous objects.
  void DispatchCallbacks();

  // IProgressHost
  bool CheckAbort() override;
  std::int32_t GetProgressMinValue() override;
  void SetProgressMinValue(std::int32_t value) override;
  std::int32_t GetProgressMaxValue() override;
  void SetProgressMaxValue(std::int32_t value) override;
  void Initialize() override;
  void Increment(std::int32_t delta) override;
  std::int32_t GetProgressCurValue() override;
  std::int32_t GetUserProgressMinValue() override;
  void SetUserProgressMinValue(std::int32_t value) override;
  std::int32_t GetUserProgressMaxValue() override;
  void SetUserProgressMaxValue(std::int32_t value) override;
  bool GetProgressUserMode() override;
  void SetProgressUserMode(bool on) override;
  void SetAbort(bool abort) override;

  // Waits up to `limit` for the workers Stop or the destructor left to finish on their own;
  // returns whether none is left. They may still be inside libraries whose state goes when
  // the process ends, so hosts wait for them before that.
  static bool WaitForDetachedWorkers(std::chrono::milliseconds limit);

  // Live thread objects in the process, for diagnostics.
  static std::size_t LiveCount();

 private:
  struct Core;

  std::function<void()> MakeTimerStarter();
  void StopTimer();
  void JoinFinishedWorker();

  dispatch::Dispatcher* dispatcher_;
  std::shared_ptr<Core> core_;
  std::shared_ptr<ThreadParams> params_;
  std::thread worker_;
  std::uint64_t registry_key_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::chrono::milliseconds interval_{10};
  bool asynchronous_ = false;
  void* user_data_ = nullptr;
  Callback on_running_, on_finished_, on_progress_, on_tick_;
};

}  // namespace Pixova
