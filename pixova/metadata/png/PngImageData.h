#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// The compressed picture of a PNG: its run of IDAT chunks, read from the reader's position
// (the first chunk's length field), each checked against its CRC, and inflated as one zlib
// stream whose Adler-32 is checked too. Damage raises MediaCorruptedException: a CRC or a
// sum that does not match, data that zlib refuses, a stream or a run of chunks that ends
// before the picture does.
class PngImageData final {
 public:
  explicit PngImageData(Reader& reader);
  ~PngImageData();
  PngImageData(const PngImageData&) = delete;
  PngImageData& operator=(const PngImageData&) = delete;

  // Fills `out` with the next `size` bytes of the picture.
  void Inflate(std::uint8_t* out, std::size_t size);
  // After the whole picture: reads on to the end of the stream, which must come before the
  // IDAT chunks end, and checks the stream's sum and the CRC of the chunk it ends in.
  // Decoded bytes past the picture are ignored; the chunks after that one are not read.
  void Finish();

 private:
  // Reads the next piece of the current chunk's data into the input, through the CRC.
  std::uint32_t ReadPiece();
  // Gives zlib the next piece of the current chunk, moving to the next IDAT chunk at the
  // end of this one; false when the chunk that follows is not IDAT.
  bool Refill();
  // One call of inflate on the input and output set up; notes the stream's end and raises
  // what zlib refuses.
  void Step();
  // Reads the CRC at the end of the current chunk's data and compares it.
  void CheckCrc();

  Reader& reader_;
  z_stream stream_{};
  std::vector<std::uint8_t> input_;
  // Data bytes of the current chunk not read yet; the CRC of those read so far.
  std::uint32_t chunk_left_ = 0;
  std::uint32_t crc_ = 0;
  bool in_chunk_ = false;
  bool ended_ = false;
};

}  // namespace Pixova
