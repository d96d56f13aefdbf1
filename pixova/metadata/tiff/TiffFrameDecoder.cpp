/*
 * Decodes TIFF frames through a TiffLibReader. ReadHeader counts the directories and selects the
 * first one, and SelectFrame/ReadDirectory cache that directory's layout facts (size, samples,
 * bits, planes, tiling, palette, profile) in members. DecodeFrameInternal then streams the pixels
 * in bands: ReadBand gathers contiguous samples from strips or tiles, and ConvertRow plus
 * Unpremultiply turn each row into the bitmap's layout. YCbCr frames instead go through libtiff's
 * RGBA interface in DecodeRgba. The EXIF and IPTC data are read from the raw file bytes through
 * TiffBlockReader, apart from libtiff.
 */
#include "pixova/metadata/tiff/TiffFrameDecoder.h"

#include <algorithm>
#include <cstring>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/Utils/PixelShuffle.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/exif/ExifTagTable.h"
#include "pixova/metadata/exif/TiffBlockReader.h"
#include "pixova/metadata/tiff/TiffLibReader.h"

namespace Pixova {
namespace {

// The tag searched for among the first directory's entries in ReadIptcTag.
constexpr std::uint16_t kIptcTag = 33723;
// The most the metadata readers take from a file: a hostile file that points many tags at
// its bulk costs those tags, not the memory or the time to copy it again and again.
constexpr std::uint64_t kMaxMetadataBytes = std::uint64_t{16} << 20;

// The file as a TIFF block in its own byte order.
TiffBlockReader FileBlock(Reader& reader) {
  // The cap limits every read made through this block.
  TiffBlockReader block(reader, kMaxMetadataBytes);
  // The header starts with the two order bytes; any first byte other than 'M' is taken as
  // little-endian.
  const auto order = block.Bytes(0, 2);
  block.SetOrder(order[0] == 'M' ? ExifByteOrder::BigEndian : ExifByteOrder::LittleEndian);
  return block;
}

// Maps libtiff's codes onto the numbering that GetFrameCompression reports. Any code not listed,
// including valid libtiff codecs, gives 0.
std::int32_t FrameCompression(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 2;
    case COMPRESSION_JPEG:
      return 3;
    case COMPRESSION_DEFLATE:
      return 4;
    case COMPRESSION_CCITTRLE:
      return 5;
    case COMPRESSION_CCITTFAX3:
      return 6;
    case COMPRESSION_CCITTFAX4:
      return 7;
    case COMPRESSION_LZW:
      return 8;
    default:
      return 0;
  }
}

// memcpy reads unaligned 16-bit samples in host order, which is the order libtiff hands them back
// in.
std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void Store16(std::uint8_t* p, std::uint16_t v) {
  std::memcpy(p, &v, 2);
}

// Ends libtiff's RGBA reading however the band loop leaves.
struct RgbaImageGuard {
  // Holds the image that DecodeRgba began; Raise inside the band loop still reaches the
  // destructor.
  TIFFRGBAImage* image;
  ~RgbaImageGuard() { TIFFRGBAImageEnd(image); }
};

}  // namespace

TiffFrameDecoder::TiffFrameDecoder(IInternalEventsHostImpl& events) : IFrameDecoderImpl(events) {}

TiffFrameDecoder::~TiffFrameDecoder() = default;

// An empty vector is reported as null, so a zero-length profile counts as absent.
const std::vector<std::uint8_t>* TiffFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

const std::vector<std::uint8_t>* TiffFrameDecoder::GetRawIptcData() const {
  return iptc_.empty() ? nullptr : &iptc_;
}

// Clearing first means a parse that throws partway never leaves partial tables behind. The result
// is true only when parsing finished and produced something.
bool TiffFrameDecoder::GetExifData(ExifDataStorage* pData) const {
  if (!pData) Raise(ArgumentNullPointerException(u"pData"));
  pData->Data().Clear();
  // Read where the directories point, never whole: the file may be large.
  const bool parsed = CatchAll([&] { pData->Data().Initialize(FileBlock(GetReader())); });
  if (!parsed) pData->Data().Clear();
  return parsed && !pData->IsEmpty();
}

