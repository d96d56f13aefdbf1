#include "pixova/metadata/heif/HeifFrameDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/SrgbConversion.h"
#include "pixova/metadata/heif/ExifItem.h"

namespace Pixova {
namespace {

// The longest side of a picture libheif decodes by default; a larger limit would let a damaged
// file of a few hundred bytes make it allocate gigabytes.
constexpr unsigned long long kLongestHeifSide = 32768;
// libheif limits sides only, not areas. A side may be this many times that of a square picture
// at the pixel limit, so that a panorama of 4:1 at the limit still fits.
constexpr unsigned long long kSideOfSquareFactor = 2;

// The longest side libheif is to allocate for any picture, grid canvas or tile.
unsigned long long LongestSide(unsigned long long pixelLimit) {
  const auto squareSide = static_cast<unsigned long long>(std::sqrt(double(pixelLimit)));
  return std::max(1ull, std::min(kLongestHeifSide, kSideOfSquareFactor * squareSide));
}

struct ImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct NclxDeleter {
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// libheif's plugins (the decoders) are registered once per process.
void InitializeLibheif() {
  static const bool initialized = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)initialized;
}

// Raises the library exception that stands for a libheif failure.
void Check(const heif_error& error) {
  switch (error.code) {
    case heif_error_Ok:
      return;
    case heif_error_Memory_allocation_error:
      Raise(MemoryException());
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
      Raise(MediaUnsupportedException());
    default:
      Raise(MediaCorruptedException());
  }
}

// A sample of `bits` bits brought to 8 bits, rounded to the nearest.
std::uint8_t ToEightBits(std::uint32_t value, std::uint32_t max) {
  return static_cast<std::uint8_t>((std::min(value, max) * 255 + max / 2) / max);
}

}  // namespace

void HeifFrameDecoder::ContextDeleter::operator()(heif_context* context) const {
  heif_context_free(context);
}

void HeifFrameDecoder::HandleDeleter::operator()(heif_image_handle* handle) const {
  heif_image_handle_release(handle);
}

HeifFrameDecoder::HeifFrameDecoder(IInternalEventsHostImpl& events, FileFormat format)
    : IFrameDecoderImpl(events), format_(format) {}

HeifFrameDecoder::~HeifFrameDecoder() = default;

const std::vector<std::uint8_t>* HeifFrameDecoder::GetRawExifData() const {
  return exif_.empty() ? nullptr : &exif_;
}

const std::vector<std::uint8_t>* HeifFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

void HeifFrameDecoder::ReadHeader() {
  InitializeLibheif();
  primary_.reset();
  context_.reset();
  Reader& reader = GetReader();
  reader.Seek(0);
  data_.resize(static_cast<std::size_t>(reader.GetSize()));
  reader.ReadBytes(data_.data(), data_.size());

  context_.reset(heif_context_alloc());
  if (!context_) Raise(MemoryException());
  // libheif checks the size a coded picture or a grid says it has against this limit on each
  // side before it allocates it; the header's size, checked below, may differ from theirs.
  heif_context_set_maximum_image_size_limit(context_.get(),
                                            static_cast<int>(LongestSide(GetMaxFramePixels())));
  // The tiles of a grid are decoded in parallel.
  heif_context_set_max_decoding_threads(
      context_.get(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  Check(heif_context_read_from_memory_without_copy(context_.get(), data_.data(), data_.size(),
                                                   nullptr));
  heif_image_handle* primary = nullptr;
  Check(heif_context_get_primary_image_handle(context_.get(), &primary));
  primary_.reset(primary);

  const int width = heif_image_handle_get_width(primary_.get());
  const int height = heif_image_handle_get_height(primary_.get());
  if (width <= 0 || height <= 0) Raise(MediaCorruptedException());
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  CheckFrameSize(width_, height_);
  alpha_ = heif_image_handle_has_alpha_channel(primary_.get()) != 0;
  pixel_format_ = !alpha_                                                    ? Format24bppRgb
                  : heif_image_handle_is_premultiplied_alpha(primary_.get()) ? Format32bppPArgb
                                                                             : Format32bppArgb;
  const int bits = heif_image_handle_get_luma_bits_per_pixel(primary_.get());
  bits_ = bits > 8 && bits <= 16 ? bits : 8;
  frame_count_ = 1;
  ReadExif();
  ReadColorProfile();
}

void HeifFrameDecoder::ReadExif() {
  exif_.clear();
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(primary_.get(), "Exif", &id, 1) < 1) return;
  std::vector<std::uint8_t> item(heif_image_handle_get_metadata_size(primary_.get(), id));
  if (item.empty() ||
      heif_image_handle_get_metadata(primary_.get(), id, item.data()).code != heif_error_Ok)
    return;
  exif_ = ExifBlockOfItem(item);
}

void HeifFrameDecoder::ReadColorProfile() {
  profile_.clear();
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(primary_.get());
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
  const std::size_t size = heif_image_handle_get_raw_color_profile_size(primary_.get());
  if (size == 0) return;
  profile_.resize(size);
  if (heif_image_handle_get_raw_color_profile(primary_.get(), profile_.data()).code !=
      heif_error_Ok) {
    profile_.clear();
  }
}

template <class RowSink>
void HeifFrameDecoder::DecodeRows(heif_image_handle* handle, std::uint32_t width,
                                  std::uint32_t height, RowSink&& row) {
  const bool deep = bits_ > 8;
  const heif_chroma chroma =
      alpha_ ? (deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA)
             : (deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB);
  const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
      heif_decoding_options_alloc());
  if (!options) Raise(MemoryException());
  heif_image* decoded = nullptr;
  Check(heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, options.get()));
  const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane || stride <= 0 ||
      heif_image_get_width(image.get(), heif_channel_interleaved) != static_cast<int>(width) ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != static_cast<int>(height)) {
    Raise(MediaCorruptedException());
  }
  const int range = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  const std::uint32_t max = deep && range > 8 && range <= 16 ? (1u << range) - 1 : 255u;
  const std::unique_ptr<SrgbConversion> toSrgb = ColourConversion();
  const std::uint32_t channels = alpha_ ? 4 : 3;
  std::vector<std::uint8_t> converted(std::size_t{width} * channels);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = plane + std::size_t(stride) * y;
    std::uint8_t* out = converted.data();
    const std::size_t samples = std::size_t{width} * channels;
    if (deep) {
      for (std::size_t at = 0; at < samples; ++at) {
        out[at] = ToEightBits(
            std::uint32_t{source[2 * at]} | std::uint32_t{source[2 * at + 1]} << 8, max);
      }
    } else {
      std::memcpy(out, source, samples);
    }
    // The library keeps blue first.
    for (std::size_t at = 0; at < samples; at += channels) std::swap(out[at], out[at + 2]);
    if (toSrgb) toSrgb->ConvertRow(converted.data(), width);
    row(y, converted.data());
  }
}

