#pragma once

#include <png.h>

#include <cstdint>
#include <exception>

#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// Owns libpng's read and info structures for one pass over a PNG held by a Reader. libpng
// reports errors by a long jump; each call below catches that jump in a frame that owns
// nothing and raises the failure as a library exception once back in C++.
class PngLibReader final {
 public:
  explicit PngLibReader(Reader& reader);
  ~PngLibReader();
  PngLibReader(const PngLibReader&) = delete;
  PngLibReader& operator=(const PngLibReader&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

  void ReadInfo();
  // Applies the transformations set so far and updates the info structure.
  void ReadUpdateInfo();
  void ReadRow(std::uint8_t* row);

 private:
  static void ReadData(png_structp png, png_bytep data, png_size_t length);
  static void ErrorCallback(png_structp png, png_const_charp message);
  static void WarningCallback(png_structp png, png_const_charp message);
  [[noreturn]] void RaisePending();

  Reader& reader_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::exception_ptr pending_;
};

}  // namespace Pixova
