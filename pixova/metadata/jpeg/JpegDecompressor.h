#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// A libjpeg decompression object reading from a Reader through a 512 KiB buffer, with
// error handlers that throw. A file that ends early gets a fake end-of-image marker.
class JpegDecompressor final {
 public:
  using ErrorExit = void (*)(j_common_ptr);
  using OutputMessage = void (*)(j_common_ptr);

  // `strict` is what `outputMessage` reads through IsStrict().
  JpegDecompressor(Reader& reader, ErrorExit errorExit, OutputMessage outputMessage, bool strict);
  ~JpegDecompressor();
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  jpeg_decompress_struct& Get() { return info_; }
  jpeg_decompress_struct* operator->() { return &info_; }

  static bool IsStrict(j_common_ptr info);

 private:
  struct Source {
    jpeg_source_mgr manager;
    Reader* reader;
    JOCTET* buffer;
  };
  struct Errors {
    jpeg_error_mgr manager;
    bool strict;
  };

  static void InitSource(j_decompress_ptr info);
  static boolean FillInputBuffer(j_decompress_ptr info);
  static void SkipInputData(j_decompress_ptr info, long count);
  static void TermSource(j_decompress_ptr info);

  jpeg_decompress_struct info_{};
  Errors errors_{};
};

}  // namespace Pixova
