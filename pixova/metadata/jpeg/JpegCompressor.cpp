#include "pixova/metadata/jpeg/JpegCompressor.h"

namespace Pixova {
namespace {

constexpr std::size_t kOutputBufferSize = 0x80000;

}  // namespace

JpegCompressor::JpegCompressor(Writer& writer, ErrorExit errorExit) {
  info_.err = jpeg_std_error(&errors_);
  errors_.error_exit = errorExit;
  jpeg_create_compress(&info_);
  try {
    auto* destination = static_cast<Destination*>((*info_.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&info_), JPOOL_PERMANENT, sizeof(Destination)));
    destination->buffer = static_cast<JOCTET*>((*info_.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&info_), JPOOL_PERMANENT, kOutputBufferSize));
    destination->writer = &writer;
    destination->manager.init_destination = &InitDestination;
    destination->manager.empty_output_buffer = &EmptyOutputBuffer;
    destination->manager.term_destination = &TermDestination;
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

boolean JpegCompressor::EmptyOutputBuffer(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  destination->writer->WriteBytes(destination->buffer, kOutputBufferSize);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kOutputBufferSize;
  return TRUE;
}

void JpegCompressor::TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<Destination*>(info->dest);
  const std::size_t used = kOutputBufferSize - destination->manager.free_in_buffer;
  destination->writer->WriteBytes(destination->buffer, used);
  destination->writer->Flush();
}

}  // namespace Pixova
