#include "pixova/metadata/avif/AvifFrameDecoder.h"

#include <avif/avif.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/SrgbConversion.h"
#include "pixova/metadata/heif/ExifItem.h"

namespace Pixova {
namespace {

// Rows converted from YUV at a time; even, so that every band starts on a chroma row.
constexpr std::uint32_t kBandRows = 64;

// Raises the library exception that stands for a libavif failure.
void Check(avifResult result) {
  switch (result) {
    case AVIF_RESULT_OK:
      return;
    case AVIF_RESULT_OUT_OF_MEMORY:
      Raise(MemoryException());
    case AVIF_RESULT_NOT_IMPLEMENTED:
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
      Raise(MediaUnsupportedException());
    default:
      Raise(MediaCorruptedException());
  }
}

// Where each pixel of the upright picture is stored: the container's crop, then its turn
// (counter-clockwise quarter turns), then its mirror, undone for one output pixel at a time.
struct Placement {
  avifCropRect crop{};
  std::uint32_t quarterTurns = 0;
  enum class Mirror { kNone, kTopBottom, kLeftRight } mirror = Mirror::kNone;

  bool Turns() const { return quarterTurns != 0 || mirror != Mirror::kNone; }
  std::uint32_t UprightWidth() const { return quarterTurns % 2 ? crop.height : crop.width; }
  std::uint32_t UprightHeight() const { return quarterTurns % 2 ? crop.width : crop.height; }

  // The stored column and row, inside the crop, of upright pixel (x, y).
  void Stored(std::uint32_t x, std::uint32_t y, std::uint32_t& column, std::uint32_t& row) const {
    if (mirror == Mirror::kTopBottom) y = UprightHeight() - 1 - y;
    if (mirror == Mirror::kLeftRight) x = UprightWidth() - 1 - x;
    const std::uint32_t w = crop.width;
    const std::uint32_t h = crop.height;
    switch (quarterTurns) {
      case 1:
        column = w - 1 - y, row = x;
        break;
      case 2:
        column = w - 1 - x, row = h - 1 - y;
        break;
      case 3:
        column = y, row = h - 1 - x;
        break;
      default:
        column = x, row = y;
        break;
    }
  }
};

Placement ReadPlacement(const avifImage& image) {
  Placement placement;
  placement.crop = {0, 0, image.width, image.height};
  if (image.transformFlags & AVIF_TRANSFORM_CLAP) {
    avifCropRect crop{};
    avifDiagnostics diagnostics{};
    // A clean aperture that does not fit the picture is damage.
    if (!avifCropRectConvertCleanApertureBox(&crop, &image.clap, image.width, image.height,
                                             image.yuvFormat, &diagnostics)) {
      Raise(MediaCorruptedException());
    }
    placement.crop = crop;
  }
  if (image.transformFlags & AVIF_TRANSFORM_IROT) placement.quarterTurns = image.irot.angle % 4;
  if (image.transformFlags & AVIF_TRANSFORM_IMIR) {
    placement.mirror =
        image.imir.mode == 0 ? Placement::Mirror::kTopBottom : Placement::Mirror::kLeftRight;
  }
  return placement;
}

// Part of a picture converted to 8-bit blue, green, red (and alpha), with the pixels around it
// that chroma upsampling reads: a view cut at the part's edge would repeat the edge instead.
class ConvertedRegion {
 public:
  ConvertedRegion(const avifImage& image, const avifCropRect& region, bool alpha)
      : channels_(alpha ? 4 : 3) {
    left_ = std::min(region.x, kConversionContext);
    above_ = std::min(region.y, kConversionContext);
    const std::uint32_t right = std::min(image.width - region.x - region.width, kConversionContext);
    const std::uint32_t below =
        std::min(image.height - region.y - region.height, kConversionContext);
    const avifCropRect converted{region.x - left_, region.y - above_, left_ + region.width + right,
                                 above_ + region.height + below};
    avifImage view{};
    Check(avifImageSetViewRect(&view, &image, &converted));
    avifRGBImage rgb{};
    avifRGBImageSetDefaults(&rgb, &view);
    rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
    rgb.depth = 8;
    // Premultiplied alpha stays premultiplied: the frame's format says which it is.
    rgb.alphaPremultiplied = image.alphaPremultiplied;
    row_bytes_ = converted.width * channels_;
    pixels_.resize(std::size_t{row_bytes_} * converted.height);
    rgb.pixels = pixels_.data();
    rgb.rowBytes = row_bytes_;
    Check(avifImageYUVToRGB(&view, &rgb));
  }

  // Pixel (x, y) of the region.
  std::uint8_t* At(std::uint32_t x, std::uint32_t y) {
    return pixels_.data() + std::size_t{row_bytes_} * (above_ + y) +
           std::size_t{channels_} * (left_ + x);
  }

 private:
  // Even, so that the converted view still starts on a chroma sample.
  static constexpr std::uint32_t kConversionContext = 2;