// frame_count_ must be set before SelectFrame, which checks the index against it. A file without
// directories is rejected as corrupt.
void TiffFrameDecoder::ReadHeader() {
  tiff_ = std::make_unique<TiffLibReader>(GetReader());
  const tdir_t count = TIFFNumberOfDirectories(tiff_->Get());
  if (count == 0) Raise(MediaCorruptedException());
  frame_count_ = count;
  SelectFrame(0);
  ReadIptcTag();
}

// Reads the header directly: offset 2 holds the classic TIFF magic 42, offset 4 the first
// directory's offset, and each 12-byte entry holds tag, type, count and value or offset. For
// example, with the directory at 8, entry 3 starts at 8 + 2 + 36 = 46. A value of 100 LONGs is 400
// bytes and is read from the offset stored at entry + 8. Values of up to 4 bytes sit inline.
void TiffFrameDecoder::ReadIptcTag() {
  iptc_.clear();
  // The value's bytes as stored, whatever type the writer declared (often LONG), so that
  // no byte order is applied to the IIM data. A damaged tag costs the IPTC data only.
  CatchAll([&] {
    const TiffBlockReader block = FileBlock(GetReader());
    if (block.Read16(2) != 42) return;  // BigTIFF's wider directories are not followed
    const std::uint32_t ifd = block.Read32(4);
    const std::uint16_t entries = block.Read16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint64_t entry = std::uint64_t{ifd} + 2 + 12 * std::uint64_t{i};
      if (block.Read16(entry) != kIptcTag) continue;
      const auto type = static_cast<ExifDataType>(block.Read16(entry + 2));
      const std::uint64_t length =
          std::uint64_t{block.Read32(entry + 4)} * ExifTagTable::TypeSize(type);
      const std::uint64_t at = length <= 4 ? entry + 8 : block.Read32(entry + 8);
      const auto bytes = block.Bytes(at, length);
      iptc_.assign(bytes.begin(), bytes.end());
      return;
    }
  });
}

// Directory 0 is always set again, and any other directory only when it is not already current.
// The directory facts are re-read in both cases.
void TiffFrameDecoder::SelectFrame(std::uint32_t frameIndex) {
  if (!tiff_) Raise(NotInitializedException(u"TIFF"));
  if (frameIndex >= frame_count_) Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  if (TIFFCurrentDirectory(tiff_->Get()) != frameIndex || frameIndex == 0) {
    if (!TIFFSetDirectory(tiff_->Get(), static_cast<tdir_t>(frameIndex))) {
      Raise(MediaCorruptedException());
    }
  }
  ReadDirectory();
}

// Fills every per-directory member and raises on a missing size or a zero tile dimension.
// CheckFrameSize runs before any buffer is sized from the width and height.
void TiffFrameDecoder::ReadDirectory() {
  TIFF* tif = tiff_->Get();
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    Raise(MediaCorruptedException());
  }
  width_ = width;
  height_ = height;
  CheckFrameSize(width_, height_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression_);
  frame_compression_ = FrameCompression(compression_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sample_format_);
  // Without a Photometric tag, three or more samples are guessed to be RGB and anything else gray.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric_)) {
    photometric_ = samples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  }
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  // Only the first extra sample is examined. Associated alpha is undone per row by Unpremultiply.
  associated_alpha_ = TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) &&
                      extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  tiled_ = TIFFIsTiled(tif) != 0;
  tile_width_ = tile_height_ = 0;
  if (tiled_) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width_);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height_);
    if (tile_width_ == 0 || tile_height_ == 0) Raise(MediaCorruptedException());
  }

  float x = 0, y = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Centimetre resolutions are turned into per-inch values, e.g. 118.11 per cm gives about 300
  // dpi. A missing or non-positive value falls back to 72.
  const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
  horizontal_resolution_ = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && x > 0 ? x * scale : 72.0;
  vertical_resolution_ = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && y > 0 ? y * scale : 72.0;

  profile_.clear();
  std::uint32_t profileSize = 0;
  void* profile = nullptr;
  // The profile is copied because libtiff's pointer belongs to the current directory and is gone
  // after the next SelectFrame.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile && profileSize) {
    const auto* bytes = static_cast<const std::uint8_t*>(profile);
    profile_.assign(bytes, bytes + profileSize);
  }

  // ReadPalette depends on pixel_format_, so the format must be known first.
  pixel_format_ = GetTiffPixelFormat();
  ReadPalette();
  // Rows are packed to whole bytes: width 3 at 1 bit gives (3 + 7) / 8 = 1 byte, and width 100 at
  // 4-bit gray gives 50.
  file_row_bytes_ = (std::size_t{width_} * bits_ * samples_ + 7) / 8;
}

