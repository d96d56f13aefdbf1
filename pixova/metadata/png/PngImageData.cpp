/*
 * Reads a PNG's IDAT chunks straight from the Reader and inflates them with zlib. Refill walks
 * from chunk to chunk, checking each CRC once that chunk's data is used up. ReadPiece feeds the
 * input buffer and the running CRC, and Inflate and Finish drive inflate until their output is
 * full or the stream ends.
 */
#include "pixova/metadata/png/PngImageData.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// Compressed bytes handed to zlib at a time.
constexpr std::size_t kInputBytes = 64 * 1024;
// PNG chunk lengths are 31-bit numbers.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;
constexpr std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

[[noreturn]] void RaiseCorrupted() {
  Raise(MediaCorruptedException());
}

}  // namespace

PngImageData::PngImageData(Reader& reader) : reader_(reader), input_(kInputBytes) {
  // A window size of 0 takes the one the stream's header names, as PNG asks.
  const int result = inflateInit2(&stream_, 0);
  if (result == Z_MEM_ERROR) Raise(MemoryException());
  if (result != Z_OK) RaiseCorrupted();
}

PngImageData::~PngImageData() {
  inflateEnd(&stream_);
}

void PngImageData::CheckCrc() {
  if (reader_.ReadUInt32Be() != crc_) RaiseCorrupted();
  in_chunk_ = false;
}

std::uint32_t PngImageData::ReadPiece() {
  // A chunk of 100000 bytes is read as pieces of 65536 and 34464 bytes.
  const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(chunk_left_, input_.size()));
  reader_.ReadBytes(input_.data(), piece);
  crc_ = static_cast<std::uint32_t>(crc32(crc_, input_.data(), piece));
  chunk_left_ -= piece;
  return piece;
}

bool PngImageData::Refill() {
  // Loops because a chunk may hold no data: a zero-length IDAT has its CRC checked at once and the
  // next header is read.
  while (chunk_left_ == 0) {
    if (in_chunk_) CheckCrc();
    const std::uint32_t length = reader_.ReadUInt32Be();
    std::uint8_t type[4];
    reader_.ReadBytes(type, sizeof type);
    // Both callers raise on false, since the picture or its stream is not complete.
    if (std::memcmp(type, kIdat, sizeof type) != 0) return false;
    if (length > kMaxChunkLength) RaiseCorrupted();
    crc_ = static_cast<std::uint32_t>(crc32(0, type, sizeof type));
    chunk_left_ = length;
    in_chunk_ = true;
  }
  stream_.avail_in = ReadPiece();
  stream_.next_in = input_.data();
  return true;
}

void PngImageData::Step() {
  const int result = inflate(&stream_, Z_NO_FLUSH);
  if (result == Z_STREAM_END) {
    ended_ = true;
  } else if (result == Z_MEM_ERROR) {
    Raise(MemoryException());
  } else if (result != Z_OK) {
    RaiseCorrupted();
  }
}

void PngImageData::Inflate(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    if (ended_) RaiseCorrupted();
    if (stream_.avail_in == 0 && !Refill()) RaiseCorrupted();
    // avail_out is a uInt, so a larger request is filled over several inflate calls.
    const auto room = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    stream_.next_out = out;
    stream_.avail_out = room;
    Step();
    // A call that only used up its input makes nothing; the loop then refills and tries again.
    const std::size_t made = room - stream_.avail_out;
    out += made;
    size -= made;
  }
}

void PngImageData::Finish() {
  std::uint8_t rest[4096];
  while (!ended_) {
    if (stream_.avail_in == 0 && !Refill()) RaiseCorrupted();
    stream_.next_out = rest;
    stream_.avail_out = sizeof rest;
    Step();
  }
  if (!in_chunk_) return;
  while (chunk_left_ > 0) ReadPiece();
  CheckCrc();
}

}  // namespace Pixova
