#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/Stream.h"

namespace upload {

// Copies streams into ranges of a file that were set aside for them, on a thread of its own
// and in the order they were queued. Whoever reads the file follows the copy chunk by chunk
// instead of waiting for all of it: the request body can go out while its large files are
// still being copied in.
class FileFiller {
 public:
  // Streams are copied through a buffer of this size, whatever their length.
  static constexpr std::size_t kChunk = 1 << 20;

  enum class Failure {
    None,
    SourceFailed,  // the stream failed or ended before the length it was queued with
    WriteFailed,   // the file could not be written
  };

  // `fd` stays the caller's, who must Stop the filler before closing it.
  explicit FileFiller(int fd);
  ~FileFiller() { Stop(); }
  FileFiller(const FileFiller&) = delete;
  FileFiller& operator=(const FileFiller&) = delete;

  // Copies `length` bytes of `source`, from its current position, to `offset` of the file.
  // The stream is the filler's from now on: nobody else may use it until it is released.
  // A queued file stream keeps its descriptor open, so while as many copies wait as a
  // quarter of the process's descriptor limit allows (16 to 1024), this waits for the oldest
  // to end. After a failure the stream is dropped: the body can no longer be sent whole.
  void Queue(com::ComPtr<com::IStream> source, std::uint64_t offset, std::uint64_t length);

  // Waits until the byte at `position` is no longer waiting for a copy, or a copy failed.
  // Returns where the bytes that can be read from `position` on end: UINT64_MAX when no
  // copy is left, else the end of what the first unfinished copy has written (at or before
  // `position` only after a failure).
  std::uint64_t WaitUntilReadable(std::uint64_t position);

  Failure GetFailure() const;

  // Ends the thread: the copy under way stops after its current chunk, the rest are dropped.
  void Stop();

 private:
  struct PendingCopy {
    com::ComPtr<com::IStream> source;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };

  void Run();
  // Copies the first queued stream; None when all of it is in the file, or when stopped.
  Failure CopyFirst(const PendingCopy& copy, std::vector<char>& chunk);
  bool WriteAt(const char* data, std::size_t length, std::uint64_t offset) const;

  const int fd_;
  const std::size_t max_queued_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;    // a copy was queued, or the filler is stopping
  std::condition_variable advanced_;  // the first copy went on, ended or failed
  std::deque<PendingCopy> copies_;
  std::uint64_t first_copied_ = 0;  // how much of copies_.front() is in the file
  Failure failure_ = Failure::None;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace upload
