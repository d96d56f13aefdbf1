#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "pixova/Common/Library.h"
#include "platform/com/Unicode.h"
#include "platform/dispatch/HeadlessDispatcher.h"
#include "tests/support/TestSupport.h"
#include "upload/ItemHolder.h"
#include "upload/UploadControl.h"
#include "upload/UploadEvents.h"
#include "upload/UploadSessionHost.h"
#include "upload/testing/Receiver.h"

namespace upload {
namespace {

using namespace std::chrono_literals;

class NoEvents final : public UploadEvents {
 public:
  void FireProgress(std::u16string_view, std::int32_t, std::int64_t, std::int64_t,
                    std::u16string_view) override {}
  std::int32_t FireBeforeUpload() override { return -1; }
};

// A control that counts every call made after it was retired: a worker that reaches the
// control once the control has let it go would touch a destroyed object.
class RetiringControl final : public UploadControl {
 public:
  explicit RetiringControl(dispatch::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
  void Retire() { retired_ = true; }
  int CallsAfterRetirement() const { return late_calls_; }

  // Every file in one request, one attempt, the file itself sent and no thumbnails.
  UploadSettings ReadUploadSettings() override {
    Touch();
    return {};
  }
  UploadEvents& GetUploadEvents() override { return events_; }
  BusyState GetBusyState() override { return BusyIdle; }
  void SetBusyState(BusyState) override {}
  void OnItemUploaded(ItemHolder&) override {}
  void ShowMessage(std::u16string_view) override {}
  std::optional<net::Credentials> AskLogin(const LoginPrompt&) override { return std::nullopt; }
  HostPage* GetHostPage() override { return nullptr; }
  UploadProgressView* GetProgressView() override { return nullptr; }
  dispatch::Dispatcher& GetWindowDispatcher() override {
    Touch();
    return dispatcher_;
  }

 private:
  void Touch() {
    if (retired_) ++late_calls_;
  }

  dispatch::Dispatcher& dispatcher_;
  NoEvents events_;
  std::atomic<bool> retired_{false};
  std::atomic<int> late_calls_{0};
};

class Target final : public dispatch::MessageTarget {
 public:
  void OnMessage(const dispatch::Message&) override {}
};

// A worker that does not stop in time is left to finish on its own. It owns (shares) what it
// touches: the control may go at once, and the worker, once free again, reads nothing of it
// and lets go of the items it shared.
TEST(DetachedWorkerTest, AWorkerLeftRunningTouchesNothingOfTheControlThatWent) {
  Pixova::LibraryScope library;
  testsupport::TempFolder folder;
  testsupport::ScopedTmpDir tmp(folder.Path());
  upload::testing::ReceiverOptions options;
  options.dir = folder / "received";
  upload::testing::Receiver receiver(options);
  receiver.Start();
  // Reading a pipe nobody writes to blocks the worker where no abort reaches it.
  const auto pipe = folder / "slow.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto item = std::make_shared<ItemHolder>(pipe);
  auto dispatcher = std::make_unique<dispatch::HeadlessDispatcher>();
  auto control = std::make_unique<RetiringControl>(*dispatcher);
  auto target = std::make_shared<Target>();
  auto host = std::make_unique<UploadSessionHost>(*control, target);

  SessionInput input;
  input.items = {item};
  input.targets = {com::Utf8ToUtf16(receiver.BaseUrl() + "/u")};
  input.settings = control->ReadUploadSettings();
  ASSERT_TRUE(host->Start(std::move(input)));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(host->Abort(50ms), com::E_FAIL);  // left running
  host.reset();
  target.reset();
  control->Retire();

  // The pipe gives the worker its data, each time it opens it; the worker finishes the
  // session on its own.
  std::signal(SIGPIPE, SIG_IGN);  // a write to a reader that went away is EPIPE, not death
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (item.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no reader
    if (writer >= 0) {
      // The worker may open the file and close it again before it reads (a reader that
      // went away): the write then fails with EPIPE and the next round gives the data.
      const ssize_t written = ::write(writer, "data", 4);
      EXPECT_TRUE(written == 4 || (written < 0 && errno == EPIPE)) << std::strerror(errno);
      ::close(writer);
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(item.use_count(), 1);  // the worker has let go of the item
  EXPECT_EQ(control->CallsAfterRetirement(), 0);
  control.reset();
  dispatcher.reset();
}

}  // namespace
}  // namespace upload
