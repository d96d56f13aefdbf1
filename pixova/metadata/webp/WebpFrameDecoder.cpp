#include "pixova/metadata/webp/WebpFrameDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/SrgbConversion.h"

namespace Pixova {
namespace {

// The RIFF header: "RIFF", the size of what follows, "WEBP".
constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kRiffSizeOffset = 4;
// Bytes handed to the incremental decoder at a time: rows are delivered, progress reported
// and an abort noticed between them.
constexpr std::size_t kIncrementalStep = 64 * 1024;
// Some writers start the EXIF chunk with the marker of a JPEG APP1 segment.
constexpr char kExifMarker[] = {'E', 'x', 'i', 'f', 0, 0};

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using DemuxPtr = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

struct IncrementalDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

struct AnimationDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The decoder's settings with the output buffer libwebp may allocate, freed on the way out.
struct DecoderConfig {
  DecoderConfig() {
    if (!WebPInitDecoderConfig(&config)) Raise(UnexpectedException(u"libwebp version mismatch"));
  }
  ~DecoderConfig() { WebPFreeDecBuffer(&config.output); }
  DecoderConfig(const DecoderConfig&) = delete;
  DecoderConfig& operator=(const DecoderConfig&) = delete;
  WebPDecoderConfig config;
};

DemuxPtr OpenDemux(const std::vector<std::uint8_t>& data) {
  const WebPData webp{data.data(), data.size()};
  // Partial: a cut file still gives the chunks before the cut.
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  DemuxPtr demux(WebPDemuxPartial(&webp, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR) return nullptr;
  return demux;
}

// The first chunk `fourcc` of the file, or nothing.
std::vector<std::uint8_t> ReadChunk(WebPDemuxer* demux, const char* fourcc) {
  std::vector<std::uint8_t> out;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) return out;
  out.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return out;
}

}  // namespace

const std::vector<std::uint8_t>* WebpFrameDecoder::GetRawExifData() const {
  return exif_.empty() ? nullptr : &exif_;
}

const std::vector<std::uint8_t>* WebpFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

void WebpFrameDecoder::ReadHeader() {
  Reader& reader = GetReader();
  reader.Seek(0);
  std::uint8_t header[kRiffHeaderSize];
  reader.ReadBytes(header, sizeof header);
  // The file ends where its RIFF size says, or earlier when it was cut.
  const std::uint64_t declared = std::uint64_t{header[kRiffSizeOffset]} |
                                 std::uint64_t{header[kRiffSizeOffset + 1]} << 8 |
                                 std::uint64_t{header[kRiffSizeOffset + 2]} << 16 |
                                 std::uint64_t{header[kRiffSizeOffset + 3]} << 24;
  const std::uint64_t length = std::min(reader.GetSize(), declared + 8);
  if (length <= kRiffHeaderSize) Raise(MediaCorruptedException());
  data_.resize(static_cast<std::size_t>(length));
  reader.Seek(0);
  reader.ReadBytes(data_.data(), data_.size());

  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data_.data(), data_.size(), &features) != VP8_STATUS_OK ||
      features.width <= 0 || features.height <= 0) {
    Raise(MediaCorruptedException());
  }
  width_ = static_cast<std::uint32_t>(features.width);
  height_ = static_cast<std::uint32_t>(features.height);
  CheckFrameSize(width_, height_);
  animated_ = features.has_animation != 0;
  alpha_ = features.has_alpha != 0;
  // Frames of an animation are composed on a canvas that may stay transparent.
  pixel_format_ = alpha_ || animated_ ? Format32bppArgb : Format24bppRgb;
  frame_count_ = 1;

  const DemuxPtr demux = OpenDemux(data_);
  if (animated_) {
    if (!demux) Raise(MediaCorruptedException());
    frame_count_ = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    if (frame_count_ == 0) Raise(MediaCorruptedException());
  }
  exif_.clear();
  profile_.clear();
  if (demux) {
    exif_ = ReadChunk(demux.get(), "EXIF");
    profile_ = ReadChunk(demux.get(), "ICCP");
  }
  if (exif_.size() >= sizeof kExifMarker &&
      std::memcmp(exif_.data(), kExifMarker, sizeof kExifMarker) == 0) {
    exif_.erase(exif_.begin(), exif_.begin() + sizeof kExifMarker);
  }
}

void WebpFrameDecoder::DecodeFrameInternal() {
  if (animated_) {
    DecodeAnimationFrame();
  } else {
    DecodeStill();
  }
}

