/*
 * Fills set-aside ranges of a file from queued streams on one worker thread. Queue appends a copy
 * and starts the thread on first use. Run copies the front entry in kChunk pieces with the lock
 * released, and after each piece records progress in first_copied_ and wakes waiters on advanced_.
 * WaitUntilReadable blocks a reader until its position is past what the front copy has written. A
 * failure ends the thread and stays in failure_, and Stop sets stopping_, joins and drops the
 * rest.
 */
#include "upload/FileFiller.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

namespace upload {

namespace {

constexpr std::size_t kFewestQueued = 16;
constexpr std::size_t kMostQueued = 1024;

// A quarter of the soft descriptor limit, kept within 16 and 1024: 1024 gives 256, and 40 gives
// 10, raised to 16; a failed call or no limit gives 1024.
std::size_t QueueLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMostQueued;
  }
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), kFewestQueued,
                                 kMostQueued);
}

}  // namespace

FileFiller::FileFiller(int fd) : fd_(fd), max_queued_(QueueLimit()) {}

void FileFiller::Queue(com::ComPtr<com::IStream> source, std::uint64_t offset,
                       std::uint64_t length) {
  // An empty range has nothing to copy, so its stream is not kept.
  if (length == 0) return;
  {
    std::unique_lock lock(mutex_);
    // Blocks while the queue is full; a failure also ends the wait, because the thread has
    // returned and nothing would empty the queue.
    advanced_.wait(lock, [&] { return copies_.size() < max_queued_ || failure_ != Failure::None; });
    if (failure_ != Failure::None) return;
    copies_.push_back({std::move(source), offset, length});
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  queued_.notify_one();
}

std::uint64_t FileFiller::WaitUntilReadable(std::uint64_t position) {
  std::unique_lock lock(mutex_);
  const auto readableEnd = [&] {
    // With no copy left every byte is in the file; otherwise the end is where the front copy has
    // reached, so offset 1000 with 300 copied gives 1300.
    return copies_.empty() ? std::numeric_limits<std::uint64_t>::max()
                           : copies_.front().offset + first_copied_;
  };
  advanced_.wait(lock, [&] { return readableEnd() > position || failure_ != Failure::None; });
  return readableEnd();
}

FileFiller::Failure FileFiller::GetFailure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void FileFiller::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  // Joined with the mutex released, since Run must take it to see stopping_ and return; the queue
  // is cleared only after the thread is gone.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  copies_.clear();
}

void FileFiller::Run() {
  // One buffer for every copy: a new one per file would be zeroed and faulted in again.
  std::vector<char> chunk(kChunk);
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !copies_.empty(); });
    if (stopping_) return;
    // A copy of the front entry, holding its own stream reference, is worked on while the lock is
    // released.
    const PendingCopy copy = copies_.front();
    lock.unlock();
    const Failure failure = CopyFirst(copy, chunk);
    lock.lock();
    // A Stop during the copy wins over its result.
    if (stopping_) return;
    if (failure != Failure::None) {
      // Later copies would only fill a body that can no longer be sent whole.
      failure_ = failure;
      advanced_.notify_all();
      return;
    }
    // Only a finished copy leaves the queue, and progress restarts at 0 for the new front.
    copies_.pop_front();
    first_copied_ = 0;
    advanced_.notify_all();
  }
}

FileFiller::Failure FileFiller::CopyFirst(const PendingCopy& copy, std::vector<char>& chunk) {
  for (std::uint64_t done = 0; done < copy.length;) {
    if (stopping_) return Failure::None;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(copy.length - done, kChunk));
    std::size_t got = 0;
    // A zero read before the queued length is reached means the stream ended early; a read larger
    // than asked also counts as a failed source.
    if (com::Failed(copy.source->Read(chunk.data(), want, &got)) || got == 0 || got > want) {
      return Failure::SourceFailed;
    }
    if (!WriteAt(chunk.data(), got, copy.offset + done)) return Failure::WriteFailed;
    done += got;
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, so WaitUntilReadable sees the front entry and its progress together.
      first_copied_ = done;
    }
    advanced_.notify_all();
  }
  return Failure::None;
}

bool FileFiller::WriteAt(const char* data, std::size_t length, std::uint64_t offset) const {
  while (length > 0) {
    // pwrite writes at an absolute offset, leaving the descriptor's position alone; EINTR retries,
    // a zero or failed write gives false.
    const ssize_t written = ::pwrite(fd_, data, length, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    offset += static_cast<std::uint64_t>(written);
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace upload
