#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dispatch/Dispatcher.h"

namespace dispatch {

// The dispatcher for programs without a window system: the owning thread pumps it with
// ProcessEvents or Run. The owner is the thread that created it.
class HeadlessDispatcher final : public Dispatcher {
 public:
  using Clock = std::chrono::steady_clock;

  HeadlessDispatcher();
  ~HeadlessDispatcher() override;

  void Post(std::function<void()> task) override;
  TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
  void StopTimer(TimerId id) override;
  bool IsOwnerThread() const override { return std::this_thread::get_id() == owner_; }

  // Runs what is due, waiting at most `wait` for something to become due. Returns the
  // number of tasks and ticks run.
  int ProcessEvents(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Pumps until `done` returns true (checked after each batch) or `limit` passes.
  // Returns whether `done` became true.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::hours(24));
  // Pumps until Quit is called from any thread.
  void Run();
  void Quit();

 private:
  struct Timer {
    std::chrono::milliseconds interval;
    Clock::time_point due;
    std::shared_ptr<std::function<void()>> tick;
  };

  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::map<TimerId, Timer> timers_;
  TimerId next_timer_ = 1;
  bool quit_ = false;
};

}  // namespace dispatch
