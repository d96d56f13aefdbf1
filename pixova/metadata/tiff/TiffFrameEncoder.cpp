/*
 * Writes a single bitmap as a one-directory TIFF. The bitmap is first converted to a format that
 * LayoutOf can describe, and the tags, colormap, IPTC and descriptive EXIF entries are set on a
 * TiffLibWriter. The rows are then written in file sample order. When EXIF or GPS tables exist,
 * they are written as custom directories after the image, and the main directory is reopened to
 * store their real offsets. The writer's bytes are copied to the output only at the end.
 */
#include "pixova/metadata/tiff/TiffFrameEncoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/jpeg/JpegFrameEncoder.h"
#include "pixova/metadata/tiff/TiffLibWriter.h"

namespace Pixova {
namespace {

// How a pixel format is laid out in the file.
struct TiffLayout {
  std::uint16_t photometric;
  std::uint16_t bits;
  std::uint16_t samples;
  // Whether the last sample is (unassociated) alpha.
  bool alpha;
};

// 16bppAGrayscale is stored as two 8-bit samples, and 32bppAGrayscale as two 16-bit samples.
// Formats not listed raise.
TiffLayout LayoutOf(PixelFormat format) {
  switch (format) {
    case Format1bppIndexed:
      return {PHOTOMETRIC_PALETTE, 1, 1, false};
    case Format4bppIndexed:
      return {PHOTOMETRIC_PALETTE, 4, 1, false};
    case Format8bppIndexed:
      return {PHOTOMETRIC_PALETTE, 8, 1, false};
    case Format8bppGrayscale:
      return {PHOTOMETRIC_MINISBLACK, 8, 1, false};
    case Format16bppGrayscale:
      return {PHOTOMETRIC_MINISBLACK, 16, 1, false};
    case Format16bppAGrayscale:
      return {PHOTOMETRIC_MINISBLACK, 8, 2, true};
    case Format32bppAGrayscale:
      return {PHOTOMETRIC_MINISBLACK, 16, 2, true};
    case Format24bppRgb:
      return {PHOTOMETRIC_RGB, 8, 3, false};
    case Format48bppRgb:
      return {PHOTOMETRIC_RGB, 16, 3, false};
    case Format32bppArgb:
      return {PHOTOMETRIC_RGB, 8, 4, true};
    case Format64bppArgb:
      return {PHOTOMETRIC_RGB, 16, 4, true};
    case Format32bppCmyk:
      return {PHOTOMETRIC_SEPARATED, 8, 4, false};
    case Format64bppCmyk:
      return {PHOTOMETRIC_SEPARATED, 16, 4, false};
    case Format40bppCmyka:
      return {PHOTOMETRIC_SEPARATED, 8, 5, true};
    case Format80bppCmyka:
      return {PHOTOMETRIC_SEPARATED, 16, 5, true};
    default:
      Raise(UnsupportedPixelFormatException());
  }
}

// Any other code, including None, gives uncompressed data.
std::uint16_t TiffCompression(std::int32_t compression) {
  switch (compression) {
    case FrameCompressionPackBits:
      return COMPRESSION_PACKBITS;
    case FrameCompressionJpeg:
      return COMPRESSION_JPEG;
    case FrameCompressionDeflate:
      return COMPRESSION_DEFLATE;
    case FrameCompressionLzw:
      return COMPRESSION_LZW;
    default:
      return COMPRESSION_NONE;
  }
}

// A null map has no translucent entries.
bool HasTranslucentEntries(const ColorMap* map) {
  if (!map) return false;
  for (std::uint32_t i = 0; i < map->GetEntriesCount(); ++i) {
    if (map->GetAlpha(i) != 255) return true;
  }
  return false;
}

// Tags of the primary directory that describe the picture rather than its layout.
constexpr std::uint16_t kDescriptiveTags[] = {269, 270, 271, 272, 274,  285,
                                              305, 306, 315, 316, 33432};

// Sets one entry through libtiff's description of the field, converting its values to the
// type libtiff keeps. Entries whose type cannot be converted are left out.
bool SetEntry(TIFF* tif, std::uint16_t tag, const ExifEntry& entry) {
  // Unknown tags and empty entries are skipped. The field's type, count passing and fixed count
  // decide which TIFFSetField form follows.
  const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
  if (!field || entry.count == 0) return false;
  const TIFFDataType type = TIFFFieldDataType(field);
  const bool passCount = TIFFFieldPassCount(field) != 0;
  const int writeCount = TIFFFieldWriteCount(field);
  if (type == TIFF_ASCII) {
    if (entry.type != ExifDataType::Ascii) return false;
    const std::string text(entry.Text());
    if (passCount) {
      // The passed count includes the terminating NUL.
      return TIFFSetField(tif, tag, static_cast<std::uint32_t>(text.size() + 1), text.c_str()) != 0;
    }
    return TIFFSetField(tif, tag, text.c_str()) != 0;
  }
  const bool entryRational =
      entry.type == ExifDataType::Rational || entry.type == ExifDataType::SRational;
  const bool entryText = entry.type == ExifDataType::Ascii;
  const int size = TIFFFieldSetGetSize(field);
  const bool real =
      type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
  // Text cannot fill numeric fields, and rationals fill only real-valued fields. Field sizes
  // outside 1..8 bytes are not handled.
  if (entryText || (entryRational && !real) || size <= 0 || size > 8) return false;
  const std::uint32_t count = entry.count;
  std::vector<std::uint8_t> values(std::size_t{count} * static_cast<std::size_t>(size));
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* at = values.data() + std::size_t{i} * size;
    if (real) {
      double value = 0;
      if (entry.type == ExifDataType::Rational) {
        const UnsignedRational r = entry.RationalAt(i);
        // A zero denominator gives 0 instead of dividing. Example: 1/3 becomes 0.333…, stored as a
        // float when the field keeps 4 bytes.
        value = r.denominator ? double(r.numerator) / r.denominator : 0.0;
      } else if (entry.type == ExifDataType::SRational) {
        const Rational r = entry.SignedRationalAt(i);
        value = r.denominator ? double(r.numerator) / r.denominator : 0.0;
      } else if (entry.type == ExifDataType::SLong) {
        value = static_cast<std::int32_t>(entry.UnsignedAt(i));
      } else {
        value = entry.UnsignedAt(i);
      }
      if (size == 8) {
        std::memcpy(at, &value, 8);
      } else {
        const auto single = static_cast<float>(value);
        std::memcpy(at, &single, 4);
      }
    } else {
      const std::uint64_t value = entry.UnsignedAt(i);
      std::memcpy(at, &value, static_cast<std::size_t>(size));  // little-endian host
    }
  }
  if (passCount) {
    // libtiff expects a 32-bit count for some fields and a 16-bit count for the others, hence the
    // 65535 limit.
    if (TIFFFieldSetGetCountSize(field) == 4) {
      return TIFFSetField(tif, tag, count, values.data()) != 0;
    }
    if (count > 0xFFFF) return false;
    return TIFFSetField(tif, tag, static_cast<int>(count), values.data()) != 0;
  }
  // Single values are passed by value. Through varargs, 1- and 2-byte integers travel as int and
  // floats as double.
  if (writeCount == 1) {
    if (real) {
      double value = 0;
      if (size == 8) {
        std::memcpy(&value, values.data(), 8);
      } else {
        float single = 0;
        std::memcpy(&single, values.data(), 4);
        value = single;
      }
      return TIFFSetField(tif, tag, value) != 0;
    }
    std::uint64_t value = 0;
    std::memcpy(&value, values.data(), static_cast<std::size_t>(size));
    if (size == 8) return TIFFSetField(tif, tag, value) != 0;
    if (size == 4) return TIFFSetField(tif, tag, static_cast<std::uint32_t>(value)) != 0;
    return TIFFSetField(tif, tag, static_cast<int>(value)) != 0;
  }
  // A fixed number of values passed as an array.
  if (writeCount <= 0 || count < static_cast<std::uint32_t>(writeCount)) return false;
  return TIFFSetField(tif, tag, values.data()) != 0;
}

// Writes one EXIF or GPS table as a custom directory; returns its offset.
std::uint64_t WriteSubDirectory(TiffLibWriter& writer, const ExifData::Table& table,
                                bool exifDirectory, bool withMakerNote) {
  TIFF* tif = writer.Get();
  // Creating a custom directory drops the values of the one before without freeing them.
  TIFFFreeDirectory(tif);
  // These two answer 0 on success.
  writer.Check((exifDirectory ? TIFFCreateEXIFDirectory(tif) : TIFFCreateGPSDirectory(tif)) == 0);
  for (const auto& [tag, entry] : table) {
    // The interoperability pointer would point nowhere in this file.
    if (exifDirectory && tag == 40965) continue;
    if (exifDirectory && tag == ExifData::kMakerNoteTag && !withMakerNote) continue;
    SetEntry(tif, tag, entry);
  }
  std::uint64_t offset = 0;
  writer.Check(TIFFWriteCustomDirectory(tif, &offset));
  return offset;
}

}  // namespace

