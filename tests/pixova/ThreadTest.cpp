/*
 * Checks ProgressHost's range arithmetic, and the Thread class that runs a ThreadParams function
 * either on the calling thread or on a worker thread. The ProgressHost tests cover clamping,
 * swapping of inverted ranges, Initialize's reset, and a user mode that scales to 0..100 and flags
 * only changes visible at that scale. The Thread tests pump a HeadlessDispatcher with RunUntil or
 * ProcessEvents, and that pumping is where callbacks queued from a worker run. They cover
 * callbacks, exit codes, exceptions recorded per thread id in ExceptionManager, stopping, workers
 * left running detached, restarting, and the destruction of a Thread object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/Common/Thread.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/dispatch/HeadlessDispatcher.h"

namespace Pixova {
namespace {

using namespace std::chrono_literals;

// With min 10 and max 100 the value starts at 10, so +50 gives 60; +1000 and -1000 are clamped to
// 100 and 10.
TEST(ProgressHost, IncrementIsClampedToTheRange) {
  ProgressHost host;
  host.SetProgressMaxValue(100);
  host.SetProgressMinValue(10);
  host.Increment(50);
  EXPECT_EQ(host.GetProgressCurValue(), 60);
  host.Increment(1000);
  EXPECT_EQ(host.GetProgressCurValue(), 100);
  host.Increment(-1000);
  EXPECT_EQ(host.GetProgressCurValue(), 10);
  // Extreme deltas over the widest range neither overflow nor escape it.
  host.SetProgressMinValue(INT32_MIN);
  host.SetProgressMaxValue(INT32_MAX);
  host.Increment(INT32_MAX);
  host.Increment(INT32_MAX);
  host.Increment(INT32_MAX);
  EXPECT_EQ(host.GetProgressCurValue(), INT32_MAX);
}

TEST(ProgressHost, InitializeOrdersRangesAndResets) {
  ProgressHost host;
  host.SetProgressMinValue(50);  // max is 0: the pair is swapped
  EXPECT_EQ(host.GetProgressMinValue(), 0);
  EXPECT_EQ(host.GetProgressMaxValue(), 50);
  // The abort flag and a progress change are set first, so that Initialize can be seen to clear
  // both.
  host.SetAbort(true);
  host.Increment(5);
  // Initialize clears the abort flag and the change flag, and puts the value back at 0, the
  // minimum of 0..50.
  host.Initialize();
  EXPECT_FALSE(host.CheckAbort());
  EXPECT_FALSE(host.TakeProgressChanged());
  EXPECT_EQ(host.GetProgressCurValue(), 0);
}

TEST(ProgressHost, UserModeMapsAndReportsOnlyVisibleChanges) {
  ProgressHost host;
  host.SetProgressMaxValue(1000);
  // User mode reports a 0..100 range over the real 0..1000, so one user unit is 10 real steps.
  host.SetProgressUserMode(true);
  EXPECT_EQ(host.GetProgressMinValue(), 0);
  EXPECT_EQ(host.GetProgressMaxValue(), 100);
  int reports = 0;
  for (int i = 0; i < 9; ++i) {
    host.Increment(1);
    // Each call returns the change flag and clears it; if it were not cleared, the count below
    // would be nine.
    reports += host.TakeProgressChanged();
  }
  // The first step leaves the minimum; the next eight stay below one user unit.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(host.GetProgressCurValue(), 0);
  // The tenth real step is the first to reach user value 1.
  host.Increment(1);
  EXPECT_TRUE(host.TakeProgressChanged());
  EXPECT_EQ(host.GetProgressCurValue(), 1);
  // 10 + 490 = 500 real steps out of 1000, shown as 50.
  host.Increment(490);
  EXPECT_EQ(host.GetProgressCurValue(), 50);
  host.SetUserProgressMinValue(200);  // above the maximum 100: swapped to 100..200
  host.Increment(500);
  EXPECT_EQ(host.GetProgressCurValue(), 150);
}

class ThreadTest : public ::testing::Test {
 protected:
  LibraryScope library_;
  // dispatcher_ is declared before current_, so it is built first and destroyed last; current_ is
  // built from it and holds it for the whole test.
  dispatch::HeadlessDispatcher dispatcher_;
  dispatch::ScopedCurrent current_{dispatcher_};
};

// Wraps a function in a shared ThreadParams, the form that SetThreadFunctionRef takes.
std::shared_ptr<ThreadParams> Work(ThreadParams::Function function) {
  return std::make_shared<ThreadParams>(std::move(function));
}

TEST_F(ThreadTest, AsyncWorkReportsProgressAndFinishesOnTheOwnerThread) {
  Thread thread;
  thread.SetAsynchronous(true);
  std::vector<std::string> events;
  std::vector<std::thread::id> callback_threads;
  // note(name) builds a callback that records the event name and the id of the thread it ran on.
  auto note = [&](const char* name) {
    return [&, name](Thread&) {
      events.push_back(name);
      callback_threads.push_back(std::this_thread::get_id());
    };
  };
  thread.SetOnRunning(note("running"));
  thread.SetOnProgress(note("progress"));
  thread.SetOnFinished(note("finished"));
  std::atomic<bool> go{false};
  thread.SetThreadFunctionRef(Work([&](ThreadParams& params) {
    IProgressHost* host = params.Owner();
    host->SetProgressMaxValue(10);
    while (!go) std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 10; ++i) host->Increment(1);
    return 17;
  }));
  thread.Start();
  // Once started, the function can no longer be replaced.
  EXPECT_THROW(thread.SetThreadFunctionRef(Work([](ThreadParams&) { return 0; })),
               ThreadAlreadyStartedException);
  // RunUntil pumps the dispatcher, and that is where callbacks queued from the worker run.
  EXPECT_TRUE(dispatcher_.RunUntil([&] { return !events.empty(); }, 5s));
  go = true;
  auto has = [&](const char* name) {
    return std::find(events.begin(), events.end(), name) != events.end();
  };
  EXPECT_TRUE(dispatcher_.RunUntil([&] { return has("finished"); }, 5s));
  EXPECT_EQ(events.front(), "running");
  EXPECT_TRUE(has("progress"));
  // Every callback ran on the test thread, the one that pumps the dispatcher.
  for (auto id : callback_threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(thread.GetExitCode(), 17);
  EXPECT_EQ(thread.GetState(), Thread::kIdle);
  // The worker's id differs from the test thread's.
  EXPECT_NE(thread.GetThreadId(), CurrentThreadId());
}

TEST_F(ThreadTest, ThrowingFunctionLeavesExitCodeZeroAndARecord) {
  // Each case pairs a throwing function with the class name it must be recorded under: a library
  // exception keeps its own name, while a foreign std::logic_error becomes UnexpectedException.
  struct Case {
    const char* name;
    ThreadParams::Function function;
    std::u16string_view recorded;
  } cases[] = {
      {"library", [](ThreadParams&) -> std::int32_t { Raise(MediaCorruptedException()); },
       u"MediaCorruptedException"},
      {"foreign", [](ThreadParams&) -> std::int32_t { throw std::logic_error("x"); },
       u"UnexpectedException"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Thread thread;
    thread.SetAsynchronous(true);
    bool finished = false;
    std::optional<Exception> seen;
    // The record is fetched inside OnFinished, keyed by the worker's thread id.
    thread.SetOnFinished([&](Thread& t) {
      finished = true;
      seen = ExceptionManager::RecordedException(t.GetThreadId());
    });
    thread.SetThreadFunctionRef(Work(c.function));
    thread.Start();
    EXPECT_TRUE(dispatcher_.RunUntil([&] { return finished; }, 5s));
    // A function that throws leaves exit code 0.
    EXPECT_EQ(thread.GetExitCode(), 0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->ClassName(), c.recorded);
  }
}

TEST_F(ThreadTest, WithoutAFunctionTheWorkerRecordsNotInitialized) {
  Thread thread;
  thread.SetAsynchronous(true);
  // Start with no function set still runs a worker; the failure is recorded under the worker's id
  // instead of being thrown into the test.
  thread.Start();
  EXPECT_TRUE(thread.WaitForState(Thread::kIdle, 5000));
  const auto seen = ExceptionManager::RecordedException(thread.GetThreadId());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->Message(), u"Thread is not initialized.");
}

TEST_F(ThreadTest, PendingExceptionIsRaisedOnTheWorker) {
  // SetAsynchronous is never called, so Start runs the work on the calling thread.
  Thread thread;
  bool ran = false;
  thread.SetThreadFunctionRef(Work([&](ThreadParams&) {
    ran = true;
    return 1;
  }));
  // The pending exception is raised before the function can run, so ran stays false and the record
  // carries TimeOutException.
  thread.SetPendingException(TimeOutException());
  thread.Start();  // synchronous
  EXPECT_FALSE(ran);
  EXPECT_EQ(ExceptionManager::RecordedException(thread.GetThreadId())->ClassName(),
            u"TimeOutException");
}

TEST_F(ThreadTest, SynchronousRunDispatchesEachIncrementAtOnce) {
  Thread thread;
  std::vector<std::int32_t> seen;
  std::vector<std::string> states;
  thread.SetOnRunning([&](Thread&) { states.push_back("running"); });
  thread.SetOnFinished([&](Thread&) { states.push_back("finished"); });
  // In synchronous mode each Increment reaches OnProgress before the next one, so the values
  // arrive as 1, 2, 3 rather than merged.
  thread.SetOnProgress([&](Thread& t) { seen.push_back(t.GetProgressCurValue()); });
  thread.SetThreadFunctionRef(Work([](ThreadParams& params) {
    params.Owner()->SetProgressMaxValue(3);
    for (int i = 0; i < 3; ++i) params.Owner()->Increment(1);
    return 3;
  }));
  thread.Start();
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(states, (std::vector<std::string>{"running", "finished"}));
  // The run took place on the test thread itself.
  EXPECT_EQ(thread.GetThreadId(), CurrentThreadId());
  EXPECT_EQ(thread.GetExitCode(), 3);
}

TEST_F(ThreadTest, PoliteStopEndsAWorkerThatPollsAbort) {
  Thread thread;
  thread.SetAsynchronous(true);
  std::atomic<bool> started{false};
  thread.SetThreadFunctionRef(Work([&](ThreadParams& params) {
    started = true;
    while (!params.Owner()->CheckAbort()) std::this_thread::sleep_for(1ms);
    return 5;
  }));
  thread.Start();
  while (!started) std::this_thread::sleep_for(1ms);
  // The worker sees the abort request and returns 5, so Stop succeeds within 5s. The exit code is
  // then the function's, and the abort flag is cleared again.
  EXPECT_TRUE(thread.Stop(0, 5s));
  EXPECT_EQ(thread.GetState(), Thread::kIdle);
  EXPECT_EQ(thread.GetExitCode(), 5);
  EXPECT_FALSE(thread.CheckAbort());
}

TEST_F(ThreadTest, WorkerIgnoringAbortIsDetachedNotKilled) {
  auto thread = std::make_unique<Thread>();
  thread->SetAsynchronous(true);
  std::atomic<bool> release{false};
  std::atomic<bool> worker_done{false};
  thread->SetThreadFunctionRef(Work([&](ThreadParams& params) {
    while (!release) std::this_thread::sleep_for(1ms);
    params.Owner()->Increment(1);  // its host outlives the thread object
    worker_done = true;
    return 9;
  }));
  thread->Start();
  EXPECT_TRUE(thread->WaitForState(Thread::kRunning, 5000));
  thread->SetAbort(true);
  // The worker ignores the abort request, so it is still running after the 300 wait.
  EXPECT_FALSE(thread->WaitForState(Thread::kIdle, 300));

  // Clearing the test thread's record first makes sure the one checked below comes from Stop.
  ExceptionManager::ClearException(CurrentThreadId());
  // Stop gives up on the worker: it returns false, the object goes idle with exit code -1, and
  // ThreadCannotBeTerminatedException is recorded for the calling thread.
  EXPECT_FALSE(thread->Stop(-1));
  EXPECT_EQ(thread->GetState(), Thread::kIdle);
  EXPECT_EQ(thread->GetExitCode(), -1);
  EXPECT_EQ(ExceptionManager::RecordedException(CurrentThreadId())->ClassName(),
            u"ThreadCannotBeTerminatedException");

  // The object is destroyed while its worker still runs; after release, the worker increments
  // progress on its host anyway.
  thread.reset();
  release = true;
  while (!worker_done) std::this_thread::sleep_for(1ms);
}

TEST_F(ThreadTest, DetachedWorkersAreWaitedForUntilTheyLetGoOfTheirWork) {
  for (const bool byStop : {true, false}) {
    SCOPED_TRACE(byStop ? "left by Stop" : "left by the destructor");
    std::atomic<bool> release{false};
    std::atomic<bool> let_go{false};
    // Only the work holds this; the worker drops it after the function returns, slowly.
    std::shared_ptr<int> shared(new int(0), [&](int* p) {
      // The slow deleter makes the work be dropped well after the function returns, so let_go
      // shows whether the wait covered that drop.
      std::this_thread::sleep_for(50ms);
      let_go = true;
      delete p;
    });
    auto thread = std::make_unique<Thread>();
    thread->SetAsynchronous(true);
    thread->SetThreadFunctionRef(Work([&release, shared = std::move(shared)](ThreadParams&) {
      while (!release) std::this_thread::sleep_for(1ms);
      return *shared;
    }));
    thread->Start();
    ASSERT_TRUE(thread->WaitForState(Thread::kRunning, 5000));
    if (byStop) {
      EXPECT_FALSE(thread->Stop(-1));
      // Stop leaves a ThreadCannotBeTerminatedException record; clearing it keeps it out of the
      // next round.
      ExceptionManager::ClearException(CurrentThreadId());
    }
    // Destroying the object leaves its worker running, detached, in both rounds.
    thread.reset();
    // While the worker is blocked, a 50ms wait for detached workers fails.
    EXPECT_FALSE(Thread::WaitForDetachedWorkers(50ms));
    release = true;
    // After release, the wait succeeds, and let_go confirms that the worker had already dropped
    // its work by then.
    EXPECT_TRUE(Thread::WaitForDetachedWorkers(5s));
    EXPECT_TRUE(let_go);
  }
}

TEST_F(ThreadTest, ARestartedObjectRunsAgain) {
  Thread thread;
  thread.SetAsynchronous(true);
  std::atomic<int> runs{0};
  // Each run returns the new count, so the i-th run exits with i.
  thread.SetThreadFunctionRef(Work([&](ThreadParams&) { return ++runs; }));
  for (int i = 1; i <= 3; ++i) {
    thread.Start();
    EXPECT_TRUE(thread.WaitForState(Thread::kIdle, 5000));
    // After the worker is idle, the exit code is waited for while the dispatcher is pumped.
    EXPECT_TRUE(dispatcher_.RunUntil([&] { return thread.GetExitCode() == i; }, 5s));
  }
  EXPECT_EQ(runs, 3);
}

TEST_F(ThreadTest, TicksForADestroyedObjectAreIgnored) {
  const std::size_t before = Thread::LiveCount();
  {
    Thread thread;
    thread.SetAsynchronous(true);
    thread.SetThreadFunctionRef(Work([](ThreadParams&) { return 0; }));
    thread.Start();
    EXPECT_TRUE(thread.WaitForState(Thread::kIdle, 5000));
    // While the object exists, LiveCount is one higher; it drops back when the object is
    // destroyed.
    EXPECT_EQ(Thread::LiveCount(), before + 1);
  }
  EXPECT_EQ(Thread::LiveCount(), before);
  // Anything the finished worker queued for the object is processed after the object is gone; the
  // test passes if that does nothing.
  dispatcher_.ProcessEvents(50ms);  // a queued tick must find nothing
}

}  // namespace
}  // namespace Pixova
