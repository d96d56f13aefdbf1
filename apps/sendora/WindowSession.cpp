#include "apps/sendora/WindowSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <utility>

#include "apps/sendora/EventJson.h"
#include "control/ControlEvents.h"
#include "platform/text/JsonText.h"

namespace sendora_cli {
namespace {

// A signal handler may only write to a pipe; the event loop reads the other end.
int g_signal_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
}

// A command line longer than this without its end is refused and dropped.
constexpr std::size_t kMaxCommandLength = 1 << 20;

}  // namespace

class WindowSession::CloseWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) QApplication::quit();
    return QObject::eventFilter(watched, event);
  }
};

WindowSession::WindowSession(Sendora::Sendora3& control, bool json)
    : control_(control), script_(control) {
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    signals_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(signals_.get(), &QSocketNotifier::activated, [] {
      char bytes[16];
      while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
      }
      QApplication::quit();
    });
  }
  if (!json) return;

  sink_ = com::MakeObject<com::DispatchSink>(
      [](com::DISPID id, std::span<com::Variant> args, com::Variant* result) {
        Print(EventJson(id, args));
        // No veto: the upload goes on, as with a page that does not handle the event.
        if (id == static_cast<com::DISPID>(Sendora::EventId::BeforeUpload) && result) {
          *result = com::Variant(std::int32_t{-1});
        }
        return com::S_OK;
      });
  control_.Events().Point().Advise(static_cast<com::IDispatch*>(sink_.Get()), &cookie_);

  input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(input_.get(), &QSocketNotifier::activated, [this] { ReadCommands(); });
}

WindowSession::~WindowSession() {
  if (sink_) control_.Events().Point().Unadvise(cookie_);
  signals_.reset();
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  for (int& fd : g_signal_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void WindowSession::QuitWhenClosed(QObject& window) {
  close_watch_ = std::make_unique<CloseWatch>();
  window.installEventFilter(close_watch_.get());
}

void WindowSession::Print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void WindowSession::ReadCommands() {
  char buffer[4096];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count <= 0) {
    // End of input (or a broken one): a last line without its line break is still a line;
    // the window stays open without commands.
    input_->setEnabled(false);
    if (!discarding_ && !pending_.empty()) RunLine(std::exchange(pending_, {}));
    return;
  }
  std::string_view input(buffer, static_cast<std::size_t>(count));
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view piece = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    // A line refused for its length has had its answer; the rest of it is dropped, however
    // many reads it takes, so that every line gets one answer and the answers keep in step.
    if (!discarding_) {
      pending_.append(piece);
      if (pending_.size() > kMaxCommandLength) {
        pending_.clear();
        discarding_ = true;
        Print("{\"error\":" + text::JsonString("a command line is longer than 1 MB") + "}");
      }
    }
    if (end == std::string_view::npos) break;
    if (!discarding_) RunLine(std::exchange(pending_, {}));
    discarding_ = false;
  }
}

void WindowSession::RunLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Blank lines are not commands.
  if (line.find_first_not_of(" \t") == std::string::npos) return;
  // A call may run a nested event loop (a dialog); the lines after this one wait for its
  // answer.
  const bool reading = input_->isEnabled();
  input_->setEnabled(false);
  Print(script_.Execute(line));
  if (reading) input_->setEnabled(true);
}

}  // namespace sendora_cli