// Only these five codes are accepted; anything else raises.
void TiffFrameEncoder::SetCompression(std::int32_t compression) {
  switch (compression) {
    case FrameCompressionNone:
    case FrameCompressionPackBits:
    case FrameCompressionJpeg:
    case FrameCompressionDeflate:
    case FrameCompressionLzw:
      compression_ = compression;
      return;
    default:
      Raise(CompressionTypeException());
  }
}

void TiffFrameEncoder::SetQuality(std::int32_t quality) {
  // Example: 150 becomes 100 and -5 becomes 0.
  quality_ = std::clamp(quality, 0, 100);
}

// JPEG only holds 8-bit gray, CMYK or RGB, so alpha and deeper samples are dropped. Otherwise,
// formats without a TIFF layout map to the nearest one, with premultiplied alpha made straight.
PixelFormat TiffFrameEncoder::GetAppropriatePixelFormat(PixelFormat format) const {
  if (compression_ == FrameCompressionJpeg) {
    if (IsGrayscalePixelFormat(format)) return Format8bppGrayscale;
    if (IsCmykPixelFormat(format)) return Format32bppCmyk;
    return Format24bppRgb;
  }
  switch (format) {
    case Format16bppRgb555:
    case Format16bppRgb565:
    case Format32bppRgb:
      return Format24bppRgb;
    case Format16bppArgb1555:
    case Format32bppPArgb:
      return Format32bppArgb;
    case Format64bppPArgb:
      return Format64bppArgb;
    default:
      return format;
  }
}

void TiffFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  if (compression_ == FrameCompressionLzw && !IsLzwEnabled()) Raise(LzwException());
  // The flag is set before any conversion or write that might raise.
  frame_written_ = true;
  PixelFormat target = GetAppropriatePixelFormat(bitmap.GetPixelFormat());
  // A TIFF palette has no alpha: such palettes are written as RGBA.
  if (IsIndexedPixelFormat(target) && HasTranslucentEntries(bitmap.GetColorMap())) {
    target = Format32bppArgb;
  }
  std::unique_ptr<BitmapData> converted;
  // `converted` owns the new bitmap when one is needed, and `source` refers to either it or the
  // input.
  const BitmapData& source = ConvertTo(bitmap, target, converted);
  const PixelFormat format = source.GetPixelFormat();
  TiffLayout layout = LayoutOf(format);
  const std::uint32_t width = source.GetWidth();
  const std::uint32_t height = source.GetHeight();
  const bool jpeg = compression_ == FrameCompressionJpeg;
  const ColorMap* map = source.GetColorMap();
  if (layout.photometric == PHOTOMETRIC_PALETTE && (!map || map->GetEntriesCount() == 0)) {
    Raise(PaletteException());
  }
  // Black-and-white pictures are bilevel images rather than two-colour palettes.
  if (format == Format1bppIndexed && map->GetEntriesCount() == 2) {
    const std::uint32_t first = map->GetEntryArgb(0) & 0xFFFFFF;
    const std::uint32_t second = map->GetEntryArgb(1) & 0xFFFFFF;
    if (first == 0 && second == 0xFFFFFF) layout.photometric = PHOTOMETRIC_MINISBLACK;
    if (first == 0xFFFFFF && second == 0) layout.photometric = PHOTOMETRIC_MINISWHITE;
  }

  std::vector<std::uint8_t> profile;
  if (!bitmap.GetProfileName().empty()) profile = LoadColorProfile(bitmap.GetProfileName());

  TiffLibWriter writer;
  TIFF* tif = writer.Get();
  writer.Check(TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width));
  writer.Check(TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height));
  writer.Check(TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits));
  writer.Check(TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples));
  writer.Check(TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
  writer.Check(TIFFSetField(tif, TIFFTAG_COMPRESSION, TiffCompression(compression_)));
  // JPEG RGB is stored as YCbCr. JPEGCOLORMODE_RGB makes libtiff take RGB scanlines and convert
  // them itself.
  const bool ycbcr = jpeg && layout.photometric == PHOTOMETRIC_RGB;
  writer.Check(
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, ycbcr ? PHOTOMETRIC_YCBCR : layout.photometric));
  if (jpeg) {
    writer.Check(TIFFSetField(tif, TIFFTAG_JPEGQUALITY, quality_));
    if (ycbcr) writer.Check(TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB));
    // As in JPEG files: full colour from the quality up where other encoders keep it.
    if (ycbcr && quality_ >= JpegFrameEncoder::kFullChromaQuality) {
      // 1×1 subsampling means every pixel keeps its own chroma.
      writer.Check(TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1));
    }
  }
  // Differences between neighbours compress far better than the samples of photographs.
  if ((compression_ == FrameCompressionDeflate || compression_ == FrameCompressionLzw) &&
      layout.bits >= 8 && layout.photometric != PHOTOMETRIC_PALETTE) {
    writer.Check(TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL));
  }
  if (layout.photometric == PHOTOMETRIC_SEPARATED) {
    writer.Check(TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK));
  }
  if (layout.alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    writer.Check(TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra));
  }
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    // Entries past the map's count stay 0. Multiplying by 257 scales 8-bit values to 16 bits (255
    // × 257 = 65535), which the decoder reads back as the high byte.
    const std::uint32_t entries = 1u << layout.bits;
    std::vector<std::uint16_t> red(entries), green(entries), blue(entries);
    for (std::uint32_t i = 0; i < entries && i < map->GetEntriesCount(); ++i) {
      const std::uint32_t argb = map->GetEntryArgb(i);
      red[i] = static_cast<std::uint16_t>(((argb >> 16) & 0xFF) * 257);
      green[i] = static_cast<std::uint16_t>(((argb >> 8) & 0xFF) * 257);
      blue[i] = static_cast<std::uint16_t>((argb & 0xFF) * 257);
    }
    writer.Check(TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()));
  }
  // Passing 0 lets libtiff choose its default strip size.
  writer.Check(TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)));
  writer.Check(TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
  writer.Check(TIFFSetField(tif, TIFFTAG_XRESOLUTION, source.GetHorizontalResolution()));
  writer.Check(TIFFSetField(tif, TIFFTAG_YRESOLUTION, source.GetVerticalResolution()));
  if (!profile.empty()) {
    writer.Check(TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()),
                              profile.data()));
  }

  const std::vector<std::uint8_t> iptc = iptc_.Serialize();
  if (!iptc.empty()) {
    // Older libtiff declares the tag as 32-bit words, newer as bytes.
    const TIFFField* field = TIFFFindField(tif, TIFFTAG_RICHTIFFIPTC, TIFF_ANY);
    if (field && TIFFFieldDataType(field) == TIFF_LONG) {
      // The bytes are padded with zeros to whole words: 10 bytes become 3 words.
      std::vector<std::uint32_t> words((iptc.size() + 3) / 4, 0);
      std::memcpy(words.data(), iptc.data(), iptc.size());
      writer.Check(TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(words.size()),
                                words.data()));
    } else {
      writer.Check(TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, static_cast<std::uint32_t>(iptc.size()),
                                iptc.data()));
    }
  }

  // Only the listed tags of the primary table are copied; the other primary entries are not
  // written.
  const ExifData& exif = exif_.Data();
  const bool writeExif = !exif_.IsEmpty() && !exif.GetTable(ExifIfd::Exif).empty();
  const bool writeGps = !exif_.IsEmpty() && !exif.GetTable(ExifIfd::Gps).empty();
  if (!exif_.IsEmpty()) {
    for (std::uint16_t tag : kDescriptiveTags) {
      if (const ExifEntry* entry = exif.FindEntry(ExifIfd::Primary, tag))
        SetEntry(tif, tag, *entry);
    }
  }
  // Placeholders, so that the directory keeps its size when the offsets are filled in.
  if (writeExif) writer.Check(TIFFSetField(tif, TIFFTAG_EXIFIFD, std::uint64_t{0}));
  if (writeGps) writer.Check(TIFFSetField(tif, TIFFTAG_GPSIFD, std::uint64_t{0}));

  const std::size_t rowBytes = (std::size_t{width} * layout.bits * layout.samples + 7) / 8;
  std::vector<std::uint8_t> row(rowBytes);
  const std::size_t sampleBytes = layout.bits / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(row.data(), source.GetScanlineRef(y), rowBytes);
    // The bitmap keeps blue before red, and inks in the reverse of the file's order.
    if (layout.photometric == PHOTOMETRIC_RGB || layout.photometric == PHOTOMETRIC_SEPARATED) {
      const std::size_t step = sampleBytes * layout.samples;
      const bool cmyk = layout.photometric == PHOTOMETRIC_SEPARATED;
      for (std::uint8_t* p = row.data(); p < row.data() + rowBytes; p += step) {
        for (std::size_t b = 0; b < sampleBytes; ++b) {
          if (cmyk) {
            std::swap(p[b], p[3 * sampleBytes + b]);
            std::swap(p[sampleBytes + b], p[2 * sampleBytes + b]);
          } else {
            std::swap(p[b], p[2 * sampleBytes + b]);
          }
        }
      }
    }
    // TIFFWriteScanline answers 1 on success.
    writer.Check(TIFFWriteScanline(tif, row.data(), y, 0) == 1);
    Events().UpdateEvents(1);
  }
  // This writes the image directory with the zero placeholders. Its offsets can be filled in only
  // after the sub-directories exist.
  writer.Check(TIFFWriteDirectory(tif));

  if (writeExif || writeGps) {
    const std::uint64_t exifOffset =
        writeExif
            ? WriteSubDirectory(writer, exif.GetTable(ExifIfd::Exif), true, exif.WriteMakerNote())
            : 0;
    const std::uint64_t gpsOffset =
        writeGps ? WriteSubDirectory(writer, exif.GetTable(ExifIfd::Gps), false, false) : 0;
    // Returning to directory 0 and rewriting it stores the real offsets in the placeholder
    // entries.
    writer.Check(TIFFSetDirectory(tif, 0));
    if (writeExif) writer.Check(TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset));
    if (writeGps) writer.Check(TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset));
    writer.Check(TIFFRewriteDirectory(tif));
  }
  // The TIFF is built whole in the writer and only then copied to the output, so a Check failure
  // earlier leaves the output untouched.
  const std::vector<std::uint8_t> data = writer.Close();
  GetWriter().WriteBytes(data.data(), data.size());
}

}  // namespace Pixova