// Accepts only unsigned integer samples. Separate planes must use whole-byte samples because
// ReadBand interleaves them byte by byte; YCbCr is exempt because DecodeRgba handles it. 4-bit
// gray is widened to 8 bits, 2-bit palettes become 4bpp indexed, and a palette with a second
// sample becomes ARGB, all in ConvertRow.
PixelFormat TiffFrameDecoder::GetTiffPixelFormat() const {
  if (sample_format_ != SAMPLEFORMAT_UINT && sample_format_ != SAMPLEFORMAT_VOID) {
    Raise(UnsupportedPixelFormatException());
  }
  if (planar_ == PLANARCONFIG_SEPARATE && samples_ > 1 && bits_ % 8 != 0 &&
      photometric_ != PHOTOMETRIC_YCBCR) {
    Raise(UnsupportedPixelFormatException());
  }
  const int s = samples_, b = bits_;
  switch (photometric_) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      if (b == 1 && s == 1) return Format1bppIndexed;
      if ((b == 4 || b == 8) && s == 1) return Format8bppGrayscale;
      if ((b == 4 || b == 8) && s == 2) return Format16bppAGrayscale;
      if (b == 16 && s == 1) return Format16bppGrayscale;
      if (b == 16 && s == 2) return Format32bppAGrayscale;
      break;
    case PHOTOMETRIC_RGB:
      if (b == 8 && s == 3) return Format24bppRgb;
      if (b == 16 && s == 3) return Format48bppRgb;
      if (b == 8 && s == 4) return Format32bppArgb;
      if (b == 16 && s == 4) return Format64bppArgb;
      break;
    case PHOTOMETRIC_PALETTE:
      if (s == 1 && b == 1) return Format1bppIndexed;
      if (s == 1 && (b == 2 || b == 4)) return Format4bppIndexed;
      if (s == 1 && b == 8) return Format8bppIndexed;
      if (s == 2 && b == 8) return Format32bppArgb;
      break;
    case PHOTOMETRIC_SEPARATED:
      if (b == 8 && s == 4) return Format32bppCmyk;
      if (b == 8 && s == 5) return Format40bppCmyka;
      if (b == 16 && s == 4) return Format64bppCmyk;
      if (b == 16 && s == 5) return Format80bppCmyka;
      break;
    case PHOTOMETRIC_YCBCR:
      if (b == 8 && s == 3) return Format24bppRgb;
      break;
    default:
      break;
  }
  Raise(UnsupportedPixelFormatException());
}

