#include "upload/LoginQuestion.h"

#include <utility>

namespace upload {

namespace {

// How soon a waiting worker notices that its session was stopped.
constexpr std::chrono::milliseconds kStopCheck{10};

}  // namespace

void LoginQuestion::Answer(std::optional<net::Credentials> credentials) {
  {
    std::lock_guard lock(mutex_);
    answer_ = std::move(credentials);
    has_answer_ = true;
  }
  answered_.notify_all();
}

std::optional<net::Credentials> LoginQuestion::Wait(const std::function<bool()>& stopped) {
  std::unique_lock lock(mutex_);
  while (!has_answer_) {
    if (stopped()) return std::nullopt;
    answered_.wait_for(lock, kStopCheck);
  }
  return std::exchange(answer_, std::nullopt);
}

}  // namespace upload
