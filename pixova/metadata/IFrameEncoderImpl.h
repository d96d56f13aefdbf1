#pragma once

// The base of every frame encoder. A codec that writes derives `XxxFrameEncoder` from it:
// EncodeFrameInternal() writes the bitmap through GetWriter() (calling
// Events().UpdateEvents(1) per row) and GetAppropriatePixelFormat() names the format a
// caller should convert a bitmap to first. Its MetaData returns it from CreateEncoder().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/InternalEventsHost.h"
#include "pixova/metadata/stream/Writer.h"
#include "platform/com/Stream.h"

namespace Pixova {

class IFrameEncoderImpl {
 public:
  explicit IFrameEncoderImpl(IInternalEventsHostImpl& events);
  virtual ~IFrameEncoderImpl();
  IFrameEncoderImpl(const IFrameEncoderImpl&) = delete;
  IFrameEncoderImpl& operator=(const IFrameEncoderImpl&) = delete;

  // Writes to `stream`: directly when it can tell its position, else through memory that is
  // copied to it by Detach().
  void Attach(com::IStream* stream);
  // Hands everything written to the stream; raises when that fails.
  void Detach();
  bool IsAttached() const { return writer_ != nullptr; }
  // Whether encoding a frame failed after it began, leaving partial output behind.
  bool HasFailed() const { return failed_; }

  // Checks the bitmap, starts a progress span of one step per row and encodes it.
  void EncodeFrame(const BitmapData& bitmap);

  // The pixel format a bitmap in `format` should be converted to before encoding.
  virtual PixelFormat GetAppropriatePixelFormat(PixelFormat format) const = 0;

  // The content of a colour profile file.
  static std::vector<std::uint8_t> LoadColorProfile(const std::string& path);

 protected:
  virtual void EncodeFrameInternal(const BitmapData& bitmap) = 0;

  Writer& GetWriter() const;
  IInternalEventsHostImpl& Events() const { return events_; }

  // `bitmap` itself when it already has `format`, else a copy converted to it (kept in
  // `converted`) through the colour conversion, without colour management.
  static const BitmapData& ConvertTo(const BitmapData& bitmap, PixelFormat format,
                                     std::unique_ptr<BitmapData>& converted);

  // Set by single-frame encoders when their frame is written; a second frame is refused.
  bool frame_written_ = false;

 private:
  bool failed_ = false;
  IInternalEventsHostImpl& events_;
  com::ComPtr<com::IStream> target_;
  com::ComPtr<com::IStream> memory_;
  std::unique_ptr<Writer> writer_;
};

}  // namespace Pixova