// The map holds 1 << bits_ entries. If any entry exceeds 255, the map is treated as 16-bit and its
// high byte is used, so 0xFFFF gives 255. Otherwise the values are used as they are.
void TiffFrameDecoder::ReadPalette() {
  frame_palette_.reset();
  palette_alpha_colors_.clear();
  if (photometric_ == PHOTOMETRIC_PALETTE) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff_->Get(), TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green ||
        !blue) {
      Raise(MediaCorruptedException());
    }
    const std::uint32_t count = 1u << bits_;
    // Old writers stored 8-bit values; 16-bit maps use the high byte.
    bool sixteen = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      sixteen = sixteen || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    }
    const auto value = [sixteen](std::uint16_t v) { return std::uint32_t(sixteen ? v >> 8 : v); };
    auto palette = std::make_unique<ColorMap>(count, Format32bppArgb);
    for (std::uint32_t i = 0; i < count; ++i) {
      palette->SetEntryArgb(
          i, 0xFF000000u | value(red[i]) << 16 | value(green[i]) << 8 | value(blue[i]));
    }
    if (samples_ == 2) {
      // Two samples are expanded to ARGB; the map is kept for that, not as the frame's.
      palette_alpha_colors_.resize(count * 3);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t argb = palette->GetEntryArgb(i);
        palette_alpha_colors_[i * 3] = static_cast<std::uint16_t>(argb & 0xFF);
        palette_alpha_colors_[i * 3 + 1] = static_cast<std::uint16_t>((argb >> 8) & 0xFF);
        palette_alpha_colors_[i * 3 + 2] = static_cast<std::uint16_t>((argb >> 16) & 0xFF);
      }
      return;
    }
    frame_palette_ = std::move(palette);
  } else if (pixel_format_ == Format1bppIndexed) {
    const bool whiteIsZero = photometric_ == PHOTOMETRIC_MINISWHITE;
    auto palette = std::make_unique<ColorMap>(2, Format32bppArgb);
    palette->SetEntryArgb(whiteIsZero ? 1 : 0, 0xFF000000u);
    palette->SetEntryArgb(whiteIsZero ? 0 : 1, 0xFFFFFFFFu);
    frame_palette_ = std::move(palette);
  }
}

// The frame's directory is selected again because another SelectFrame may have moved libtiff since
// the header was read. The LZW setting is checked before asking whether libtiff has the codec.
void TiffFrameDecoder::DecodeFrameInternal() {
  SelectFrame(frame_index_);
  if (compression_ == COMPRESSION_LZW && !IsLzwEnabled()) Raise(LzwException());
  if (!TIFFIsCODECConfigured(compression_)) Raise(CompressionTypeException());
  BitmapData& bitmap = CreateBitmapData();
  // In thumbnail mode the bitmap gets neither a profile nor a resolution.
  if (!IsThumbnailMode()) {
    if (!profile_.empty()) bitmap.SetProfile(profile_.data(), profile_.size());
    bitmap.SetHorizontalResolution(horizontal_resolution_);
    bitmap.SetVerticalResolution(vertical_resolution_);
  }
  if (photometric_ == PHOTOMETRIC_YCBCR) {
    DecodeRgba();
    return;
  }
  // Contiguous strips are read one scanline at a time, and tiles one tile row at a time.
  // Separate-plane strips are read one strip at a time; their RowsPerStrip is clamped to the
  // height so that a huge default still yields a single band.
  std::uint32_t bandRows = 1;
  if (tiled_) {
    bandRows = tile_height_;
  } else if (planar_ == PLANARCONFIG_SEPARATE && samples_ > 1) {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff_->Get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    bandRows = std::clamp<std::uint32_t>(rowsPerStrip, 1, height_);
  }
  std::vector<std::uint8_t> band;
  // The 16 spare bytes give ConvertRow slack past the stride.
  std::vector<std::uint8_t> row(CalculateStrideForFormat(width_, pixel_format_, 4) + 16);
  // Example: height 100 with 16-row bands reads bands at rows 0, 16, …, 96, and the last one holds
  // 4 rows.
  for (std::uint32_t y = 0; y < height_; y += bandRows) {
    const std::uint32_t rows = std::min(bandRows, height_ - y);
    ReadBand(y, rows, band);
    for (std::uint32_t r = 0; r < rows; ++r) {
      ConvertRow(band.data() + file_row_bytes_ * r, row.data());
      if (associated_alpha_) Unpremultiply(row.data());
      SetScanline(y + r, row.data());
      Events().UpdateEvents(1);
    }
  }
}

