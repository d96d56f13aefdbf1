#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "apps/sendora/HeadlessHost.h"

namespace sendora_cli {

// The progress of an upload on a terminal, as curl shows it: one line on standard error,
// rewritten in place, with the share done, the file being worked on, the bytes sent, the
// rate and the time left.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `files` are the session's files (their names as the events give them), in order.
  explicit ProgressLine(std::vector<std::u16string> files);

  // Takes a Progress event; redraws at most ten times a second, and at every change of what
  // is being done.
  void Show(const ProgressArgs& event, Clock::time_point now = Clock::now());
  // Wipes the line, so that the next output starts on a clean one.
  void Clear();

  // The line for the events so far, without the carriage return (what Show draws).
  std::string Text(Clock::time_point now) const;

 private:
  std::size_t FileNumber(const std::u16string& name) const;
  double Rate() const;

  std::map<std::u16string, std::size_t> numbers_;  // file name -> its number from 1
  std::size_t file_count_ = 0;
  Clock::time_point start_;
  bool started_ = false;

  std::u16string status_;
  std::int32_t percent_ = 0;
  std::size_t file_ = 0;
  // Bytes sent by earlier requests (packages, retries) and by the one under way.
  std::uint64_t sent_before_ = 0;
  std::uint64_t sent_now_ = 0;
  std::uint64_t request_total_ = 0;
  std::int64_t wait_left_ms_ = 0;
  // (time, bytes sent) of the last few seconds, for the rate.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;

  Clock::time_point drawn_at_{};
  std::u16string drawn_status_;
  std::size_t drawn_length_ = 0;
};

}  // namespace sendora_cli
