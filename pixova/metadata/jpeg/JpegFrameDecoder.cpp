/*
 * Decodes a JPEG frame in two passes, each from offset 0 with a fresh JpegDecompressor. ReadHeader
 * reads only the header: it takes the size, copies the EXIF, IPTC and ICC data out of libjpeg's
 * saved markers, and works out the resolution. It then drops the decompressor. DecodeFrameInternal
 * builds a new one, starts decompression (optionally at a reduced scale for thumbnails), and
 * converts each scanline to the bitmap's byte order. It reports progress in frame rows. Both
 * passes destroy the decompressor on success and on failure.
 */
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/jpeg/JpegMarkers.h"

namespace Pixova {
namespace {

#ifdef JCS_EXTENSIONS
// With libjpeg-turbo's extensions libjpeg writes BGR directly; otherwise it writes RGB and the
// scanline loop swaps red and blue.
constexpr J_COLOR_SPACE kBgrOutput = JCS_EXT_BGR;
#else
constexpr J_COLOR_SPACE kBgrOutput = JCS_RGB;
#endif
// The TIFF/EXIF XResolution and YResolution tag numbers, read from the primary IFD.
constexpr std::uint16_t kTagXResolution = 282;
constexpr std::uint16_t kTagYResolution = 283;

}  // namespace

JpegFrameDecoder::~JpegFrameDecoder() = default;

// Any colour space other than grayscale, CMYK and YCCK (YCbCr, RGB, unknown) decodes to 24-bit
// RGB.
PixelFormat JpegFrameDecoder::DecodedPixelFormat(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return Format8bppGrayscale;
    case JCS_CMYK:
    case JCS_YCCK:
      return Format32bppCmyk;
    default:
      return Format24bppRgb;
  }
}

// Every libjpeg error while decoding becomes MediaCorruptedException; out-of-memory is turned into
// MemoryException earlier, in ErrorExit.
std::exception_ptr JpegFrameDecoder::DecodeFailure(j_common_ptr) {
  return Recorded(MediaCorruptedException());
}

const std::vector<std::uint8_t>* JpegFrameDecoder::GetRawExifData() const {
  return has_exif_ ? &exif_ : nullptr;
}

const std::vector<std::uint8_t>* JpegFrameDecoder::GetRawIptcData() const {
  return has_iptc_ ? &iptc_ : nullptr;
}

const std::vector<std::uint8_t>* JpegFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

void JpegFrameDecoder::CreateDecompressStruct(bool start) {
  // The old decompressor is destroyed before seeking, so no libjpeg object is still tied to the
  // reader when it moves back to offset 0.
  decompressor_.reset();
  GetReader().Seek(0);
  decompressor_ = std::make_unique<JpegDecompressor>(GetReader(), &DecodeFailure, strict_);
  jpeg_decompress_struct& info = decompressor_->Get();
  // Must precede jpeg_read_header; otherwise marker_list would hold none of the APP markers read
  // later.
  JpegMarkers::SaveMarkers(info);
  JpegCall(info, [&] { jpeg_read_header(&info, TRUE); });
  pixel_format_ = DecodedPixelFormat(info.jpeg_color_space);
  if (pixel_format_ == Format8bppGrayscale) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (pixel_format_ == Format32bppCmyk) {
    info.out_color_space = JCS_CMYK;
  } else {
    // libjpeg-turbo writes the bitmap's blue-green-red order itself.
    info.out_color_space = kBgrOutput;
  }
  // The scale must be set after the header gives the image size and before jpeg_start_decompress
  // fixes the output size.
  if (start && IsThumbnailMode() && IsScaledThumbnailDecode()) ChooseThumbnailScale();
  if (start) JpegCall(info, [&] { jpeg_start_decompress(&info); });
}

void JpegFrameDecoder::ChooseThumbnailScale() {
  // libjpeg scales by M/8 inside the inverse DCT, which costs less than decoding at full
  // size and averages like a box filter. The smallest scale whose output still covers the
  // thumbnail (times the margin the thumbnailer asks for) keeps the thumbnail's quality and
  // lets the thumbnailer finish the job; full size when no smaller scale does.
  jpeg_decompress_struct& info = decompressor_->Get();
  std::uint32_t width = GetThumbnailBoxWidth();
  std::uint32_t height = GetThumbnailBoxHeight();
  // width and height are used as they stand after this call.
  CalculateThumbnailDimensions(info.image_width, info.image_height, width, height);
  const std::uint64_t margin = GetScaledDecodeMargin();
  info.scale_denom = 8;
  // Tries 1/8, 2/8 … 8/8 and stops at the first fit. Example: 4000x3000 with a 160x120 target and
  // margin 2 needs at least 320x240, and 1/8 already gives 500x375. If none fits, the loop ends at
  // 8/8, full size.
  for (unsigned int eighths = 1; eighths <= 8; ++eighths) {
    info.scale_num = eighths;
    JpegCall(info, [&] { jpeg_calc_output_dimensions(&info); });
    if (info.output_width >= width * margin && info.output_height >= height * margin) break;
  }
  SetDecodedSize(info.output_width, info.output_height);
}

void JpegFrameDecoder::ReadHeader() {
  try {
    CreateDecompressStruct(false);
    const jpeg_decompress_struct& info = decompressor_->Get();
    width_ = info.image_width;
    height_ = info.image_height;
    frame_count_ = 1;
    // The saved marker data lives in libjpeg's memory, so these calls copy it out before the reset
    // below frees it.
    ExtractRawExif();
    SaveRawIptcData();
    ReadResolution();
    ExtractColorProfile();
  } catch (...) {
    decompressor_.reset();
    throw;
  }
  decompressor_.reset();
}

