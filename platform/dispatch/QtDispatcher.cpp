#include "platform/dispatch/QtDispatcher.h"

#include <QMetaObject>

namespace dispatch {

QtDispatcher::QtDispatcher() : owner_(std::this_thread::get_id()), context_(new QObject) {}

QtDispatcher::~QtDispatcher() {
  // Deleting the context drops its queued calls and stops its timers.
  context_.reset();
}

void QtDispatcher::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

TimerId QtDispatcher::StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
  if (interval.count() < 1) interval = std::chrono::milliseconds(1);
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = next_timer_++;
    timers_[id] = Timer{interval, std::make_shared<std::function<void()>>(std::move(tick)), {}};
  }
  // A QTimer belongs to the thread that starts it.
  if (IsOwnerThread()) {
    CreateQtTimer(id);
  } else {
    QMetaObject::invokeMethod(
        context_.get(), [this, id] { CreateQtTimer(id); }, Qt::QueuedConnection);
  }
  return id;
}

void QtDispatcher::CreateQtTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  const auto found = timers_.find(id);
  // Stopped before the start reached this thread.
  if (found == timers_.end()) return;
  auto* timer = new QTimer(context_.get());
  timer->setInterval(static_cast<int>(found->second.interval.count()));
  QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id] {
    std::shared_ptr<std::function<void()>> tick;
    {
      std::lock_guard lock(mutex_);
      const auto running = timers_.find(id);
      if (running == timers_.end()) return;
      tick = running->second.tick;
    }
    (*tick)();
  });
  found->second.timer = timer;
  timer->start();
}

void QtDispatcher::StopTimer(TimerId id) {
  QPointer<QTimer> timer;
  {
    std::lock_guard lock(mutex_);
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    timer = found->second.timer;
    timers_.erase(found);
  }
  // A tick already queued finds the timer gone and does nothing.
  // The timer may be the one whose tick is running: it goes when that tick has returned.
  if (timer && IsOwnerThread()) timer->stop();
  if (timer) timer->deleteLater();
}

}  // namespace dispatch