// Precondition: `y` starts a strip or tile row, which holds because DecodeFrameInternal steps by
// the strip or tile height.
void TiffFrameDecoder::ReadBand(std::uint32_t y, std::uint32_t rows,
                                std::vector<std::uint8_t>& band) {
  TIFF* tif = tiff_->Get();
  // Every path below fills each byte of the band, so a band of the right size is reused
  // without clearing it again for every row.
  if (band.size() != file_row_bytes_ * rows) band.assign(file_row_bytes_ * rows, 0);
  // When `separate` is true, GetTiffPixelFormat has already ensured that bits_ is a multiple of 8,
  // so sampleBytes is never 0 here.
  const bool separate = planar_ == PLANARCONFIG_SEPARATE && samples_ > 1;
  const std::size_t sampleBytes = bits_ / 8;
  const std::size_t pixelBytes = sampleBytes * samples_;
  // Puts plane `s` (rows of width samples) into the interleaved band.
  const auto interleave = [&](const std::uint8_t* plane, std::size_t planeRowBytes,
                              std::uint32_t count, std::uint32_t firstColumn, std::uint32_t columns,
                              std::uint32_t bandRow, int s) {
    for (std::uint32_t r = 0; r < count; ++r) {
      const std::uint8_t* in = plane + planeRowBytes * r;
      std::uint8_t* out = band.data() + file_row_bytes_ * (bandRow + r) + firstColumn * pixelBytes +
                          s * sampleBytes;
      for (std::uint32_t c = 0; c < columns; ++c) {
        std::memcpy(out + c * pixelBytes, in + c * sampleBytes, sampleBytes);
      }
    }
  };

  if (!tiled_ && !separate) {
    if (TIFFReadScanline(tif, band.data(), y, 0) < 0) Raise(MediaCorruptedException());
    return;
  }
  if (!tiled_) {
    const std::size_t planeRowBytes = std::size_t{width_} * sampleBytes;
    std::vector<std::uint8_t> plane(planeRowBytes * rows);
    for (int s = 0; s < samples_; ++s) {
      // Each sample plane has its own strip for row y. The buffer size passed caps the read, so a
      // short last strip still fits.
      const tstrip_t strip = TIFFComputeStrip(tif, y, static_cast<tsample_t>(s));
      if (TIFFReadEncodedStrip(tif, strip, plane.data(), static_cast<tmsize_t>(plane.size())) < 0) {
        Raise(MediaCorruptedException());
      }
      interleave(plane.data(), planeRowBytes, rows, 0, width_, 0, s);
    }
    return;
  }
  // For separate planes TIFFTileSize covers one sample's plane, otherwise whole pixels. Dividing
  // by the tile height gives one tile row: a 256×256 tile of 8-bit RGB has 768 bytes per row.
  const tmsize_t tileSize = TIFFTileSize(tif);
  if (tileSize <= 0) Raise(MediaCorruptedException());
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileSize));
  const std::size_t tileRowBytes = static_cast<std::size_t>(tileSize) / tile_height_;
  for (std::uint32_t x = 0; x < width_; x += tile_width_) {
    // Edge tiles are clipped: width 1000 with 256-wide tiles leaves 232 columns in the tile at
    // 768.
    const std::uint32_t columns = std::min(tile_width_, width_ - x);
    for (int s = 0; s < (separate ? samples_ : 1); ++s) {
      if (TIFFReadTile(tif, tile.data(), x, y, 0, static_cast<tsample_t>(s)) < 0) {
        Raise(MediaCorruptedException());
      }
      if (separate) {
        interleave(tile.data(), tileRowBytes, rows, x, columns, 0, s);
        continue;
      }
      // Tile widths are multiples of 16, so every tile starts on a whole byte.
      const std::size_t offset = std::size_t{x} * bits_ * samples_ / 8;
      const std::size_t bytes = (std::size_t{columns} * bits_ * samples_ + 7) / 8;
      for (std::uint32_t r = 0; r < rows; ++r) {
        std::memcpy(band.data() + file_row_bytes_ * r + offset, tile.data() + tileRowBytes * r,
                    bytes);
      }
    }
  }
}

