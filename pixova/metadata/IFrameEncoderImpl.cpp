/*
 * Implements the shared encoder base. Attach picks the output path: straight to the stream when it
 * can report its position, else into a memory stream that Detach copies to the target after
 * flushing. EncodeFrame checks the bitmap and opens a progress span of one step per row, then
 * calls the codec's EncodeFrameInternal, marking the encoder failed if that throws. Attach must
 * come before EncodeFrame, or GetWriter raises NotInitializedException.
 */
#include "pixova/metadata/IFrameEncoderImpl.h"

#include "pixova/Common/ColorProfile.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "platform/com/MemoryStream.h"

namespace Pixova {

IFrameEncoderImpl::IFrameEncoderImpl(IInternalEventsHostImpl& events) : events_(events) {}

IFrameEncoderImpl::~IFrameEncoderImpl() {
  CatchAll([this] { Detach(); });
}

void IFrameEncoderImpl::Attach(com::IStream* stream) {
  if (!stream) Raise(ArgumentNullPointerException(u"piStream"));
  // Detaching first hands any buffered data to the previous stream before its writer and buffer
  // are replaced.
  Detach();
  target_ = com::ComPtr<com::IStream>(stream);
  std::uint64_t position = 0;
  // Seeking by 0 from the current position only asks for the position; a stream that cannot answer
  // gets the memory buffer instead.
  if (com::Succeeded(stream->Seek(0, com::SeekOrigin::Current, &position))) {
    writer_ = std::make_unique<StreamWriter>(stream);
  } else {
    memory_ = com::MakeObject<com::MemoryStream>();
    writer_ = std::make_unique<StreamWriter>(memory_.Get());
  }
  frame_written_ = false;
  failed_ = false;
}

void IFrameEncoderImpl::Detach() {
  if (!writer_) return;
  // The members are moved into locals before Flush or the copy can raise, so the encoder ends up
  // detached either way and a second Detach returns at once.
  std::unique_ptr<Writer> writer = std::move(writer_);
  const com::ComPtr<com::IStream> target = std::move(target_);
  const com::ComPtr<com::IStream> memory = std::move(memory_);
  writer->Flush();
  if (memory) {
    const std::vector<std::uint8_t> data = static_cast<com::MemoryStream*>(memory.Get())->Data();
    std::size_t done = 0;
    // A short write (done less than data.size()) counts as a failure, just like a failing Write.
    if (!com::Succeeded(target->Write(data.data(), data.size(), &done)) || done != data.size()) {
      Raise(StreamWriteException());
    }
  }
}

Writer& IFrameEncoderImpl::GetWriter() const {
  if (!writer_) Raise(NotInitializedException(u"IFrameEncoderImpl"));
  return *writer_;
}

void IFrameEncoderImpl::EncodeFrame(const BitmapData& bitmap) {
  // Called only for its check: it raises when nothing is attached.
  GetWriter();
  if (bitmap.IsEmpty() || !bitmap.GetPixels()) {
    Raise(ArgumentException(u"objBitmapData", u"instance is empty"));
  }
  if (frame_written_) Raise(MultiFrameException());
  events_.BeginEvents(bitmap.GetHeight());
  try {
    EncodeFrameInternal(bitmap);
  } catch (...) {
    // MetaData::Detach reads this flag through HasFailed and then discards the partial output
    // instead of finishing it.
    failed_ = true;
    throw;
  }
}

const BitmapData& IFrameEncoderImpl::ConvertTo(const BitmapData& bitmap, PixelFormat format,
                                               std::unique_ptr<BitmapData>& converted) {
  if (bitmap.GetPixelFormat() == format) return bitmap;
  ColorSpaceManager manager;
  manager.SetColorManaged(false);
  converted = manager.TransformBitmapData(bitmap, format);
  return *converted;
}

std::vector<std::uint8_t> IFrameEncoderImpl::LoadColorProfile(const std::string& path) {
  if (path.empty()) Raise(ArgumentNullPointerException(u"strProfileFileName"));
  return GetProfileData(path);
}

}  // namespace Pixova
