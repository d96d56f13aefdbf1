/*
 * Renders upload Progress events as a single self-overwriting line on standard error. Show keeps
 * only PREPARE, UPLOAD and WAITING events. It folds them into the counters (percent, file number,
 * bytes sent across requests, retry wait) and a window of time-stamped byte totals for the rate.
 * It then redraws through Text unless throttled. Clear blanks what was drawn so later output
 * starts at column zero.
 */
#include "apps/sendora/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/com/Unicode.h"

namespace sendora_cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// The rate is what moved over this much time, so that it follows changes without jumping.
constexpr auto kRateWindow = std::chrono::seconds(5);
constexpr int kBarWidth = 20;

std::string Bytes(double bytes) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  // Divides by 1024 up to TB, e.g. 1536 bytes prints as "1.50 KB"; plain bytes have no decimals.
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.2f %s", bytes, units[unit]);
  return text;
}

std::string Duration(std::int64_t seconds) {
  char text[32];
  // Hours appear only from an hour up, e.g. 3725 gives "1:02:05" and 90 gives "1:30".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::size_t TerminalWidth() {
  winsize size{};
  // Falls back to 80 columns when standard error is not a terminal or reports 20 columns or fewer.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

}  // namespace

ProgressLine::ProgressLine(std::vector<std::u16string> files) : file_count_(files.size()) {
  // Numbers start at 1; a name given twice keeps its first number, since emplace does not
  // overwrite.
  for (std::size_t i = 0; i < files.size(); ++i) numbers_.emplace(std::move(files[i]), i + 1);
}

std::size_t ProgressLine::FileNumber(const std::u16string& name) const {
  const auto found = numbers_.find(name);
  return found == numbers_.end() ? 0 : found->second;
}

double ProgressLine::Rate() const {
  if (samples_.size() < 2) return 0;
  const double seconds =
      std::chrono::duration<double>(samples_.back().first - samples_.front().first).count();
  // Less than half a second of samples gives no rate, which Text then leaves out.
  if (seconds < 0.5) return 0;
  return static_cast<double>(samples_.back().second - samples_.front().second) / seconds;
}

void ProgressLine::Show(const ProgressArgs& event, Clock::time_point now) {
  if (event.status != u"PREPARE" && event.status != u"UPLOAD" && event.status != u"WAITING") {
    return;
  }
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  status_ = event.status;
  percent_ = std::clamp(event.progressValue, 0, 100);
  if (event.status == u"PREPARE") {
    file_ = static_cast<std::size_t>(std::max<std::int64_t>(event.valueMax, 0));
  } else if (event.status == u"UPLOAD") {
    const auto sent = static_cast<std::uint64_t>(std::max<std::int64_t>(event.valueMax, 0));
    const auto total = static_cast<std::uint64_t>(std::max<std::int64_t>(event.value, 0));
    // A new request (the next package, or a retry) counts from 0 again.
    if (sent < sent_now_ || total != request_total_) {
      sent_before_ += sent_now_;
      sent_now_ = 0;
    }
    sent_now_ = sent;
    request_total_ = total;
    if (const std::size_t number = FileNumber(event.statusText)) file_ = number;
  } else {
    // The wait left is value minus valueMax in milliseconds, floored at zero.
    wait_left_ms_ = std::max<std::int64_t>(event.value - event.valueMax, 0);
  }
  samples_.emplace_back(now, sent_before_ + sent_now_);
  while (samples_.size() > 2 && now - samples_.front().first > kRateWindow) samples_.pop_front();

  if (status_ == drawn_status_ && now - drawn_at_ < kRedrawInterval) return;
  drawn_at_ = now;
  drawn_status_ = status_;
  std::string line = Text(now);
  const std::size_t width = TerminalWidth() - 1;
  if (line.size() > width) line.resize(width);
  const std::size_t length = line.size();
  // Padding with spaces to the previous length erases the tail of a longer earlier line.
  line.resize(std::max(length, drawn_length_), ' ');
  drawn_length_ = length;
  std::fputs(("\r" + line).c_str(), stderr);
  std::fflush(stderr);
}

std::string ProgressLine::Text(Clock::time_point now) const {
  // E.g. 45% fills 9 of the 20 cells.
  const int filled = percent_ * kBarWidth / 100;
  char head[64];
  std::snprintf(head, sizeof head, "[%s%s] %3d%%", std::string(filled, '#').c_str(),
                std::string(kBarWidth - filled, '.').c_str(), percent_);
  std::string line = head;
  char files[48];
  std::snprintf(files, sizeof files, "  file %zu/%zu", std::max<std::size_t>(file_, 1),
                file_count_);
  line += files;
  if (status_ == u"PREPARE") return line + "  preparing";
  if (status_ == u"WAITING") return line + "  retry in " + Duration((wait_left_ms_ + 999) / 1000);
  line += "  " + Bytes(static_cast<double>(sent_before_ + sent_now_)) + " sent";
  if (const double rate = Rate(); rate > 0) line += "  " + Bytes(rate) + "/s";
  // What is left at the pace so far.
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
  if (percent_ >= 1 && percent_ < 100) {
    // E.g. 30 seconds at 25% leaves 30 * 75 / 25 = 90 seconds, shown as "1:30".
    line += "  " + Duration(elapsed * (100 - percent_) / percent_) + " left";
  }
  return line;
}

void ProgressLine::Clear() {
  if (drawn_length_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(drawn_length_, ' ').c_str());
  std::fflush(stderr);
  drawn_length_ = 0;
}

}  // namespace sendora_cli