void HeifFrameDecoder::DecodeFrameInternal() {
  if (!primary_) Raise(NotInitializedException(u"heif_image_handle"));
  CreateBitmapData();
  DecodeRows(primary_.get(), width_, height_, [this](std::uint32_t y, const std::uint8_t* row) {
    SetScanline(y, row);
    Events().UpdateEvents(1);
  });
}

std::unique_ptr<SrgbConversion> HeifFrameDecoder::ColourConversion() const {
  const bool alpha = alpha_;
  if (!profile_.empty()) return SrgbConversion::FromIccProfile(profile_, alpha);
  heif_color_profile_nclx* nclx = nullptr;
  const heif_error error = heif_image_handle_get_nclx_color_profile(primary_.get(), &nclx);
  // libheif may hand out the structure with an error too (code points it does not know).
  const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> owned(nclx);
  if (error.code != heif_error_Ok || !owned) return nullptr;
  return SrgbConversion::FromCodePoints(owned->color_primaries, owned->transfer_characteristics,
                                        alpha);
}

std::shared_ptr<BitmapData> HeifFrameDecoder::DecodePreviewPicture() {
  if (!primary_) return nullptr;
  const int count = heif_image_handle_get_number_of_thumbnails(primary_.get());
  if (count < 1) return nullptr;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  ids.resize(static_cast<std::size_t>(
      heif_image_handle_get_list_of_thumbnail_IDs(primary_.get(), ids.data(), count)));
  std::unique_ptr<heif_image_handle, HandleDeleter> largest;
  std::uint64_t largestArea = 0;
  for (const heif_item_id id : ids) {
    heif_image_handle* thumbnail = nullptr;
    if (heif_image_handle_get_thumbnail(primary_.get(), id, &thumbnail).code != heif_error_Ok) {
      continue;
    }
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(thumbnail);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const std::uint64_t area = width > 0 && height > 0 ? std::uint64_t(width) * height : 0;
    if (area > largestArea) {
      largestArea = area;
      largest = std::move(handle);
    }
  }
  if (!largest) return nullptr;
  const auto width = static_cast<std::uint32_t>(heif_image_handle_get_width(largest.get()));
  const auto height = static_cast<std::uint32_t>(heif_image_handle_get_height(largest.get()));
  CheckFrameSize(width, height);
  // The thumbnail's alpha and depth are taken to be the picture's, as HEIF requires; a
  // thumbnail that differs fails to convert and is not used.
  auto picture = std::make_shared<BitmapData>(width, height, pixel_format_);
  DecodeRows(largest.get(), width, height, [&](std::uint32_t y, const std::uint8_t* row) {
    std::copy_n(row, std::size_t{width} * (alpha_ ? 4 : 3), picture->GetScanlineRef(y));
  });
  return picture;
}

}  // namespace Pixova
