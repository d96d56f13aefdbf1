#include "pixova/metadata/tiff/TiffLibWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// Classic TIFF offsets are 32 bits.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffLibWriter::TiffLibWriter() {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) Raise(MemoryException());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &ErrorProc, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &WarningProc, this);
  // "m": no memory mapping.
  tiff_ = TIFFClientOpenExt("stream", "wm", this, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                            &SizeProc, &MapProc, &UnmapProc, options.get());
  if (!tiff_) Raise(UnexpectedException(com::Utf8ToUtf16(last_error_)));
}

TiffLibWriter::~TiffLibWriter() {
  if (tiff_) TIFFCleanup(tiff_);
}

void TiffLibWriter::Check(int result) const {
  if (result == 0) Raise(UnexpectedException(com::Utf8ToUtf16(last_error_)));
}

std::vector<std::uint8_t> TiffLibWriter::Close() {
  TIFF* tiff = tiff_;
  tiff_ = nullptr;
  last_error_.clear();
  TIFFClose(tiff);
  // TIFFClose gives no result; a failed flush leaves its message.
  if (!last_error_.empty()) Raise(UnexpectedException(com::Utf8ToUtf16(last_error_)));
  return std::move(data_);
}

tmsize_t TiffLibWriter::ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* self = static_cast<TiffLibWriter*>(handle);
  if (size <= 0 || self->position_ >= self->data_.size()) return 0;
  const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size),
                                             self->data_.size() - self->position_);
  std::memcpy(buffer, self->data_.data() + self->position_, count);
  self->position_ += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TiffLibWriter::WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* self = static_cast<TiffLibWriter*>(handle);
  if (size < 0) return -1;
  const std::uint64_t end = self->position_ + static_cast<std::uint64_t>(size);
  if (end > kMaxFileSize) return -1;
  try {
    if (end > self->data_.size()) self->data_.resize(end);
  } catch (...) {
    return -1;
  }
  std::memcpy(self->data_.data() + self->position_, buffer, static_cast<std::size_t>(size));
  self->position_ = end;
  return size;
}

toff_t TiffLibWriter::SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* self = static_cast<TiffLibWriter*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = self->position_;
  if (whence == SEEK_END) base = self->data_.size();
  const std::uint64_t target = base + offset;
  if (target < base || target > kMaxFileSize) return static_cast<toff_t>(-1);
  self->position_ = target;
  return target;
}

int TiffLibWriter::CloseProc(thandle_t) {
  return 0;
}

toff_t TiffLibWriter::SizeProc(thandle_t handle) {
  return static_cast<TiffLibWriter*>(handle)->data_.size();
}

int TiffLibWriter::MapProc(thandle_t, void**, toff_t*) {
  return 0;
}

void TiffLibWriter::UnmapProc(thandle_t, void*, toff_t) {}

int TiffLibWriter::ErrorProc(TIFF*, void* user, const char* module, const char* format,
                             va_list args) {
  auto* self = static_cast<TiffLibWriter*>(user);
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  self->last_error_ = std::string(module ? module : "") + ": " + text;
  return 1;
}

int TiffLibWriter::WarningProc(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

}  // namespace Pixova
