#include "pixova/metadata/png/PngLibReader.h"

#include <csetjmp>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/png/PngFrameDecoder.h"

namespace Pixova {
namespace {

// libpng's own ceiling on one chunk held in memory (iCCP, zTXt, ...): enough for any real
// profile, small enough that a hostile length cannot claim much.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

// Runs one libpng call with its error jump target in this frame, which owns no object
// that a long jump could skip. Returns false when libpng reported an error.
template <class Call>
bool Guarded(png_structp png, Call call) {
  if (setjmp(png_jmpbuf(png))) return false;
  call();
  return true;
}

}  // namespace

PngLibReader::PngLibReader(Reader& reader) : reader_(reader) {
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &ErrorCallback, &WarningCallback);
  if (!png_) Raise(MemoryException());
  info_ = png_create_info_struct(png_);
  if (!info_) {
    png_destroy_read_struct(&png_, nullptr, nullptr);
    Raise(MemoryException());
  }
  png_set_read_fn(png_, this, &ReadData);
  png_set_chunk_malloc_max(png_, kMaxChunkBytes);
  // CRC errors in ancillary chunks are only warnings by default; a damaged critical chunk
  // still fails.
  png_set_crc_action(png_, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
}

PngLibReader::~PngLibReader() {
  png_destroy_read_struct(&png_, &info_, nullptr);
}

void PngLibReader::ReadInfo() {
  if (!Guarded(png_, [this] { png_read_info(png_, info_); })) RaisePending();
}

void PngLibReader::ReadUpdateInfo() {
  if (!Guarded(png_, [this] { png_read_update_info(png_, info_); })) RaisePending();
}

void PngLibReader::ReadRow(std::uint8_t* row) {
  if (!Guarded(png_, [this, row] { png_read_row(png_, row, nullptr); })) RaisePending();
}

void PngLibReader::RaisePending() {
  std::exception_ptr pending = std::move(pending_);
  pending_ = nullptr;
  if (pending) std::rethrow_exception(pending);
  Raise(MediaCorruptedException());
}

void PngLibReader::ReadData(png_structp png, png_bytep data, png_size_t length) {
  auto* self = static_cast<PngLibReader*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    if (self->reader_.ReadAvailable(data, length) != length) {
      self->pending_ = PngFrameDecoder::PngLibReadData();
      failed = true;
    }
  } catch (...) {
    self->pending_ = std::current_exception();
    failed = true;
  }
  // The jump leaves this frame only after the handler above has finished.
  if (failed) png_error(png, "read failed");
}

void PngLibReader::ErrorCallback(png_structp png, png_const_charp) {
  auto* self = static_cast<PngLibReader*>(png_get_error_ptr(png));
  if (!self->pending_) self->pending_ = PngFrameDecoder::PngLibDecoderError();
  png_longjmp(png, 1);
}

void PngLibReader::WarningCallback(png_structp, png_const_charp) {}

}  // namespace Pixova
