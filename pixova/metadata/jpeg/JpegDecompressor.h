#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include "pixova/metadata/jpeg/JpegErrors.h"
#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// A libjpeg decompression object reading from a Reader through a 512 KiB buffer. Its calls
// go through JpegCall; a libjpeg error becomes `failure`'s exception, and in `strict` mode
// so does a warning. A file that ends early gets a fake end-of-image marker.
class JpegDecompressor final {
 public:
  JpegDecompressor(Reader& reader, JpegErrors::FailureMaker failure, bool strict);
  ~JpegDecompressor();
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  jpeg_decompress_struct& Get() { return info_; }
  jpeg_decompress_struct* operator->() { return &info_; }

 private:
  struct Source {
    jpeg_source_mgr manager;
    Reader* reader;
    JOCTET* buffer;
  };

  static void InitSource(j_decompress_ptr info);
  static boolean FillInputBuffer(j_decompress_ptr info);
  static void SkipInputData(j_decompress_ptr info, long count);
  static void TermSource(j_decompress_ptr info);

  jpeg_decompress_struct info_{};
  JpegErrors errors_;
};

}  // namespace Pixova
