/*
 * Implements the dispatcher with a mutex-guarded task queue and timer map that any thread may
 * fill, while the owner thread drains them in ProcessEvents. Each batch is taken under the lock
 * and run after releasing it, so tasks and ticks may post, start or stop timers without deadlock.
 * Work posted during a batch runs in the next one. Run and RunUntil repeat ProcessEvents until
 * Quit or a predicate ends them.
 */
#include "platform/dispatch/HeadlessDispatcher.h"

#include <algorithm>
#include <vector>

namespace dispatch {

HeadlessDispatcher::HeadlessDispatcher() : owner_(std::this_thread::get_id()) {}

HeadlessDispatcher::~HeadlessDispatcher() = default;

void HeadlessDispatcher::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

TimerId HeadlessDispatcher::StartTimer(std::chrono::milliseconds interval,
                                       std::function<void()> tick) {
  // A zero or negative interval becomes 1 ms, so a timer is never due again at once.
  if (interval.count() < 1) interval = std::chrono::milliseconds(1);
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = next_timer_++;
    // The tick is shared so a batch can call it after the lock is released even if the timer is
    // erased meanwhile.
    timers_[id] = Timer{interval, Clock::now() + interval,
                        std::make_shared<std::function<void()>>(std::move(tick))};
  }
  wake_.notify_all();
  return id;
}

void HeadlessDispatcher::StopTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

int HeadlessDispatcher::ProcessEvents(std::chrono::milliseconds wait) {
  std::deque<std::function<void()>> tasks;
  std::vector<std::pair<TimerId, std::shared_ptr<std::function<void()>>>> due_ticks;
  {
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + wait;
    auto next_due = [this] {
      auto earliest = Clock::time_point::max();
      for (const auto& [id, timer] : timers_) earliest = std::min(earliest, timer.due);
      return earliest;
    };
    while (tasks_.empty() && !quit_) {
      const auto now = Clock::now();
      const auto due = next_due();
      // Waiting stops once a timer is due or the deadline passes; with a wait of 0 it never
      // sleeps.
      if (due <= now || now >= deadline) break;
      wake_.wait_until(lock, std::min(due, deadline));
    }
    tasks.swap(tasks_);
    const auto now = Clock::now();
    for (auto& [id, timer] : timers_) {
      // Example: with a 10 ms interval, due at 100 and pumped at 135, the tick runs once and next
      // becomes due at 136, not 110.
      if (timer.due <= now) {
        due_ticks.emplace_back(id, timer.tick);
        // A late pump runs a tick once, not once per missed interval.
        timer.due = std::max(timer.due + timer.interval, now + std::chrono::milliseconds(1));
      }
    }
  }
  int count = 0;
  for (auto& task : tasks) {
    task();
    ++count;
  }
  for (auto& [id, tick] : due_ticks) {
    {
      // Ids come from an increasing counter, so a missing id means this timer was stopped.
      std::lock_guard lock(mutex_);
      if (!timers_.count(id)) continue;  // stopped by an earlier task or tick
    }
    (*tick)();
    ++count;
  }
  return count;
}

bool HeadlessDispatcher::RunUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // Waits are capped at 50 ms so done is rechecked at least that often.
    ProcessEvents(std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

void HeadlessDispatcher::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (quit_) {
        // The flag is cleared on exit so a later Run pumps again instead of returning at once.
        quit_ = false;
        return;
      }
    }
    ProcessEvents(std::chrono::milliseconds(100));
  }
}

void HeadlessDispatcher::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

}  // namespace dispatch
