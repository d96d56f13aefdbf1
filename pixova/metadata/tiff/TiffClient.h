#pragma once

#include <tiffio.h>

#include <cstdarg>
#include <string>

namespace Pixova {

// The base of a libtiff handle that works through client procedures: libtiff reads, writes,
// seeks and asks the size through the virtual operations of the derived class, never maps
// memory, and its messages are kept (the last error, "module: text") instead of printed.
// The derived class opens the handle in its constructor and closes it in its destructor.
class TiffClient {
 public:
  TiffClient(const TiffClient&) = delete;
  TiffClient& operator=(const TiffClient&) = delete;

  TIFF* Get() const { return tiff_; }
  const std::string& GetLastError() const { return last_error_; }

 protected:
  TiffClient() = default;
  ~TiffClient() = default;

  // Opens the handle in `mode` ("r" or "w"), libtiff allowed at most `maxSingleAllocation`
  // bytes in one allocation (0: no limit). Null when libtiff refuses; the last error says why.
  TIFF* Open(const char* mode, tmsize_t maxSingleAllocation);
  void ClearLastError() { last_error_.clear(); }

  // -1 on failure, as libtiff expects.
  virtual tmsize_t Read(void* buffer, tmsize_t size) = 0;
  virtual tmsize_t Write(const void* buffer, tmsize_t size) = 0;
  // The new position, or (toff_t)-1.
  virtual toff_t Seek(toff_t offset, int whence) = 0;
  virtual toff_t Size() = 0;

  TIFF* tiff_ = nullptr;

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

  std::string last_error_;
};

}  // namespace Pixova
