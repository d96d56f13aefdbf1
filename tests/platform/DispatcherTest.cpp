/*
 * Tests HeadlessDispatcher: tasks posted from another thread run on the owner thread in posting
 * order, timers tick until stopped, messages to a freed target are dropped, and Quit ends Run from
 * another thread. ScopedCurrent installs a dispatcher as current and restores the previous one on
 * leaving, including when nested.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dispatch/HeadlessDispatcher.h"

namespace dispatch {
namespace {

using namespace std::chrono_literals;

TEST(HeadlessDispatcher, RunsPostedTasksOnTheOwnerInOrder) {
  HeadlessDispatcher dispatcher;
  std::vector<int> order;
  std::vector<std::thread::id> ran_on;
  // Joining the poster before running means all 100 tasks are queued first. The tasks touch order
  // and ran_on without locks because they run only on this thread.
  std::thread poster([&] {
    EXPECT_FALSE(dispatcher.IsOwnerThread());
    for (int i = 0; i < 100; ++i) {
      dispatcher.Post([&, i] {
        order.push_back(i);
        ran_on.push_back(std::this_thread::get_id());
      });
    }
  });
  poster.join();
  EXPECT_TRUE(dispatcher.RunUntil([&] { return order.size() == 100; }, 5s));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  for (auto id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(HeadlessDispatcher, TimersTickUntilStopped) {
  HeadlessDispatcher dispatcher;
  int ticks = 0;
  TimerId id = dispatcher.StartTimer(5ms, [&] {
    // The callback stops its own timer on the third tick.
    if (++ticks == 3) dispatcher.StopTimer(id);
  });
  EXPECT_TRUE(dispatcher.RunUntil([&] { return ticks == 3; }, 5s));
  // With a 5 ms timer, 30 ms more of processing would add ticks if stopping had failed.
  dispatcher.ProcessEvents(30ms);
  EXPECT_EQ(ticks, 3);
}

struct Recorder final : MessageTarget {
  std::vector<std::uint32_t> received;
  void OnMessage(const Message& message) override { received.push_back(message.id); }
};

TEST(HeadlessDispatcher, MessagesToADestroyedTargetAreDropped) {
  HeadlessDispatcher dispatcher;
  auto alive = std::make_shared<Recorder>();
  auto doomed = std::make_shared<Recorder>();
  std::weak_ptr<Recorder> watch = doomed;
  dispatcher.PostMessage(alive, Message{1024 + 120, 0, std::make_shared<int>(7)});
  dispatcher.PostMessage(doomed, Message{1024 + 114, 0, nullptr});
  // Freeing the target before processing, while watch stays expired, shows that a queued message
  // holds no strong reference to its target.
  doomed.reset();
  dispatcher.ProcessEvents();
  EXPECT_EQ(alive->received, std::vector<std::uint32_t>{1024 + 120});
  EXPECT_TRUE(watch.expired());
}

TEST(HeadlessDispatcher, QuitEndsRunFromAnotherThread) {
  HeadlessDispatcher dispatcher;
  std::atomic<bool> ran{false};
  std::thread other([&] {
    dispatcher.Post([&] { ran = true; });
    dispatcher.Quit();
  });
  dispatcher.Run();
  other.join();
  // Processing once more after the join gives the posted task a chance to run, whether or not it
  // ran before Quit took effect.
  dispatcher.ProcessEvents();
  EXPECT_TRUE(ran);
}

TEST(ScopedCurrent, InstallsAndRestores) {
  EXPECT_EQ(Dispatcher::Current(), nullptr);
  HeadlessDispatcher outer, inner;
  {
    ScopedCurrent a(outer);
    {
      ScopedCurrent b(inner);
      EXPECT_EQ(Dispatcher::Current(), &inner);
    }
    EXPECT_EQ(Dispatcher::Current(), &outer);
  }
  EXPECT_EQ(Dispatcher::Current(), nullptr);
}

}  // namespace
}  // namespace dispatch