void WebpFrameDecoder::DecodeStill() {
  DecoderConfig holder;
  WebPDecoderConfig& config = holder.config;
  config.output.colorspace = alpha_ ? MODE_BGRA : MODE_BGR;
  // Lossy pictures are filtered on a second thread.
  config.options.use_threads = 1;
  if (IsThumbnailMode() && IsScaledThumbnailDecode()) {
    // libwebp scales while it decodes, averaging like a box filter; the thumbnailer gets
    // the room its own filter needs and finishes the job.
    std::uint32_t width = GetThumbnailBoxWidth();
    std::uint32_t height = GetThumbnailBoxHeight();
    CalculateThumbnailDimensions(width_, height_, width, height);
    const std::uint64_t margin = GetScaledDecodeMargin();
    if (width * margin < width_ && height * margin < height_) {
      config.options.use_scaling = 1;
      config.options.scaled_width = static_cast<int>(width * margin);
      config.options.scaled_height = static_cast<int>(height * margin);
      SetDecodedSize(static_cast<std::uint32_t>(config.options.scaled_width),
                     static_cast<std::uint32_t>(config.options.scaled_height));
    }
  }
  BitmapData& bitmap = CreateBitmapData();
  const bool direct = !IsThumbnailMode() && bitmap.GetWidth() == width_ &&
                      bitmap.GetHeight() == height_ && bitmap.GetPixelFormat() == pixel_format_;
  if (!IsThumbnailMode()) {
    bitmap.SetHorizontalResolution(horizontal_resolution_);
    bitmap.SetVerticalResolution(vertical_resolution_);
  }
  const std::unique_ptr<SrgbConversion> toSrgb = SrgbConversion::FromIccProfile(profile_, alpha_);
  if (direct) {
    // A full decode writes straight into the bitmap: no second copy of the picture.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bitmap.GetScanlineRef(0);
    config.output.u.RGBA.stride = static_cast<int>(bitmap.GetStride());
    config.output.u.RGBA.size = std::size_t{bitmap.GetStride()} * height_;
  }
  const std::unique_ptr<WebPIDecoder, IncrementalDeleter> decoder(WebPIDecode(nullptr, 0, &config));
  if (!decoder) Raise(MemoryException());

  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  std::size_t fed = 0;
  int delivered = 0;
  while (status == VP8_STATUS_SUSPENDED && fed < data_.size()) {
    fed = std::min(data_.size(), fed + kIncrementalStep);
    status = WebPIUpdate(decoder.get(), data_.data(), fed);
    int rows = 0, width = 0, height = 0, stride = 0;
    std::uint8_t* pixels = WebPIDecGetRGB(decoder.get(), &rows, &width, &height, &stride);
    if (!pixels) {
      Events().UpdateEvents(0);
      continue;
    }
    // Rows above `rows` are final: brought to sRGB where they stand, then handed on.
    for (; delivered < rows; ++delivered) {
      std::uint8_t* row = pixels + std::size_t(stride) * delivered;
      if (toSrgb) toSrgb->ConvertRow(row, static_cast<std::uint32_t>(width));
      if (!direct) SetScanline(static_cast<std::uint32_t>(delivered), row);
      Events().UpdateEvents(1);
    }
  }
  if (status != VP8_STATUS_OK) Raise(MediaCorruptedException());
}

void WebpFrameDecoder::DecodeAnimationFrame() {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) {
    Raise(UnexpectedException(u"libwebp version mismatch"));
  }
  options.color_mode = MODE_BGRA;
  options.use_threads = 1;
  const WebPData webp{data_.data(), data_.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimationDeleter> animation(
      WebPAnimDecoderNew(&webp, &options));
  if (!animation) Raise(MediaCorruptedException());
  // Each frame is drawn over the ones before it, so those are decoded first.
  std::uint8_t* canvas = nullptr;
  for (std::uint32_t frame = 0; frame <= frame_index_; ++frame) {
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(animation.get(), &canvas, &timestamp) || !canvas) {
      Raise(MediaCorruptedException());
    }
    Events().UpdateEvents(0);
  }
  CreateBitmapData();
  const std::unique_ptr<SrgbConversion> toSrgb = SrgbConversion::FromIccProfile(profile_, true);
  const std::size_t stride = std::size_t{width_} * 4;
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::uint8_t* row = canvas + stride * y;
    if (toSrgb) toSrgb->ConvertRow(row, width_);
    SetScanline(y, row);
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
