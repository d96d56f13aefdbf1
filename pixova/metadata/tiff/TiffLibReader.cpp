#include "pixova/metadata/tiff/TiffLibReader.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// The most libtiff may take in one allocation (a strip, a tile, a directory's arrays).
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{512} << 20;

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffLibReader::TiffLibReader(Reader& reader) : reader_(reader) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) Raise(MemoryException());
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &ErrorProc, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &WarningProc, this);
  reader_.Seek(0);
  // "m": no memory mapping.
  tiff_ = TIFFClientOpenExt("stream", "rm", this, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                            &SizeProc, &MapProc, &UnmapProc, options.get());
  if (!tiff_) Raise(MediaCorruptedException());
}

TiffLibReader::~TiffLibReader() {
  if (tiff_) TIFFClose(tiff_);
}

tmsize_t TiffLibReader::ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* self = static_cast<TiffLibReader*>(handle);
  if (size <= 0) return 0;
  try {
    return static_cast<tmsize_t>(
        self->reader_.ReadAvailable(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    return -1;
  }
}

tmsize_t TiffLibReader::WriteProc(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t TiffLibReader::SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* self = static_cast<TiffLibReader*>(handle);
  Reader& reader = self->reader_;
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = reader.GetPosition();
  if (whence == SEEK_END) base = reader.GetSize();
  const std::uint64_t target = base + offset;
  // Offsets past the end are answered, not followed: reads there come back empty.
  if (target < base || target > reader.GetSize()) {
    if (target < base) return static_cast<toff_t>(-1);
    try {
      reader.Seek(static_cast<std::int64_t>(reader.GetSize()));
    } catch (...) {
      return static_cast<toff_t>(-1);
    }
    return target;
  }
  try {
    reader.Seek(static_cast<std::int64_t>(target));
  } catch (...) {
    return static_cast<toff_t>(-1);
  }
  return target;
}

int TiffLibReader::CloseProc(thandle_t) {
  return 0;
}

toff_t TiffLibReader::SizeProc(thandle_t handle) {
  return static_cast<TiffLibReader*>(handle)->reader_.GetSize();
}

int TiffLibReader::MapProc(thandle_t, void**, toff_t*) {
  return 0;
}

void TiffLibReader::UnmapProc(thandle_t, void*, toff_t) {}

int TiffLibReader::ErrorProc(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* self = static_cast<TiffLibReader*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  self->last_error_ = text;
  return 1;
}

int TiffLibReader::WarningProc(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

}  // namespace Pixova
