/*
 * Encodes one bitmap frame through a JpegCompressor writing to the frame's writer.
 * EncodeFrameInternal picks the libjpeg input space from the pixel format and sets the defaults
 * and density. It applies either copied coding parameters or the quality, starts compression,
 * writes the EXIF, IPTC and ICC markers, and then feeds converted rows one at a time. Each libjpeg
 * call goes through JpegCall, so a libjpeg error becomes EncodeFailure's exception.
 */
#include "pixova/metadata/jpeg/JpegFrameEncoder.h"

#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/jpeg/JpegMarkers.h"

namespace Pixova {
namespace {

// Rounds up and clamps to the 16-bit density field: 72.3 gives 73, 1e6 gives 65535, a negative
// value gives 0.
JDIMENSION Density(double dpi) {
  return static_cast<JDIMENSION>(std::clamp(std::ceil(dpi), 0.0, 65535.0));
}

}  // namespace

std::exception_ptr JpegFrameEncoder::EncodeFailure(j_common_ptr info) {
  // Only a bad marker length keeps libjpeg's own message text; every other error becomes
  // UnexpectedException.
  if (info->err->msg_code == JERR_BAD_LENGTH) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    return Recorded(JpegMarkerException(com::Utf8ToUtf16(text)));
  }
  return Recorded(UnexpectedException());
}

void JpegFrameEncoder::SetQuality(std::int32_t quality) {
  // Example: 150 becomes 100 and -5 becomes 0.
  quality_ = std::clamp(quality, 0, 100);
}

PixelFormat JpegFrameEncoder::GetAppropriatePixelFormat(PixelFormat format) const {
  if (IsGrayscalePixelFormat(format)) return Format8bppGrayscale;
  if (IsCmykPixelFormat(format)) return Format32bppCmyk;
  return Format24bppRgb;
}

void JpegFrameEncoder::WriteExifData(jpeg_compress_struct& info) {
  JpegMarkers::WriteExif(info, exif_);
}

void JpegFrameEncoder::WriteIptcData(jpeg_compress_struct& info) {
  JpegMarkers::WriteIptc(info, iptc_);
}

void JpegFrameEncoder::WriteColorProfile(jpeg_compress_struct& info, const std::string& path) {
  JpegMarkers::WriteIccProfile(info, LoadColorProfile(path));
}

void JpegFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  const PixelFormat format = bitmap.GetPixelFormat();
  int components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  if (format == Format24bppRgb) {
    components = 3;
    space = JCS_RGB;
  } else if (format == Format8bppGrayscale) {
    components = 1;
    space = JCS_GRAYSCALE;
  } else if (format == Format32bppCmyk) {
    components = 4;
    space = JCS_CMYK;
  } else {
    // Raised before anything is written to the writer.
    Raise(UnsupportedPixelFormatException());
  }
  frame_written_ = true;
  JpegCompressor compressor(GetWriter(), &EncodeFailure);
  jpeg_compress_struct& info = compressor.Get();
  // The input space and component count must be set before jpeg_set_defaults, which chooses its
  // defaults from them.
  info.in_color_space = space;
  info.input_components = components;
  info.image_width = bitmap.GetWidth();
  info.image_height = bitmap.GetHeight();
  JpegCall(info, [&] { jpeg_set_defaults(&info); });
  // Set after jpeg_set_defaults, which would overwrite it; unit 1 means dots per inch.
  info.density_unit = 1;
  info.X_density = static_cast<UINT16>(Density(bitmap.GetHorizontalResolution()));
  info.Y_density = static_cast<UINT16>(Density(bitmap.GetVerticalResolution()));
  if (coding_) {
    coding_->ApplyTo(info);
  } else {
    // TRUE limits the quantisation tables to baseline values.
    JpegCall(info, [&] { jpeg_set_quality(&info, quality_, TRUE); });
    if (quality_ >= kFullChromaQuality && info.jpeg_color_space == JCS_YCbCr) {
      // The defaults sample luma 2x2 against chroma; equal factors keep every chroma sample.
      info.comp_info[0].h_samp_factor = 1;
      info.comp_info[0].v_samp_factor = 1;
    }
  }
  JpegCall(info, [&] { jpeg_start_compress(&info, TRUE); });
  // Markers must follow jpeg_start_compress and precede the first scanline.
  WriteExifData(info);
  WriteIptcData(info);
  if (!bitmap.GetProfileName().empty()) WriteColorProfile(info, bitmap.GetProfileName());

  // YCCK only comes from coding parameters; its decode is inverted like CMYK's.
  const bool invert =
      cmyk_inversion_ && (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
  // A copy per row, because the bitmap is const and the conversion below works in place.
  std::vector<std::uint8_t> work(bitmap.GetStride());
  const std::size_t rowBytes = std::size_t{bitmap.GetWidth()} * components;
  for (std::uint32_t y = 0; y < bitmap.GetHeight(); ++y) {
    std::memcpy(work.data(), bitmap.GetScanlineRef(y), rowBytes);
    std::uint8_t* p = work.data();
    std::uint8_t* end = p + rowBytes;
    if (components == 3) {
      // Bitmap BGR becomes the RGB libjpeg expects.
      for (; p < end; p += 3) std::swap(p[0], p[2]);
    } else if (components == 4) {
      // Reverses the bitmap's byte order into C M Y K and, when inverting, stores 255 minus each
      // value, matching the inverted CMYK the decoder undoes.
      for (; p < end; p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
        if (invert) {
          for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(255 - p[i]);
        }
      }
    }
    JSAMPROW row = work.data();
    JpegCall(info, [&] { jpeg_write_scanlines(&info, &row, 1); });
    Events().UpdateEvents(1);
  }
  // Writes the end-of-image marker and flushes through the compressor's destination.
  JpegCall(info, [&] { jpeg_finish_compress(&info); });
}

}  // namespace Pixova
