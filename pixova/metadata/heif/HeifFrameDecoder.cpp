#include "pixova/metadata/heif/HeifFrameDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <future>
#include <thread>
#include <utility>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/WorkerFailure.h"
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

// More tiles than a grid of 512 x 512 tiles of a gigapixel has; libheif looks each tile up
// among all pictures of the file, which a damaged file with more would make slow.
constexpr std::size_t kMostTilesDecodedAlone = 4096;

unsigned DecodingThreads() {
  return std::max(1u, std::thread::hardware_concurrency());
}

// Where each pixel of a grid's canvas lands in the upright picture once the grid's turns and
// mirrors are applied: x' = xx * x + xy * y + x0, y' = yx * x + yy * y + y0.
struct CanvasToUpright {
  std::int64_t xx = 1, xy = 0, x0 = 0;
  std::int64_t yx = 0, yy = 1, y0 = 0;
  // The size of the picture so far.
  std::int64_t width = 0;
  std::int64_t height = 0;

  explicit CanvasToUpright(const HeifGrid& grid)
      : width(grid.canvas_width), height(grid.canvas_height) {
    using Kind = HeifGrid::Transformation::Kind;
    for (const HeifGrid::Transformation& step : grid.transformations) {
      if (step.kind == Kind::kTurn) {
        // A quarter turn counter-clockwise: the right column becomes the top row.
        for (std::uint32_t turn = 0; turn < step.value; ++turn) {
          Then(0, 1, 0, -1, 0, width - 1);
          std::swap(width, height);
        }
      } else if (step.value == 1) {
        Then(-1, 0, width - 1, 0, 1, 0);  // left and right swapped
      } else {
        Then(1, 0, 0, 0, -1, height - 1);  // top and bottom swapped
      }
    }
  }

  std::int64_t X(std::int64_t x, std::int64_t y) const { return xx * x + xy * y + x0; }
  std::int64_t Y(std::int64_t x, std::int64_t y) const { return yx * x + yy * y + y0; }

 private:
  // Follows the map so far with (x, y) -> (a x + b y + c, d x + e y + f).
  void Then(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e,
            std::int64_t f) {
    const CanvasToUpright before = *this;
    xx = a * before.xx + b * before.yx;
    xy = a * before.xy + b * before.yy;
    x0 = a * before.x0 + b * before.y0 + c;
    yx = d * before.xx + e * before.yx;
    yy = d * before.xy + e * before.yy;
    y0 = d * before.x0 + e * before.y0 + f;
  }
};

// A tile's part of the canvas, and where it lands upright.
struct TileSpot {
  heif_item_id id = 0;
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
  std::int64_t upright_left = 0, upright_top = 0, upright_bottom = 0;
};

