#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include "pixova/metadata/stream/Writer.h"

namespace Pixova {

// A libjpeg compression object writing to a Writer in 512 KiB blocks, with an error
// handler that throws.
class JpegCompressor final {
 public:
  using ErrorExit = void (*)(j_common_ptr);

  JpegCompressor(Writer& writer, ErrorExit errorExit);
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
  static void TermDestination(j_compress_ptr info);

  jpeg_compress_struct info_{};
  jpeg_error_mgr errors_{};
};

}  // namespace Pixova
