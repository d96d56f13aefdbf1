#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Pixova {

// Owns a libtiff handle that writes a TIFF into memory through client procedures: libtiff
// reads back what it wrote when it links and rewrites directories. libtiff's messages are
// kept (the last error) instead of printed.
class TiffLibWriter final {
 public:
  TiffLibWriter();
  ~TiffLibWriter();
  TiffLibWriter(const TiffLibWriter&) = delete;
  TiffLibWriter& operator=(const TiffLibWriter&) = delete;

  TIFF* Get() const { return tiff_; }
  // Raises UnexpectedException with libtiff's last message when `result` is 0.
  void Check(int result) const;
  // Finishes the file and hands over its bytes.
  std::vector<std::uint8_t> Close();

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

  TIFF* tiff_ = nullptr;
  std::vector<std::uint8_t> data_;
  std::uint64_t position_ = 0;
  std::string last_error_;
};

}  // namespace Pixova