// Runs `work` on up to `threads` threads, this one among them, and raises here what any of
// them failed with once all have ended.
template <class Work>
void RunOnThreads(unsigned threads, Work&& work) {
  std::vector<std::future<void>> helpers;
  for (unsigned helper = 1; helper < threads; ++helper) {
    helpers.push_back(std::async(std::launch::async, [&work] { work(); }));
  }
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  for (std::future<void>& helper : helpers) {
    try {
      helper.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) RaiseWorkerFailure(failure);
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

  grid_ = ReadPrimaryGrid(data_);
  if (grid_) {
    // Refused before libheif allocates the canvas.
    CheckFrameSize(grid_->canvas_width, grid_->canvas_height);
    // libheif hands out top-level pictures only, and a grid's tiles are marked hidden: this
    // copy of the file shows them, so that each can be decoded alone.
    for (const std::size_t at : grid_->hidden_flags) data_[at] &= 0xFE;
  }

  context_.reset(heif_context_alloc());
  if (!context_) Raise(MemoryException());
  // libheif checks the size a coded picture or a grid says it has against this limit on each
  // side before it allocates it; the header's size, checked below, may differ from theirs.
  heif_context_set_maximum_image_size_limit(context_.get(),
                                            static_cast<int>(LongestSide(GetMaxFramePixels())));
  // The tiles of a grid are decoded in parallel.
  heif_context_set_max_decoding_threads(context_.get(), static_cast<int>(DecodingThreads()));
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
  PrepareTiles();
  ReadExif();
  ReadColorProfile();
}

void HeifFrameDecoder::PrepareTiles() {
  if (!grid_) return;
  const CanvasToUpright upright(*grid_);
  // The grid's own size, turned, must be the one its header gives.
  if (upright.width != width_ || upright.height != height_) Raise(MediaCorruptedException());
  if (alpha_ || grid_->tiles.size() > kMostTilesDecodedAlone) {
    grid_.reset();
    return;
  }
  // Tiles of one size and depth that cover the canvas, each reaching into it; libheif decides
  // what anything else means.
  int bits = -1;
  for (const heif_item_id id : grid_->tiles) {
    heif_image_handle* tile = nullptr;
    if (heif_context_get_image_handle(context_.get(), id, &tile).code != heif_error_Ok) {
      grid_.reset();
      return;
    }
    const std::unique_ptr<heif_image_handle, HandleDeleter> handle(tile);
    const int width = heif_image_handle_get_width(tile);
    const int height = heif_image_handle_get_height(tile);
    const int tileBits = heif_image_handle_get_luma_bits_per_pixel(tile);
    if (id == grid_->tiles.front()) {
      tile_width_ = static_cast<std::uint32_t>(std::max(width, 0));
      tile_height_ = static_cast<std::uint32_t>(std::max(height, 0));
      bits = tileBits;
    }
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) != tile_width_ ||
        static_cast<std::uint32_t>(height) != tile_height_ || tileBits != bits) {
      grid_.reset();
      return;
    }
  }
  const auto covers = [](std::uint64_t tiles, std::uint64_t tile, std::uint64_t canvas) {
    return tiles * tile >= canvas && (tiles - 1) * tile < canvas;
  };
  if (!covers(grid_->columns, tile_width_, grid_->canvas_width) ||
      !covers(grid_->rows, tile_height_, grid_->canvas_height)) {
    grid_.reset();
  }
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
  const auto sink = [this](std::uint32_t y, const std::uint8_t* row) {
    SetScanline(y, row);
    Events().UpdateEvents(1);
  };
  if (grid_) {
    DecodeTileRows(sink);
  } else {
    DecodeRows(primary_.get(), width_, height_, sink);
  }
}