void JpegFrameDecoder::ExtractRawExif() {
  const auto block = JpegMarkers::FindExifBlock(decompressor_->Get());
  has_exif_ = block.has_value();
  exif_.clear();
  if (block) exif_.assign(block->begin(), block->end());
}

void JpegFrameDecoder::SaveRawIptcData() {
  // A damaged resource section loses the IPTC block, not the picture.
  const auto block = JpegMarkers::FindIptcBlock(decompressor_->Get());
  has_iptc_ = block.has_value();
  iptc_.clear();
  if (block) iptc_.assign(block->begin(), block->end());
}

void JpegFrameDecoder::ExtractColorProfile() {
  profile_ = JpegMarkers::AssembleIccProfile(decompressor_->Get());
}

void JpegFrameDecoder::ReadResolution() {
  if (!decompressor_) Raise(NotInitializedException(u"jpeg_decompress_struct"));
  const jpeg_decompress_struct& info = decompressor_->Get();
  // Density unit 0 with 1:1 is JFIF's "no real density" default. Unit 2 is dots per centimetre:
  // 118 × 2.54 gives 299.72 dpi. Other unit-0 values are taken as they stand.
  if (info.density_unit != 0 || info.X_density != 1 || info.Y_density != 1) {
    const double scale = info.density_unit == 2 ? 2.54 : 1.0;
    horizontal_resolution_ = info.X_density * scale;
    vertical_resolution_ = info.Y_density * scale;
    return;
  }
  // Without a JFIF density, 72 dpi is the default, overridden by the EXIF tags where present.
  horizontal_resolution_ = 72.0;
  vertical_resolution_ = 72.0;
  ExifDataStorage exif;
  if (!GetExifData(&exif)) return;
  // Leaves value unchanged for a missing or empty entry, a zero denominator or any other type.
  const auto number = [&](std::uint16_t tag, double& value) {
    const ExifEntry* entry = exif.Data().FindEntry(ExifIfd::Primary, tag);
    if (!entry || entry->count == 0) return;
    if (entry->type == ExifDataType::Rational) {
      const UnsignedRational r = entry->RationalAt(0);
      if (r.denominator != 0) value = static_cast<double>(r.numerator) / r.denominator;
    } else if (entry->type == ExifDataType::SRational) {
      const Rational r = entry->SignedRationalAt(0);
      if (r.denominator != 0) value = static_cast<double>(r.numerator) / r.denominator;
    } else if (entry->type == ExifDataType::Short || entry->type == ExifDataType::Long) {
      value = entry->UnsignedAt(0);
    }
  };
  number(kTagXResolution, horizontal_resolution_);
  number(kTagYResolution, vertical_resolution_);
}

void JpegFrameDecoder::DecodeFrameInternal() {
  try {
    PassLibraryExceptions([this] {
      CreateDecompressStruct(true);
      jpeg_decompress_struct& info = decompressor_->Get();
      BitmapData& bitmap = CreateBitmapData();
      if (!IsThumbnailMode()) {
        if (!profile_.empty()) bitmap.SetProfile(profile_.data(), profile_.size());
        bitmap.SetHorizontalResolution(horizontal_resolution_);
        bitmap.SetVerticalResolution(vertical_resolution_);
      }
      const std::uint32_t stride =
          CalculateStride(info.output_width, GetPixelFormatSize(pixel_format_), 4);
      // JPOOL_IMAGE memory is released by libjpeg itself, so the row needs no freeing here.
      JSAMPARRAY rows = JpegCall(info, [&] {
        return (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, stride,
                                         1);
      });
      if (!rows) Raise(MemoryException());
      const bool cmyk = info.out_color_space == JCS_CMYK;
      const int channels = info.output_components;
      while (info.output_scanline < info.output_height) {
        const std::uint32_t row = info.output_scanline;
        if (JpegCall(info, [&] { return jpeg_read_scanlines(&info, rows, 1); }) != 1) {
          Raise(MediaCorruptedException());
        }
        std::uint8_t* p = rows[0];
        const std::uint8_t* end = p + std::size_t{info.output_width} * channels;
        // Reached only when kBgrOutput fell back to JCS_RGB: swapping bytes 0 and 2 turns RGB into
        // BGR.
        if (channels == 3 && info.out_color_space == JCS_RGB) {
          for (; p < end; p += 3) std::swap(p[0], p[2]);
        } else if (channels == 4) {
          // Reverses the four bytes (C M Y K becomes K Y M C), and for CMYK output also inverts
          // each, 0 becoming 255.
          for (; p < end; p += 4) {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
            if (cmyk) {
              p[0] = static_cast<std::uint8_t>(255 - p[0]);
              p[1] = static_cast<std::uint8_t>(255 - p[1]);
              p[2] = static_cast<std::uint8_t>(255 - p[2]);
              p[3] = static_cast<std::uint8_t>(255 - p[3]);
            }
          }
        }
        SetScanline(row, rows[0]);
        // Scaled rows stand for several rows of the frame.
        const std::uint64_t done =
            std::uint64_t{info.output_scanline} * height_ / info.output_height;
        // Example: height_ 1000 decoded at 125 rows reports 8 per row, and the sum over all rows
        // is always height_.
        const std::uint64_t before = std::uint64_t{row} * height_ / info.output_height;
        Events().UpdateEvents(static_cast<std::int32_t>(done - before));
      }
    });
  } catch (...) {
    decompressor_.reset();
    throw;
  }
  decompressor_.reset();
}

void JpegFrameDecoder::Reset() {
  // Frees any libjpeg object still open.
  decompressor_.reset();
}

}  // namespace Pixova
