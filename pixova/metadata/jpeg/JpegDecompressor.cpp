/*
 * Feeds a libjpeg decompression object from a Reader. The constructor creates the object under the
 * JpegErrors manager. It then installs a source manager whose record and 0x80000-byte buffer live
 * in libjpeg's permanent pool, so jpeg_destroy_decompress frees them along with the object.
 * libjpeg pulls data through FillInputBuffer, which refills the buffer from the Reader, and
 * through SkipInputData, which refills as often as a skip needs.
 */
#include "pixova/metadata/jpeg/JpegDecompressor.h"

#include <jerror.h>

namespace Pixova {
namespace {

constexpr std::size_t kInputBufferSize = 0x80000;
// Handed to libjpeg once the Reader is exhausted, so a truncated file ends at an end-of-image
// marker instead of asking for more bytes.
const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

}  // namespace

JpegDecompressor::JpegDecompressor(Reader& reader, JpegErrors::FailureMaker failure, bool strict) {
  // Must precede jpeg_create_decompress, which already reports its failures through info_.err.
  errors_.Install(reinterpret_cast<j_common_ptr>(&info_), failure, strict);
  JpegCall(info_, [this] { jpeg_create_decompress(&info_); });
  try {
    Source* source = JpegCall(info_, [this] {
      const auto common = reinterpret_cast<j_common_ptr>(&info_);
      auto* made =
          static_cast<Source*>((*info_.mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(Source)));
      made->buffer = static_cast<JOCTET*>(
          (*info_.mem->alloc_small)(common, JPOOL_PERMANENT, kInputBufferSize));
      return made;
    });
    source->reader = &reader;
    source->manager.init_source = &InitSource;
    source->manager.fill_input_buffer = &FillInputBuffer;
    source->manager.skip_input_data = &SkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &TermSource;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info_.src = &source->manager;
  } catch (...) {
    // A constructor that throws never runs the destructor, so the object created above is
    // destroyed here.
    jpeg_destroy_decompress(&info_);
    throw;
  }
}

JpegDecompressor::~JpegDecompressor() {
  jpeg_destroy_decompress(&info_);
}

void JpegDecompressor::InitSource(j_decompress_ptr) {}

boolean JpegDecompressor::FillInputBuffer(j_decompress_ptr info) {
  // Valid because manager is Source's first member and info->src points at it.
  auto* source = reinterpret_cast<Source*>(info->src);
  std::size_t got = 0;
  std::exception_ptr failure;
  try {
    got = source->reader->ReadAvailable(source->buffer, kInputBufferSize);
  } catch (...) {
    failure = std::current_exception();
  }
  // Left only after the handler has finished.
  if (failure) LeaveJpegLib(reinterpret_cast<j_common_ptr>(info), std::move(failure));
  // With strict on, this warning can leave libjpeg through the error manager; otherwise decoding
  // continues and reads the fake marker.
  if (got == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = kFakeEndOfImage;
    source->manager.bytes_in_buffer = sizeof kFakeEndOfImage;
    return TRUE;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

void JpegDecompressor::SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  // Example: skipping 10 bytes with 4 buffered drops those 4, refills, then advances 6 into the
  // new data.
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillInputBuffer(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void JpegDecompressor::TermSource(j_decompress_ptr) {}

}  // namespace Pixova
