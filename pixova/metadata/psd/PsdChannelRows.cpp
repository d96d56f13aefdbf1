/*
 * Reads one channel's rows in order from a Reader: either straight copies of a fixed row size, or
 * rows unpacked from PackBits runs. Each object keeps its own file offset and row counter and
 * seeks before every row, so several channels can share one reader and be read in turn, row by
 * row. Rewind puts both back at the first row.
 */
#include "pixova/metadata/psd/PsdChannelRows.h"

#include <cstring>
#include <utility>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {

PsdChannelRows::PsdChannelRows(std::uint64_t start, std::vector<std::uint16_t> packedSizes,
                               std::uint32_t rowBytes, bool packed)
    : start_(start),
      packed_sizes_(std::move(packedSizes)),
      row_bytes_(rowBytes),
      packed_(packed),
      next_offset_(start) {}

PsdChannelRows PsdChannelRows::Raw(std::uint64_t start, std::uint32_t rowBytes) {
  return PsdChannelRows(start, {}, rowBytes, false);
}

PsdChannelRows PsdChannelRows::Packed(std::uint64_t start, std::vector<std::uint16_t> packedSizes,
                                      std::uint32_t rowBytes) {
  return PsdChannelRows(start, std::move(packedSizes), rowBytes, true);
}

void PsdChannelRows::Rewind() {
  next_offset_ = start_;
  next_row_ = 0;
}

// Seeking first matters because another channel may have moved the reader since this one's last
// row. A packed row advances the offset by its size from the count table, not by the bytes
// actually consumed.
void PsdChannelRows::ReadRow(Reader& reader, std::uint8_t* out) {
  reader.Seek(static_cast<std::int64_t>(next_offset_));
  if (!packed_) {
    reader.ReadBytes(out, row_bytes_);
    next_offset_ += row_bytes_;
    return;
  }
  if (next_row_ >= packed_sizes_.size()) Raise(MediaCorruptedException());
  const std::uint16_t size = packed_sizes_[next_row_++];
  UnpackBits(reader, size, out);
  next_offset_ += size;
}

// Decoding stops as soon as row_bytes_ bytes are filled. Running out of packed bytes first, or a
// run that passes the row's end, raises.
void PsdChannelRows::UnpackBits(Reader& reader, std::uint32_t packedSize, std::uint8_t* out) const {
  std::uint32_t done = 0;
  std::uint32_t left = packedSize;
  while (done < row_bytes_) {
    if (left == 0) Raise(MediaCorruptedException());
    const auto header = static_cast<std::int8_t>(reader.ReadByte());
    --left;
    if (header == -128) continue;
    if (header >= 0) {
      const std::uint32_t n = static_cast<std::uint32_t>(header) + 1;
      if (n > left || done + n > row_bytes_) Raise(MediaCorruptedException());
      reader.ReadBytes(out + done, n);
      done += n;
      left -= n;
    } else {
      // A header h from -127 to -1 repeats the next byte 1 - h times, so -3 gives 4 copies. A
      // header from 0 to 127 copies h + 1 literal bytes.
      const std::uint32_t n = 1u - static_cast<std::uint32_t>(static_cast<std::int32_t>(header));
      if (left == 0 || done + n > row_bytes_) Raise(MediaCorruptedException());
      std::memset(out + done, reader.ReadByte(), n);
      done += n;
      --left;
    }
  }
}

}  // namespace Pixova
