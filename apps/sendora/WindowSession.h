#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <string>

#include "apps/sendora/JsonScript.h"
#include "control/Sendora3.h"
#include "platform/com/DispatchSink.h"

namespace sendora_cli {

// What `sendora window` adds to the control's window: with `json`, every event as a JSON line
// on standard output and the commands of standard input run as a page script would, each
// answered in order with the events; SIGTERM and SIGINT end the event loop (the caller stops
// a running upload), as closing the window does.
class WindowSession final {
 public:
  WindowSession(Sendora::Sendora3& control, bool json);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Ends the event loop when `window` is closed.
  void QuitWhenClosed(QObject& window);

 private:
  class CloseWatch;

  void ReadCommands();
  // Runs one line of input and prints its answer.
  void RunLine(std::string line);
  static void Print(const std::string& line);

  Sendora::Sendora3& control_;
  JsonScript script_;
  com::ComPtr<com::DispatchSink> sink_;
  std::uint32_t cookie_ = 0;
  std::unique_ptr<QSocketNotifier> input_;
  std::unique_ptr<QSocketNotifier> signals_;
  std::unique_ptr<CloseWatch> close_watch_;
  std::string pending_;
  bool discarding_ = false;
};

}  // namespace sendora_cli