// Output layouts: gray stays gray, with 4 bits widened to 8; RGB and CMYK samples are reordered;
// 2-sample palettes expand to B,G,R,A; 2-bit indices are repacked as nibbles. Other cases are
// copied as they are.
void TiffFrameDecoder::ConvertRow(const std::uint8_t* in, std::uint8_t* out) const {
  const std::uint32_t w = width_;
  const bool invert = photometric_ == PHOTOMETRIC_MINISWHITE;
  switch (photometric_) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      if (bits_ == 1) {
        std::memcpy(out, in, file_row_bytes_);
      } else if (bits_ == 4) {
        for (std::uint32_t i = 0; i < w * samples_; ++i) {
          // The high nibble comes first. Multiplying by 17 spreads 0..15 over 0..255 (15 × 17 =
          // 255).
          const std::uint32_t nibble = (in[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
          std::uint8_t v = static_cast<std::uint8_t>(nibble * 17);
          // Only the first sample of each pixel is inverted for MinIsWhite, so an alpha sample
          // keeps its meaning.
          if (invert && i % samples_ == 0) v = static_cast<std::uint8_t>(255 - v);
          out[i] = v;
        }
      } else if (bits_ == 8) {
        for (std::uint32_t i = 0; i < w * samples_; ++i) {
          out[i] = invert && i % samples_ == 0 ? static_cast<std::uint8_t>(255 - in[i]) : in[i];
        }
      } else {
        for (std::uint32_t i = 0; i < w * samples_; ++i) {
          const std::uint16_t v = Load16(in + i * 2);
          Store16(out + i * 2,
                  invert && i % samples_ == 0 ? static_cast<std::uint16_t>(65535 - v) : v);
        }
      }
      return;
    case PHOTOMETRIC_RGB: {
      if (bits_ == 8 && samples_ == 3) {
        SwapRedBlue24(in, out, w);
        return;
      }
      const std::size_t size = bits_ / 8;
      const std::size_t step = size * samples_;
      std::memcpy(out, in, step * w);
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = out + x * step;
        // Swaps the first and third samples byte by byte, so R,G,B(,A) becomes B,G,R(,A) for both
        // 8-bit and 16-bit samples.
        for (std::size_t b = 0; b < size; ++b) std::swap(p[b], p[2 * size + b]);
      }
      return;
    }
    case PHOTOMETRIC_PALETTE:
      if (samples_ == 2) {
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint32_t index = in[x * 2];
          out[x * 4] = static_cast<std::uint8_t>(palette_alpha_colors_[index * 3]);
          out[x * 4 + 1] = static_cast<std::uint8_t>(palette_alpha_colors_[index * 3 + 1]);
          out[x * 4 + 2] = static_cast<std::uint8_t>(palette_alpha_colors_[index * 3 + 2]);
          out[x * 4 + 3] = in[x * 2 + 1];
        }
      } else if (bits_ == 2) {
        std::memset(out, 0, (std::size_t{w} + 1) / 2);
        for (std::uint32_t x = 0; x < w; ++x) {
          // Example: x = 5 reads in[1] shifted by 4 and ORs the value into the low nibble of
          // out[2]. The memset clears the nibbles first.
          const std::uint32_t value = (in[x / 4] >> (6 - 2 * (x % 4))) & 3u;
          out[x / 2] |= static_cast<std::uint8_t>(value << (x % 2 ? 0 : 4));
        }
      } else {
        std::memcpy(out, in, file_row_bytes_);
      }
      return;
    case PHOTOMETRIC_SEPARATED: {
      // The library keeps ink channels in the reverse of the file's order, alpha last.
      const std::size_t size = bits_ / 8;
      const std::size_t step = size * samples_;
      std::memcpy(out, in, step * w);
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = out + x * step;
        for (std::size_t b = 0; b < size; ++b) {
          // C,M,Y,K becomes K,Y,M,C, and a fifth (alpha) sample stays in place.
          std::swap(p[b], p[3 * size + b]);
          std::swap(p[size + b], p[2 * size + b]);
        }
      }
      return;
    }
    default:
      Raise(UnsupportedPixelFormatException());
  }
}

