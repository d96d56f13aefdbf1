#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "pixova/metadata/png/PngImageData.h"
#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// Hands out the rows of a non-interlaced PNG top-down, unfiltered, from its image data (the
// reader stands at the first IDAT chunk). Inflating is most of the work of a PNG, so for
// pictures large enough to repay a thread, a worker reads and inflates blocks of rows
// ahead into a small ring while the caller unfilters and uses the ones before them; the
// worker owns the reader until Finish() or the destructor.
class PngRowReader final {
 public:
  // Pictures of fewer filtered bytes than this are inflated by the caller.
  static constexpr std::size_t kWorkerMinimumBytes = 1u << 20;

  // `rowBytes` is the size of an unfiltered row; `bytesPerPixel` as UnfilterPngRow takes it.
  // With `highBytes` (16-bit samples only), the rows handed out hold the high byte of each
  // sample alone.
  PngRowReader(Reader& reader, std::uint32_t rows, std::size_t rowBytes,
               std::uint32_t bytesPerPixel, bool highBytes = false);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // The next row, valid until the next call. Damage raises MediaCorruptedException.
  const std::uint8_t* NextRow();
  // After the last row: the end of the image data, read and checked (PngImageData::Finish).
  void Finish();

 private:
  struct Slot {
    std::vector<std::uint8_t> bytes;
    std::uint32_t rows = 0;
  };

  // The worker: fills slot after slot, then finishes the data, until done or stopped.
  void Work();
  // Inflates the rows of block `block` into `slot`.
  void FillSlot(Slot& slot, std::uint32_t block);
  // Waits for the next filled block and makes it the current one (the caller's side).
  void TakeBlock();
  void Stop();

  PngImageData data_;
  std::uint32_t rows_;
  std::size_t row_bytes_;
  std::uint32_t bytes_per_pixel_;
  bool high_bytes_;
  std::uint32_t rows_per_block_;
  std::uint32_t blocks_;

  std::vector<Slot> slots_;
  // The caller's place: its block, the next row in it, and the two unfiltered rows.
  std::uint32_t taken_ = 0;
  const Slot* current_ = nullptr;
  std::uint32_t next_row_in_block_ = 0;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> prior_;

  // Shared with the worker under the lock: blocks filled, blocks given back, a failure.
  std::mutex mutex_;
  std::condition_variable filled_cv_;
  std::condition_variable freed_cv_;
  std::uint32_t filled_ = 0;
  std::uint32_t freed_ = 0;
  bool worker_done_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread worker_;
};

}  // namespace Pixova
