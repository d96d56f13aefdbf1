#pragma once

#include <png.h>

#include <cstdint>
#include <exception>

#include "pixova/metadata/stream/Writer.h"

namespace Pixova {

// Owns libpng's write and info structures for one PNG written to a Writer. libpng reports
// errors by a long jump; Run() catches that jump in a frame that owns nothing and raises the
// failure as a library exception once back in C++.
class PngLibWriter final {
 public:
  explicit PngLibWriter(Writer& writer);
  ~PngLibWriter();
  PngLibWriter(const PngLibWriter&) = delete;
  PngLibWriter& operator=(const PngLibWriter&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

  // Runs libpng calls (`call` must hold no object with a destructor); a libpng error or a
  // failed write raises.
  template <class Call>
  void Run(Call call) {
    if (!Guarded(png_, call)) RaisePending();
  }

 private:
  template <class Call>
  static bool Guarded(png_structp png, Call& call) {
    if (setjmp(png_jmpbuf(png))) return false;
    call();
    return true;
  }

  static void WriteData(png_structp png, png_bytep data, png_size_t length);
  static void FlushData(png_structp png);
  static void ErrorCallback(png_structp png, png_const_charp message);
  static void WarningCallback(png_structp png, png_const_charp message);
  [[noreturn]] void RaisePending();

  Writer& writer_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::exception_ptr pending_;
};

}  // namespace Pixova
