#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/RequestEvents.h"

namespace upload {

using net::LoginPrompt;

// A login asked of the window thread by the upload worker, which waits for the answer. The
// worker and the notice that carries the question share it; an answer that never comes
// (the control went) leaves the worker waiting only until its session is stopped.
class LoginQuestion final {
 public:
  explicit LoginQuestion(LoginPrompt prompt) : prompt_(std::move(prompt)) {}

  const LoginPrompt& Prompt() const { return prompt_; }

  // Window thread: the visitor's answer; nothing when they cancelled.
  void Answer(std::optional<net::Credentials> credentials);
  // Worker: waits for the answer, asking `stopped` every few milliseconds; nothing when the
  // visitor cancelled or `stopped` said so first.
  std::optional<net::Credentials> Wait(const std::function<bool()>& stopped);

 private:
  const LoginPrompt prompt_;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool has_answer_ = false;
  std::optional<net::Credentials> answer_;
};

}  // namespace upload
