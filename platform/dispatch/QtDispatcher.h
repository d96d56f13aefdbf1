#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dispatch/Dispatcher.h"

namespace dispatch {

// The dispatcher of a program with windows: the Qt event loop of the thread that created it
// (the GUI thread) runs the posted work and the timers. Posted callbacks are queued events on
// one object, so they run in posting order, interleaved with input and painting.
class QtDispatcher final : public Dispatcher {
 public:
  QtDispatcher();
  ~QtDispatcher() override;
  QtDispatcher(const QtDispatcher&) = delete;
  QtDispatcher& operator=(const QtDispatcher&) = delete;

  void Post(std::function<void()> task) override;
  TimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;
  void StopTimer(TimerId id) override;
  bool IsOwnerThread() const override { return std::this_thread::get_id() == owner_; }

 private:
  struct Timer {
    std::chrono::milliseconds interval;
    std::shared_ptr<std::function<void()>> tick;
    // Made on the owner thread when the start reaches it; null before and after.
    QPointer<QTimer> timer;
  };

  // On the owner thread.
  void CreateQtTimer(TimerId id);

  std::thread::id owner_;
  // Lives on the owner thread; receives the queued calls and parents the timers.
  std::unique_ptr<QObject> context_;
  std::mutex mutex_;
  std::map<TimerId, Timer> timers_;
  TimerId next_timer_ = 1;
};

}  // namespace dispatch
