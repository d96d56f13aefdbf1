/*
 * Supplies Reader's window from a stream through an owned buffer, or points it at a caller's
 * memory block. StreamReader seeks to an absolute offset before each read, so the stream's own
 * position need not match the reader's, and a stream that ends early lowers total_.
 */
#include "pixova/metadata/stream/StreamReader.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

// A buffer of at least one byte lets each Fill make progress. A Stat size of 0 counts as unknown
// and is measured; reading starts at the stream's current position, and the window is filled only
// if data lies there.
StreamReader::StreamReader(com::IStream* stream, std::size_t bufferSize)
    : stream_(stream), buffer_(std::max<std::size_t>(bufferSize, 1)) {
  if (!stream) Raise(ArgumentNullPointerException(u"pStream"));
  com::StreamStat stat;
  if (com::Succeeded(stream->Stat(&stat, com::STATFLAG_NONAME)) && stat.size > 0) {
    total_ = stat.size;
  } else {
    MeasureStream();
  }
  std::uint64_t position = 0;
  if (!com::Succeeded(stream->Seek(0, com::SeekOrigin::Current, &position))) position = 0;
  window_start_ = position;
  if (position < total_) Fill(position);
}

// Counting starts at the current position, so the total is absolute; a stream that cannot report
// or restore its position raises.
void StreamReader::MeasureStream() {
  const auto noSeek = [] {
    Raise(ArgumentException(u"pStream", u"Stream doesn't supports seeking."));
  };
  std::uint64_t position = 0;
  if (!com::Succeeded(stream_->Seek(0, com::SeekOrigin::Current, &position))) noSeek();
  std::vector<std::uint8_t> block(32768);
  std::uint64_t count = position;
  for (;;) {
    std::size_t done = 0;
    const com::HRESULT result = stream_->Read(block.data(), block.size(), &done);
    if (!com::Succeeded(result) || done == 0) break;
    count += done;
  }
  if (!com::Succeeded(
          stream_->Seek(static_cast<std::int64_t>(position), com::SeekOrigin::Begin, nullptr))) {
    noSeek();
  }
  total_ = count;
}

void StreamReader::Fill(std::uint64_t offset) {
  // The request is capped by what remains: with total_ 10000, offset 8192 and a 4096-byte buffer,
  // 1808 bytes are read.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(total_ - offset, buffer_.size()));
  const std::size_t filled = ReadAt(offset, buffer_.data(), wanted);
  window_ = buffer_.data();
  window_start_ = offset;
  window_size_ = filled;
}

std::size_t StreamReader::ReadThrough(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  return ReadAt(offset, out, count);
}

std::size_t StreamReader::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
  if (!com::Succeeded(
          stream_->Seek(static_cast<std::int64_t>(offset), com::SeekOrigin::Begin, nullptr))) {
    Raise(StreamSeekException());
  }
  std::size_t filled = 0;
  while (filled < count) {
    std::size_t done = 0;
    const com::HRESULT result = stream_->Read(out + filled, count - filled, &done);
    if (!com::Succeeded(result)) Raise(StreamReadException());
    if (done == 0) break;
    filled += done;
  }
  // A stream that ends early is shorter than it said.
  if (filled < count) total_ = offset + filled;
  return filled;
}

MemoryReader::MemoryReader(const std::uint8_t* data, std::size_t size) {
  // A null pointer is allowed only for an empty block.
  if (!data && size > 0) Raise(ArgumentNullPointerException(u"pData"));
  window_ = data;
  window_size_ = size;
  total_ = size;
}

void MemoryReader::Fill(std::uint64_t) {
  // The whole block is always the window.
}

}  // namespace Pixova
