#include "pixova/metadata/png/PngLibWriter.h"

#include <csetjmp>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
PngLibWriter::PngLibWriter(Writer& writer) : writer_(writer) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &ErrorCallback, &WarningCallback);
  if (!png_) Raise(MemoryException());
  info_ = png_create_info_struct(png_);
  if (!info_) {
    png_destroy_write_struct(&png_, nullptr);
    Raise(MemoryException());
  }
  png_set_write_fn(png_, this, &WriteData, &FlushData);
  // Profiles libpng finds fault with (the widespread early sRGB profiles among them) are
  // still the picture's own: keep them, and let doubts about them be warnings.
  png_set_option(png_, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  png_set_benign_errors(png_, 1);
}

PngLibWriter::~PngLibWriter() {
  png_destroy_write_struct(&png_, &info_);
}

void PngLibWriter::RaisePending() {
  std::exception_ptr pending = std::move(pending_);
  pending_ = nullptr;
  if (pending) std::rethrow_exception(pending);
  Raise(UnexpectedException(u"PNG encoding failed"));
}

void PngLibWriter::WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* self = static_cast<PngLibWriter*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    self->writer_.WriteBytes(data, length);
  } catch (...) {
    self->pending_ = std::current_exception();
    failed = true;
  }
  // The jump leaves this frame only after the handler above has finished.
  if (failed) png_error(png, "write failed");
}

void PngLibWriter::FlushData(png_structp) {}

void PngLibWriter::ErrorCallback(png_structp png, png_const_charp message) {
  auto* self = static_cast<PngLibWriter*>(png_get_error_ptr(png));
  if (!self->pending_) {
    bool failed = false;
    try {
      self->pending_ = Recorded(UnexpectedException(com::Utf8ToUtf16(message ? message : "")));
    } catch (...) {
      failed = true;
    }
    if (failed) self->pending_ = std::make_exception_ptr(MemoryException());
  }
  png_longjmp(png, 1);
}

void PngLibWriter::WarningCallback(png_structp, png_const_charp) {}

}  // namespace Pixova