  std::uint32_t channels_;
  std::uint32_t left_ = 0;
  std::uint32_t above_ = 0;
  std::uint32_t row_bytes_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace

void AvifFrameDecoder::DecoderDeleter::operator()(avifDecoder* decoder) const {
  avifDecoderDestroy(decoder);
}

AvifFrameDecoder::AvifFrameDecoder(IInternalEventsHostImpl& events) : IFrameDecoderImpl(events) {}

AvifFrameDecoder::~AvifFrameDecoder() = default;

const std::vector<std::uint8_t>* AvifFrameDecoder::GetRawExifData() const {
  return exif_.empty() ? nullptr : &exif_;
}

const std::vector<std::uint8_t>* AvifFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

void AvifFrameDecoder::ReadHeader() {
  decoder_.reset();
  Reader& reader = GetReader();
  reader.Seek(0);
  data_.resize(static_cast<std::size_t>(reader.GetSize()));
  reader.ReadBytes(data_.data(), data_.size());

  decoder_.reset(avifDecoderCreate());
  if (!decoder_) Raise(MemoryException());
  decoder_->maxThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Files that other readers take are taken too (writers leave out boxes the rules ask for).
  decoder_->strictFlags = AVIF_STRICT_DISABLED;
  Check(avifDecoderSetIOMemory(decoder_.get(), data_.data(), data_.size()));
  // The primary picture, as a still picture's reader shows it; a sequence without one gives
  // its first picture.
  decoder_->requestedSource = AVIF_DECODER_SOURCE_PRIMARY_ITEM;
  avifResult parsed = avifDecoderParse(decoder_.get());
  if (parsed == AVIF_RESULT_NO_AV1_ITEMS_FOUND) {
    decoder_->requestedSource = AVIF_DECODER_SOURCE_TRACKS;
    parsed = avifDecoderParse(decoder_.get());
  }
  Check(parsed);
  const avifImage* header = decoder_->image;
  if (header->width == 0 || header->height == 0) Raise(MediaCorruptedException());
  CheckFrameSize(header->width, header->height);
  // dav1d refuses coded pictures above the pixel limit before it allocates them (the size the
  // header says, checked above, may differ from theirs); libavif takes the limit when it
  // parses, and would refuse a header above it as damage rather than as too large.
  const auto codecLimit = static_cast<std::uint32_t>(
      std::min<unsigned long long>(GetMaxFramePixels(), AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  if (codecLimit != decoder_->imageSizeLimit) {
    decoder_->imageSizeLimit = codecLimit;
    Check(avifDecoderParse(decoder_.get()));
  }

  const avifImage& image = *decoder_->image;
  const Placement placement = ReadPlacement(image);
  width_ = placement.UprightWidth();
  height_ = placement.UprightHeight();
  CheckFrameSize(width_, height_);
  alpha_ = decoder_->alphaPresent != AVIF_FALSE;
  pixel_format_ = !alpha_                    ? Format24bppRgb
                  : image.alphaPremultiplied ? Format32bppPArgb
                                             : Format32bppArgb;
  frame_count_ = 1;
  ReadExif(image);
  profile_.assign(image.icc.data, image.icc.data + image.icc.size);
}

void AvifFrameDecoder::ReadExif(const avifImage& image) {
  exif_.clear();
  if (image.exif.data) exif_ = ExifBlockOfItem({image.exif.data, image.exif.size});
}

template <class RowSink>
void AvifFrameDecoder::DecodeRows(RowSink&& row) {
  // Back to the first picture, also when this decoder decoded it before.
  Check(avifDecoderNthImage(decoder_.get(), 0));
  const avifImage& image = *decoder_->image;
  const Placement placement = ReadPlacement(image);
  if (placement.UprightWidth() != width_ || placement.UprightHeight() != height_ ||
      !image.yuvPlanes[AVIF_CHAN_Y] || (alpha_ && !image.alphaPlane)) {
    Raise(MediaCorruptedException());
  }
  std::unique_ptr<SrgbConversion> toSrgb;
  if (!profile_.empty()) {
    toSrgb = SrgbConversion::FromIccProfile(profile_, alpha_);
  } else {
    toSrgb =
        SrgbConversion::FromCodePoints(image.colorPrimaries, image.transferCharacteristics, alpha_);
  }
  const std::uint32_t channels = alpha_ ? 4 : 3;
  const avifCropRect& crop = placement.crop;

  if (!placement.Turns()) {
    // Upright as stored: a band of rows at a time, so that the RGB picture is never whole.
    for (std::uint32_t top = 0; top < crop.height; top += kBandRows) {
      const std::uint32_t rows = std::min(kBandRows, crop.height - top);
      ConvertedRegion band(image, {crop.x, crop.y + top, crop.width, rows}, alpha_);
      for (std::uint32_t at = 0; at < rows; ++at) {
        std::uint8_t* converted = band.At(0, at);
        if (toSrgb) toSrgb->ConvertRow(converted, crop.width);
        row(top + at, converted);
      }
    }
    return;
  }

  // Turned or mirrored: the upright rows cross the stored ones, so the picture is converted
  // whole and read in upright order.
  ConvertedRegion stored(image, crop, alpha_);
  std::vector<std::uint8_t> upright(std::size_t{width_} * channels);
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t x = 0; x < width_; ++x) {
      std::uint32_t column = 0;
      std::uint32_t storedRow = 0;
      placement.Stored(x, y, column, storedRow);
      std::memcpy(upright.data() + std::size_t{x} * channels, stored.At(column, storedRow),
                  channels);
    }
    if (toSrgb) toSrgb->ConvertRow(upright.data(), width_);
    row(y, upright.data());
  }
}

void AvifFrameDecoder::DecodeFrameInternal() {
  if (!decoder_) Raise(NotInitializedException(u"avifDecoder"));
  CreateBitmapData();
  DecodeRows([this](std::uint32_t y, const std::uint8_t* row) {
    SetScanline(y, row);
    Events().UpdateEvents(1);
  });
}

}  // namespace Pixova
