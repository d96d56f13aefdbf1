#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include "pixova/metadata/jpeg/JpegErrors.h"
#include "pixova/metadata/stream/Writer.h"

namespace Pixova {

// A libjpeg compression object writing to a Writer in 512 KiB blocks. Its calls go
// through JpegCall; a libjpeg error becomes `failure`'s exception.
class JpegCompressor final {
 public:
  JpegCompressor(Writer& writer, JpegErrors::FailureMaker failure);
  ~JpegCompressor();
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;

  jpeg_compress_struct& Get() { return info_; }
  jpeg_compress_struct* operator->() { return &info_; }

 private:
  struct Destination {
    jpeg_destination_mgr manager;
    Writer* writer;
    JOCTET* buffer;
  };

  static void InitDestination(j_compress_ptr info);
  static boolean EmptyOutputBuffer(j_compress_ptr info);
  // Hands `size` bytes to the writer; what it throws leaves libjpeg by its error exit.
  static void Deliver(j_compress_ptr info, std::size_t size, bool flush);
  static void TermDestination(j_compress_ptr info);

  jpeg_compress_struct info_{};
  JpegErrors errors_;
};

}  // namespace Pixova