// Applies only to 4-sample RGB and to gray with alpha of at least 8 bits, and works on the
// converted row. Each colour becomes colour × max / alpha, rounded and clamped. For example, 64
// with alpha 128 gives (16320 + 64) / 128 = 128. Zero alpha gives zero colour.
void TiffFrameDecoder::Unpremultiply(std::uint8_t* row) const {
  const bool rgb = photometric_ == PHOTOMETRIC_RGB && samples_ == 4;
  const bool gray =
      (photometric_ == PHOTOMETRIC_MINISBLACK || photometric_ == PHOTOMETRIC_MINISWHITE) &&
      samples_ == 2 && bits_ >= 8;
  if (!rgb && !gray) return;
  const std::uint32_t colors = rgb ? 3 : 1;
  const std::uint32_t values = colors + 1;
  for (std::uint32_t x = 0; x < width_; ++x) {
    if (bits_ == 8) {
      std::uint8_t* p = row + std::size_t{x} * values;
      const std::uint32_t alpha = p[colors];
      for (std::uint32_t c = 0; c < colors; ++c) {
        p[c] = static_cast<std::uint8_t>(
            alpha == 0 ? 0 : std::min<std::uint32_t>(255, (p[c] * 255u + alpha / 2) / alpha));
      }
    } else {
      std::uint8_t* p = row + std::size_t{x} * values * 2;
      const std::uint32_t alpha = Load16(p + colors * 2);
      for (std::uint32_t c = 0; c < colors; ++c) {
        const std::uint32_t v = Load16(p + c * 2);
        Store16(p + c * 2,
                static_cast<std::uint16_t>(
                    alpha == 0 ? 0
                               : std::min<std::uint64_t>(
                                     65535, (std::uint64_t{v} * 65535 + alpha / 2) / alpha)));
      }
    }
  }
}

// Rejects data libtiff's RGBA interface cannot handle, then reads bands of tile or strip height
// into an ABGR-packed raster. Each pixel is written as B,G,R to match Format24bppRgb.
void TiffFrameDecoder::DecodeRgba() {
  TIFF* tif = tiff_->Get();
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message)) Raise(UnsupportedPixelFormatException());
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif, 1, message)) Raise(MediaCorruptedException());
  RgbaImageGuard guard{&image};
  // Rows as stored, as the other paths give them: libtiff would flip each band on its own,
  // and turning a picture by its Orientation tag is the caller's choice.
  image.req_orientation = image.orientation;
  std::uint32_t bandRows = 0;
  if (tiled_) {
    bandRows = tile_height_;
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bandRows);
  }
  // The clamp keeps a missing or huge RowsPerStrip from sizing the raster beyond the picture.
  bandRows = std::clamp<std::uint32_t>(bandRows, 1, height_);
  std::vector<std::uint32_t> raster(std::size_t{width_} * bandRows);
  std::vector<std::uint8_t> row(std::size_t{width_} * 3);
  for (std::uint32_t y = 0; y < height_; y += bandRows) {
    const std::uint32_t rows = std::min(bandRows, height_ - y);
    // row_offset makes each TIFFRGBAImageGet call start at the band's first row.
    image.row_offset = static_cast<int>(y);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster.data(), width_, rows)) Raise(MediaCorruptedException());
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t* in = raster.data() + std::size_t{width_} * r;
      for (std::uint32_t x = 0; x < width_; ++x) {
        row[x * 3] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
        row[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
        row[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
      }
      SetScanline(y + r, row.data());
      Events().UpdateEvents(1);
    }
  }
}

}  // namespace Pixova
