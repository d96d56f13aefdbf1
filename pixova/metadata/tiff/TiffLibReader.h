#pragma once

#include <tiffio.h>

#include <string>

#include "pixova/metadata/stream/Reader.h"

namespace Pixova {

// Owns a libtiff handle that reads a TIFF held by a Reader through client procedures.
// libtiff's messages are kept (the last error) instead of printed.
class TiffLibReader final {
 public:
  // Opens the data; a header libtiff cannot read raises MediaCorruptedException.
  explicit TiffLibReader(Reader& reader);
  ~TiffLibReader();
  TiffLibReader(const TiffLibReader&) = delete;
  TiffLibReader& operator=(const TiffLibReader&) = delete;

  TIFF* Get() const { return tiff_; }
  const std::string& GetLastError() const { return last_error_; }

 private:
  static tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size);
  static tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size);
  static toff_t SeekProc(thandle_t handle, toff_t offset, int whence);
  static int CloseProc(thandle_t handle);
  static toff_t SizeProc(thandle_t handle);
  static int MapProc(thandle_t handle, void** base, toff_t* size);
  static void UnmapProc(thandle_t handle, void* base, toff_t size);
  static int ErrorProc(TIFF* tiff, void* user, const char* module, const char* format,
                       va_list args);
  static int WarningProc(TIFF* tiff, void* user, const char* module, const char* format,
                         va_list args);

  Reader& reader_;
  TIFF* tiff_ = nullptr;
  std::string last_error_;
};

}  // namespace Pixova
