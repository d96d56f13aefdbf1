/*
 * Runs PngImageData either on the caller's thread or on one worker, through a ring of slots that
 * each hold a block of filtered rows. Under mutex_, the worker counts the blocks it has filled and
 * the caller counts the blocks it has given back. The worker waits on freed_cv_ for a free slot
 * and the caller waits on filled_cv_ for a filled one. NextRow unfilters rows one by one against
 * the previous row, so rows come strictly in order.
 */
#include "pixova/metadata/png/PngRowReader.h"

#include <algorithm>
#include <system_error>

#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/WorkerFailure.h"
#include "pixova/metadata/png/PngUnfilter.h"

namespace Pixova {
namespace {

// Filtered bytes a block of rows holds at least (one row when rows are larger), and the
// blocks in the ring: the worker fills one while the caller works through another.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kSlots = 3;

}  // namespace

PngRowReader::PngRowReader(Reader& reader, std::uint32_t rows, std::size_t rowBytes,
                           std::uint32_t bytesPerPixel, bool highBytes)
    : data_(reader),
      rows_(rows),
      row_bytes_(rowBytes),
      bytes_per_pixel_(bytesPerPixel),
      high_bytes_(highBytes),
      row_(highBytes ? rowBytes / 2 : rowBytes, 0),
      prior_(row_.size(), 0) {
  // Example: a 1000-row RGB picture 1000 pixels wide has 3001-byte filtered rows, which gives 87
  // rows per block and 12 blocks. Its 3001000 filtered bytes pass the worker threshold.
  const std::size_t filteredRow = rowBytes + 1;
  rows_per_block_ = static_cast<std::uint32_t>(
      std::clamp<std::size_t>(kBlockBytes / filteredRow, 1, std::max(rows, 1u)));
  blocks_ = (rows + rows_per_block_ - 1) / rows_per_block_;
  const bool threaded =
      filteredRow * rows >= kWorkerMinimumBytes && std::thread::hardware_concurrency() > 1;
  // Without a worker one slot is enough, because the caller refills it only after using every row
  // in it.
  slots_.resize(threaded ? kSlots : 1);
  for (Slot& slot : slots_) slot.bytes.resize(filteredRow * rows_per_block_);
  if (!threaded) return;
  try {
    worker_ = std::thread(&PngRowReader::Work, this);
  } catch (const std::system_error&) {
    // No thread to be had: the caller inflates.
  }
}

PngRowReader::~PngRowReader() {
  Stop();
}

void PngRowReader::Stop() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock so the worker's wait predicate cannot miss it; a worker
    // inside Inflate finishes its block first.
    stopping_ = true;
  }
  freed_cv_.notify_one();
  worker_.join();
}

void PngRowReader::FillSlot(Slot& slot, std::uint32_t block) {
  // The last block holds what remains: in the example above, 1000 - 11 * 87 = 43 rows.
  slot.rows = std::min(rows_per_block_, rows_ - block * rows_per_block_);
  data_.Inflate(slot.bytes.data(), slot.rows * (row_bytes_ + 1));
}

void PngRowReader::Work() {
  try {
    bool stopped = false;
    for (std::uint32_t block = 0; block < blocks_ && !stopped; ++block) {
      {
        std::unique_lock lock(mutex_);
        // The worker stays at most slots_.size() blocks ahead of those given back. With three
        // slots, block 3 waits for block 0's slot, which is freed when the caller takes block 1.
        freed_cv_.wait(lock, [&] { return stopping_ || block - freed_ < slots_.size(); });
        stopped = stopping_;
      }
      if (stopped) break;
      FillSlot(slots_[block % slots_.size()], block);
      {
        std::lock_guard lock(mutex_);
        ++filled_;
      }
      filled_cv_.notify_one();
    }
    if (!stopped) data_.Finish();
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  // The failure goes to the caller, who raises it; this thread keeps no record of it.
  ExceptionManager::ClearException(CurrentThreadId());
  {
    std::lock_guard lock(mutex_);
    worker_done_ = true;
  }
  filled_cv_.notify_one();
}

void PngRowReader::TakeBlock() {
  Slot& slot = slots_[taken_ % slots_.size()];
  if (!worker_.joinable()) {
    FillSlot(slot, taken_);
  } else {
    std::unique_lock lock(mutex_);
    // Taking a new block gives the previous block's slot back to the worker.
    if (current_) {
      ++freed_;
      freed_cv_.notify_one();
    }
    current_ = nullptr;
    filled_cv_.wait(lock, [&] { return filled_ > taken_ || worker_done_; });
    // The worker ended without filling this block: its failure is raised, or damage if it recorded
    // none.
    if (filled_ <= taken_) {
      if (failure_) RaiseWorkerFailure(failure_);
      Raise(MediaCorruptedException());
    }
  }
  current_ = &slot;
  next_row_in_block_ = 0;
  ++taken_;
}

const std::uint8_t* PngRowReader::NextRow() {
  if (!current_ || next_row_in_block_ == current_->rows) TakeBlock();
  const std::uint8_t* filtered = current_->bytes.data() + next_row_in_block_ * (row_bytes_ + 1);
  ++next_row_in_block_;
  // The row just returned becomes the prior row for the Up, Average and Paeth filters; both rows
  // start zeroed, as PNG defines for the first row.
  std::swap(row_, prior_);
  const bool known = high_bytes_
                         ? UnfilterPngRowHighBytes(filtered[0], filtered + 1, prior_.data(),
                                                   row_.data(), row_.size(), bytes_per_pixel_ / 2)
                         : UnfilterPngRow(filtered[0], filtered + 1, prior_.data(), row_.data(),
                                          row_bytes_, bytes_per_pixel_);
  if (!known) Raise(MediaCorruptedException());
  return row_.data();
}

void PngRowReader::Finish() {
  if (!worker_.joinable()) {
    data_.Finish();
    return;
  }
  // Joining waits for the worker's data_.Finish as well.
  worker_.join();
  if (failure_) RaiseWorkerFailure(failure_);
}

}  // namespace Pixova
