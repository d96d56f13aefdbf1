/*
 * Checks that QtDispatcher runs posted closures, messages and timer ticks on the thread that
 * created it, whichever thread posts or starts them. PumpUntil drives the Qt event loop on the
 * test thread; nothing queued runs until it is called. The tests cover posting order, dropping
 * messages whose target has been released, and timers stopped from another thread or from their
 * own tick.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/QtDispatcher.h"

namespace {

using namespace std::chrono_literals;

// Waits in slices of at most 10 ms rather than spinning, and checks `done` once more after the
// loop so a condition met in the last slice still counts. With a predicate that is always false,
// it simply pumps for `limitMs`.
bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return done();
}

TEST(QtDispatcherTest, WorkPostedFromOtherThreadsRunsOnTheGuiThreadInPostingOrder) {
  dispatch::QtDispatcher dispatcher;
  EXPECT_TRUE(dispatcher.IsOwnerThread());
  std::vector<int> order;
  std::atomic<int> offOwner{0};
  std::thread worker([&] {
    EXPECT_FALSE(dispatcher.IsOwnerThread());
    for (int i = 0; i < 200; ++i) {
      dispatcher.Post([&, i] {
        if (!dispatcher.IsOwnerThread()) ++offOwner;
        order.push_back(i);
      });
    }
  });
  // All 200 closures are queued before any of them runs, because none runs until PumpUntil pumps
  // on this thread.
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 200; }));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(offOwner.load(), 0);
}

TEST(QtDispatcherTest, MessagesToATargetThatIsGoneAreDropped) {
  std::vector<std::uint32_t> delivered;
  struct Target : dispatch::MessageTarget {
    explicit Target(std::vector<std::uint32_t>& log) : log(log) {}
    std::vector<std::uint32_t>& log;
    void OnMessage(const dispatch::Message& message) override { log.push_back(message.id); }
  };
  dispatch::QtDispatcher dispatcher;
  auto kept = std::make_shared<Target>(delivered);
  auto dropped = std::make_shared<Target>(delivered);
  dispatcher.PostMessage(kept, {7, 0, nullptr});
  dispatcher.PostMessage(dropped, {8, 0, nullptr});
  dispatcher.PostMessage(kept, {9, 0, nullptr});
  // The target is released after posting but before pumping, so message 8 must be skipped at
  // delivery while 7 and 9 still arrive.
  dropped.reset();
  ASSERT_TRUE(PumpUntil([&] { return delivered.size() >= 2; }));
  // A short extra pump gives a late delivery of 8 time to appear before the comparison.
  PumpUntil([] { return false; }, 30);
  EXPECT_EQ(delivered, (std::vector<std::uint32_t>{7, 9}));
}

TEST(QtDispatcherTest, TimersTickUntilStoppedFromAnyThread) {
  dispatch::QtDispatcher dispatcher;
  std::atomic<int> ticks{0};
  std::atomic<int> offOwner{0};
  dispatch::TimerId id = 0;
  // Started from a worker, as the upload worker's host does.
  std::thread([&] {
    id = dispatcher.StartTimer(10ms, [&] {
      if (!dispatcher.IsOwnerThread()) ++offOwner;
      ++ticks;
    });
  }).join();
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  std::thread([&] { dispatcher.StopTimer(id); }).join();
  // This pump drains ticks already queued before the stop, so `stopped_at` is read after them and
  // the next 100 ms must add none.
  PumpUntil([] { return false; }, 50);
  const int stopped_at = ticks;
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(ticks.load(), stopped_at);
  EXPECT_EQ(offOwner.load(), 0);

  // A timer stopped by its own tick does not tick again.
  int self_ticks = 0;
  dispatch::TimerId self = 0;
  // `self` is assigned before the first tick, because ticks run only while this thread pumps.
  self = dispatcher.StartTimer(5ms, [&] {
    ++self_ticks;
    dispatcher.StopTimer(self);
  });
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(self_ticks, 1);
}

}  // namespace
