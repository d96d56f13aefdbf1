/*
 * Encodes one bitmap as a WebP file with libwebp. The frame is converted to 24- or 32-bit BGR(A)
 * and encoded into a memory writer. The result is written as it comes out or, when EXIF data or a
 * colour profile is to be stored, first wrapped with those chunks by the mux library. The host's
 * events are polled through libwebp's progress hook, and a stop raised there is held in the
 * picture holder until WebPEncode returns, then thrown again.
 */
#include "pixova/metadata/webp/WebpFrameEncoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <exception>
#include <memory>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// The longest side libwebp can store.
constexpr std::uint32_t kMaxSide = WEBP_MAX_DIMENSION;

// Owns libwebp's picture and memory writer for one encode and frees both on every exit path,
// including a raise; the picture's user_data points here so the progress hook can reach the events
// and the pending exception.
struct PictureHolder {
  PictureHolder() {
    if (!WebPPictureInit(&picture)) Raise(UnexpectedException(u"libwebp version mismatch"));
    WebPMemoryWriterInit(&output);
  }
  ~PictureHolder() {
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&output);
  }
  PictureHolder(const PictureHolder&) = delete;
  PictureHolder& operator=(const PictureHolder&) = delete;

  WebPPicture picture;
  WebPMemoryWriter output;
  // A failure of the progress report, raised once libwebp has returned.
  std::exception_ptr pending;
  IInternalEventsHostImpl* events = nullptr;
};

struct MuxDeleter {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// libwebp asks whether to go on; a stop or time-out is raised after it has cleaned up.
int ReportProgress(int, const WebPPicture* picture) {
  auto* holder = static_cast<PictureHolder*>(picture->user_data);
  try {
    // UpdateEvents(0) advances no progress; it only gives the host a point at which to raise a
    // stop or time-out.
    holder->events->UpdateEvents(0);
    return 1;
  } catch (...) {
    // The exception must not unwind through libwebp's C frames, so it is stored and the 0 makes
    // libwebp abort the encode.
    holder->pending = std::current_exception();
    return 0;
  }
}

}  // namespace

PixelFormat WebpFrameEncoder::GetAppropriatePixelFormat(PixelFormat format) const {
  // Palettes may hold transparent colours.
  const bool alpha = (format & (PixelFormatAlpha | PixelFormatPAlpha | PixelFormatIndexed)) != 0;
  return alpha ? Format32bppArgb : Format24bppRgb;
}

void WebpFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  frame_written_ = true;
  // Passed to ConvertTo and kept alive for the whole method, since source may refer to what it
  // holds.
  std::unique_ptr<BitmapData> converted;
  const BitmapData& source =
      ConvertTo(bitmap, GetAppropriatePixelFormat(bitmap.GetPixelFormat()), converted);
  const std::uint32_t width = source.GetWidth();
  const std::uint32_t height = source.GetHeight();
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    Raise(ArgumentOutOfRangeException(u"bitmap"));
  }

  WebPConfig config;
  if (!WebPConfigInit(&config)) Raise(UnexpectedException(u"libwebp version mismatch"));
  config.lossless = lossless_ ? 1 : 0;
  // For lossless pictures the quality is the effort spent on making them small.
  config.quality = lossless_ ? static_cast<float>(kDefaultQuality) : static_cast<float>(quality_);
  config.thread_level = 1;
  // Transparent pixels keep their colour, as the bitmap has it.
  config.exact = 1;
  // WebPValidateConfig rejects a quality outside 0-100, which SetQuality itself does not check.
  if (!WebPValidateConfig(&config)) Raise(ArgumentOutOfRangeException(u"quality"));

  PictureHolder holder;
  WebPPicture& picture = holder.picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.use_argb = 1;
  // Output goes to holder.output rather than to the writer, because the bytes may still have to
  // pass through the mux.
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &holder.output;
  picture.progress_hook = ReportProgress;
  picture.user_data = &holder;
  holder.events = &Events();
  const int stride = static_cast<int>(source.GetStride());
  const std::uint8_t* rows = source.GetScanlineRef(0);
  const bool alpha = source.GetPixelFormat() == Format32bppArgb;
  // Format32bppArgb rows go in as BGRA with their alpha, Format24bppRgb rows as BGR; the stride
  // lets rows carry padding.
  if (!(alpha ? WebPPictureImportBGRA(&picture, rows, stride)
              : WebPPictureImportBGR(&picture, rows, stride))) {
    Raise(MemoryException());
  }
  if (!WebPEncode(&config, &picture)) {
    // A stop from the progress hook comes first, so the caller sees it and not a libwebp failure.
    if (holder.pending) std::rethrow_exception(holder.pending);
    if (picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ||
        picture.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) {
      Raise(MemoryException());
    }
    Raise(UnexpectedException(u"libwebp could not encode the picture"));
  }

  std::vector<std::uint8_t> profile;
  // An empty profile name leaves profile empty, so no ICCP chunk is written.
  if (!bitmap.GetProfileName().empty()) profile = LoadColorProfile(bitmap.GetProfileName());
  if (exif_.empty() && profile.empty()) {
    // With no chunks to add, the simple WebP bitstream is written unchanged.
    GetWriter().WriteBytes(holder.output.mem, holder.output.size);
  } else {
    // The chunks go into the extended format's container.
    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
    if (!mux) Raise(MemoryException());
    // The mux borrows holder.output, exif_ and profile without copying (the 0 arguments); all of
    // them outlive mux, which is declared after them.
    const WebPData image{holder.output.mem, holder.output.size};
    const WebPData exif{exif_.data(), exif_.size()};
    const WebPData icc{profile.data(), profile.size()};
    if (WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK ||
        (!exif_.empty() && WebPMuxSetChunk(mux.get(), "EXIF", &exif, 0) != WEBP_MUX_OK) ||
        (!profile.empty() && WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK)) {
      Raise(MemoryException());
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) Raise(MemoryException());
    // WebPMuxAssemble allocates assembled.bytes; owned frees it with WebPFree even when WriteBytes
    // raises.
    const std::unique_ptr<const std::uint8_t, void (*)(const std::uint8_t*)> owned(
        assembled.bytes,
        [](const std::uint8_t* bytes) { WebPFree(const_cast<std::uint8_t*>(bytes)); });
    GetWriter().WriteBytes(assembled.bytes, assembled.size);
  }
  // Progress advances only once the file is written, by the whole picture's rows.
  Events().UpdateEvents(height);
}

}  // namespace Pixova
