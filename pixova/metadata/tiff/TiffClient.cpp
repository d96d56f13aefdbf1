/*
 * Connects libtiff's client-procedure interface to a C++ object. Open passes the object itself to
 * libtiff as the handle, and the static procedures turn that handle back into the object to call
 * its virtual Read, Write, Seek and Size. Error messages are formatted into last_error_, warnings
 * are dropped, and mapping, unmapping and closing do nothing.
 */
#include "pixova/metadata/tiff/TiffClient.h"

#include <cstdio>
#include <memory>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The handle is the `this` that Open gave libtiff, so the cast recovers that same object.
TiffClient& Client(thandle_t handle) {
  return *static_cast<TiffClient*>(handle);
}

}  // namespace

TIFF* TiffClient::Open(const char* mode, tmsize_t maxSingleAllocation) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) Raise(MemoryException());
  // Zero or a negative value leaves libtiff's own allocation limit in place.
  if (maxSingleAllocation > 0) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxSingleAllocation);
  }
  // Both handlers receive `this` as their user pointer, which is how ErrorProc reaches
  // last_error_.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &ErrorProc, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &WarningProc, this);
  // "m": no memory mapping.
  const std::string modes = std::string(mode) + "m";
  // tiff_ is stored as well as returned, and it stays null when libtiff refuses the stream.
  tiff_ = TIFFClientOpenExt("stream", modes.c_str(), this, &ReadProc, &WriteProc, &SeekProc,
                            &CloseProc, &SizeProc, &MapProc, &UnmapProc, options.get());
  return tiff_;
}

tmsize_t TiffClient::ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  return Client(handle).Read(buffer, size);
}

tmsize_t TiffClient::WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  return Client(handle).Write(buffer, size);
}

toff_t TiffClient::SeekProc(thandle_t handle, toff_t offset, int whence) {
  return Client(handle).Seek(offset, whence);
}

toff_t TiffClient::SizeProc(thandle_t handle) {
  return Client(handle).Size();
}

// The data belongs to the derived class, which outlives the handle.
int TiffClient::CloseProc(thandle_t) {
  return 0;
}

// Returning 0 offers libtiff no mapping.
int TiffClient::MapProc(thandle_t, void**, toff_t*) {
  return 0;
}

void TiffClient::UnmapProc(thandle_t, void*, toff_t) {}

int TiffClient::ErrorProc(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char text[512];
  // vsnprintf cuts messages longer than 511 characters and always terminates the text.
  std::vsnprintf(text, sizeof text, format, args);
  static_cast<TiffClient*>(user)->last_error_ = std::string(module ? module : "") + ": " + text;
  // A non-zero answer stops libtiff from passing the message on to its global handlers.
  return 1;
}

int TiffClient::WarningProc(TIFF*, void*, const char*, const char*, va_list) {
  // Warnings are discarded, not kept.
  return 1;
}

}  // namespace Pixova
