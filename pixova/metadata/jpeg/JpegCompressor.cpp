/*
 * Builds a libjpeg compression object whose destination manager fills a buffer from libjpeg's
 * permanent pool. Each full buffer, then the final partial one, goes to a Writer. Exceptions from
 * the Writer are caught inside the callbacks and passed to LeaveJpegLib.
 */
#include "pixova/metadata/jpeg/JpegCompressor.h"

namespace Pixova {
namespace {

constexpr std::size_t kOutputBufferSize = 0x80000;

}  // namespace

JpegCompressor::JpegCompressor(Writer& writer, JpegErrors::FailureMaker failure) {
  // libjpeg needs the error manager in place before jpeg_create_compress.
  errors_.Install(reinterpret_cast<j_common_ptr>(&info_), failure);
  JpegCall(info_, [this] { jpeg_create_compress(&info_); });
  // A throwing constructor runs no destructor, so the created object is destroyed here before
  // rethrowing.
  try {
    Destination* destination = JpegCall(info_, [this] {
      const auto common = reinterpret_cast<j_common_ptr>(&info_);
      auto* made = static_cast<Destination*>(
          (*info_.mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(Destination)));
      made->buffer = static_cast<JOCTET*>(
          (*info_.mem->alloc_small)(common, JPOOL_PERMANENT, kOutputBufferSize));
      return made;
    });
    destination->writer = &writer;
    destination->manager.init_destination = &InitDestination;
    destination->manager.empty_output_buffer = &EmptyOutputBuffer;
    destination->manager.term_destination = &TermDestination;
    // manager is Destination's first member, so the callbacks cast info->dest back to Destination.
    info_.dest = &destination->manager;
  } catch (...) {
    jpeg_destroy_compress(&info_);
    throw;
  }
}

JpegCompressor::~JpegCompressor() {
  jpeg_destroy_compress(&info_);
}

void JpegCompressor::InitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kOutputBufferSize;
}

void JpegCompressor::Deliver(j_compress_ptr info, std::size_t size, bool flush) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  std::exception_ptr failure;
  try {
    // Exceptions from WriteBytes or Flush are captured rather than let through the libjpeg
    // callback.
    destination->writer->WriteBytes(destination->buffer, size);
    if (flush) destination->writer->Flush();
  } catch (...) {
    failure = std::current_exception();
  }
  // Left only after the handler has finished.
  if (failure) LeaveJpegLib(reinterpret_cast<j_common_ptr>(info), std::move(failure));
}

boolean JpegCompressor::EmptyOutputBuffer(j_compress_ptr info) {
  // libjpeg calls this only when the buffer is full, so the whole buffer is written; TRUE means no
  // suspension.
  Deliver(info, kOutputBufferSize, false);
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kOutputBufferSize;
  return TRUE;
}

void JpegCompressor::TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  // Writes only the filled part and then flushes; with 1000 bytes free, 523288 bytes are written.
  Deliver(info, kOutputBufferSize - destination->manager.free_in_buffer, true);
}

}  // namespace Pixova