template <class RowSink>
void HeifFrameDecoder::DecodeTileRows(RowSink&& row) {
  const HeifGrid& grid = *grid_;
  const CanvasToUpright upright(grid);
  // Each tile's part of the canvas (the last column and row cut at its edges), grouped by
  // the upright rows it lands on: the tiles of a band are those of one row of tiles, or of
  // one column when the grid is turned a quarter.
  std::vector<TileSpot> spots;
  for (std::uint32_t r = 0; r < grid.rows; ++r) {
    for (std::uint32_t c = 0; c < grid.columns; ++c) {
      TileSpot spot;
      spot.id = grid.tiles[std::size_t{r} * grid.columns + c];
      spot.left = c * tile_width_;
      spot.top = r * tile_height_;
      spot.width = std::min(tile_width_, grid.canvas_width - spot.left);
      spot.height = std::min(tile_height_, grid.canvas_height - spot.top);
      const std::int64_t right = spot.left + spot.width - 1;
      const std::int64_t bottom = spot.top + spot.height - 1;
      const std::int64_t y1 = upright.Y(spot.left, spot.top);
      const std::int64_t y2 = upright.Y(right, bottom);
      spot.upright_left = std::min(upright.X(spot.left, spot.top), upright.X(right, bottom));
      spot.upright_top = std::min(y1, y2);
      spot.upright_bottom = std::max(y1, y2) + 1;
      spots.push_back(spot);
    }
  }
  std::sort(spots.begin(), spots.end(), [](const TileSpot& a, const TileSpot& b) {
    return a.upright_top != b.upright_top ? a.upright_top < b.upright_top
                                          : a.upright_left < b.upright_left;
  });

  const std::unique_ptr<SrgbConversion> toSrgb = ColourConversion();
  constexpr std::size_t kChannels = 3;
  const std::size_t rowBytes = std::size_t{width_} * kChannels;
  std::vector<std::uint8_t> band;
  for (std::size_t first = 0; first < spots.size();) {
    std::size_t last = first;
    while (last < spots.size() && spots[last].upright_top == spots[first].upright_top) ++last;
    const std::int64_t bandTop = spots[first].upright_top;
    const auto bandRows = static_cast<std::size_t>(spots[first].upright_bottom - bandTop);
    band.assign(rowBytes * bandRows, 0);

    // Pastes one tile, decoded as libheif decodes the tiles of a grid (to RGB planes, each
    // tile with its own colour description), into the band, turned.
    const auto paste = [&](const TileSpot& spot) {
      heif_image_handle* tile = nullptr;
      Check(heif_context_get_image_handle(context_.get(), spot.id, &tile));
      const std::unique_ptr<heif_image_handle, HandleDeleter> handle(tile);
      const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
          heif_decoding_options_alloc());
      if (!options) Raise(MemoryException());
      heif_image* decoded = nullptr;
      Check(heif_decode_image(tile, &decoded, heif_colorspace_RGB, heif_chroma_444, options.get()));
      const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
      const heif_channel channels[kChannels] = {heif_channel_B, heif_channel_G, heif_channel_R};
      const std::uint8_t* planes[kChannels] = {};
      int strides[kChannels] = {};
      const int storage = heif_image_get_bits_per_pixel(image.get(), heif_channel_R);
      for (std::size_t c = 0; c < kChannels; ++c) {
        planes[c] = heif_image_get_plane_readonly(image.get(), channels[c], &strides[c]);
        if (!planes[c] || strides[c] <= 0 ||
            heif_image_get_width(image.get(), channels[c]) < static_cast<int>(spot.width) ||
            heif_image_get_height(image.get(), channels[c]) < static_cast<int>(spot.height) ||
            heif_image_get_bits_per_pixel(image.get(), channels[c]) != storage) {
          Raise(MediaCorruptedException());
        }
      }
      const bool deep = storage == 16;
      if (!deep && storage != 8) Raise(MediaUnsupportedException());
      const int range = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_R);
      const std::uint32_t max = deep && range > 8 && range <= 16 ? (1u << range) - 1 : 255u;
      // The step in the band from one pixel of a tile's row to the next.
      const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(upright.xx * std::int64_t{kChannels} +
                                                              upright.yx * std::int64_t(rowBytes));
      for (std::uint32_t y = 0; y < spot.height; ++y) {
        const std::int64_t x0 = upright.X(spot.left, spot.top + y);
        const std::int64_t y0 = upright.Y(spot.left, spot.top + y) - bandTop;
        std::uint8_t* out = band.data() + static_cast<std::size_t>(y0) * rowBytes +
                            static_cast<std::size_t>(x0) * kChannels;
        const std::uint8_t* source[kChannels];
        for (std::size_t c = 0; c < kChannels; ++c) {
          source[c] = planes[c] + std::size_t(strides[c]) * y;
        }
        for (std::uint32_t x = 0; x < spot.width; ++x, out += step) {
          for (std::size_t c = 0; c < kChannels; ++c) {
            if (deep) {
              std::uint16_t value = 0;
              std::memcpy(&value, source[c] + 2 * std::size_t{x}, sizeof value);
              out[c] = ToEightBits(value, max);
            } else {
              out[c] = source[c][x];
            }
          }
        }
      }
    };
    std::atomic<std::size_t> next{first};
    std::atomic<bool> failed{false};
    const auto work = [&] {
      try {
        for (std::size_t at = next++; at < last && !failed; at = next++) paste(spots[at]);
      } catch (...) {
        failed = true;
        throw;
      }
    };
    RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(DecodingThreads(), last - first)),
                 work);

    for (std::size_t y = 0; y < bandRows; ++y) {
      std::uint8_t* converted = band.data() + y * rowBytes;
      if (toSrgb) toSrgb->ConvertRow(converted, width_);
      row(static_cast<std::uint32_t>(bandTop + std::int64_t(y)), converted);
    }
    first = last;
  }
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
