#include "pixova/metadata/jpeg/JpegFrameDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/AdobeResourceBlockIterator.h"
#include "pixova/metadata/jpeg/JpegMarkers.h"

namespace Pixova {
namespace {

using namespace JpegMarkers;

#ifdef JCS_EXTENSIONS
constexpr J_COLOR_SPACE kBgrOutput = JCS_EXT_BGR;
#else
constexpr J_COLOR_SPACE kBgrOutput = JCS_RGB;
#endif
constexpr std::uint16_t kTagXResolution = 282;
constexpr std::uint16_t kTagYResolution = 283;

bool StartsWith(const jpeg_saved_marker_ptr marker, const std::uint8_t* prefix, std::size_t size) {
  return marker->data_length >= size && std::memcmp(marker->data, prefix, size) == 0;
}

}  // namespace

JpegFrameDecoder::~JpegFrameDecoder() = default;

void JpegFrameDecoder::JpegLibErrorExitDecode(j_common_ptr) {
  Raise(MediaCorruptedException());
}

void JpegFrameDecoder::JpegLibOutputMessage(j_common_ptr info) {
  if (JpegDecompressor::IsStrict(info)) Raise(MediaCorruptedException());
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

bool JpegFrameDecoder::GetExifData(ExifDataStorage* pData) const {
  if (!pData) Raise(ArgumentNullPointerException(u"pData"));
  pData->Data().Clear();
  if (!has_exif_) return false;
  const bool parsed = CatchAll([&] { pData->Data().Initialize(exif_); });
  if (!parsed) pData->Data().Clear();
  return parsed;
}

bool JpegFrameDecoder::GetIptcData(IptcDataStorage* pData) const {
  if (!pData) Raise(ArgumentNullPointerException(u"pData"));
  pData->Clear();
  if (!has_iptc_) return false;
  const bool parsed = CatchAll([&] { pData->Initialize(iptc_); });
  if (!parsed) pData->Clear();
  return parsed;
}

void JpegFrameDecoder::CreateDecompressStruct(bool start) {
  decompressor_.reset();
  GetReader().Seek(0);
  decompressor_ = std::make_unique<JpegDecompressor>(GetReader(), &JpegLibErrorExitDecode,
                                                     &JpegLibOutputMessage, strict_);
  jpeg_decompress_struct& info = decompressor_->Get();
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 13, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      pixel_format_ = Format8bppGrayscale;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      pixel_format_ = Format32bppCmyk;
      break;
    default:
      // libjpeg-turbo writes the bitmap's blue-green-red order itself.
      info.out_color_space = kBgrOutput;
      pixel_format_ = Format24bppRgb;
      break;
  }
  // Decoding to a reduced thumbnail could let libjpeg scale the DCT here
  // (info.scale_num / info.scale_denom chosen from GetThumbnailBoxWidth/Height()); rows
  // then arrive at info.output_width, which DecodeFrameInternal already uses.
  if (start) jpeg_start_decompress(&info);
}

void JpegFrameDecoder::ReadHeader() {
  try {
    CreateDecompressStruct(false);
    const jpeg_decompress_struct& info = decompressor_->Get();
    width_ = info.image_width;
    height_ = info.image_height;
    frame_count_ = 1;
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
  exif_.clear();
  has_exif_ = false;
  for (jpeg_saved_marker_ptr marker = decompressor_->Get().marker_list; marker;
       marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    // Only the first APP1 counts, EXIF or not.
    if (StartsWith(marker, kExifHeader, sizeof kExifHeader)) {
      exif_.assign(marker->data + sizeof kExifHeader, marker->data + marker->data_length);
      has_exif_ = true;
    }
    return;
  }
}

void JpegFrameDecoder::SaveRawIptcData() {
  iptc_.clear();
  has_iptc_ = false;
  for (jpeg_saved_marker_ptr marker = decompressor_->Get().marker_list; marker;
       marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 13) continue;
    if (!StartsWith(marker, kPhotoshopHeader, sizeof kPhotoshopHeader)) continue;
    // A damaged resource section loses the IPTC block, not the picture.
    const bool walked = CatchAll([&] {
      AdobeResourceBlockIterator blocks(
          {marker->data + sizeof kPhotoshopHeader, marker->data_length - sizeof kPhotoshopHeader});
      while (const auto block = blocks.Next()) {
        if (block->id != kIptcResourceId) continue;
        iptc_.assign(block->data.begin(), block->data.end());
        has_iptc_ = true;
        break;
      }
    });
    if (!walked) {
      iptc_.clear();
      has_iptc_ = false;
    }
    if (has_iptc_) return;
  }
}

void JpegFrameDecoder::ExtractColorProfile() {
  profile_.clear();
  std::array<jpeg_saved_marker_ptr, 256> pieces{};
  int count = 0;
  for (jpeg_saved_marker_ptr marker = decompressor_->Get().marker_list; marker;
       marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 2 || marker->data_length < kIccOverhead) continue;
    if (!StartsWith(marker, kIccHeader, sizeof kIccHeader)) continue;
    const int sequence = marker->data[12];
    const int total = marker->data[13];
    if (count == 0) count = total;
    if (total != count || sequence < 1 || sequence > count || pieces[sequence]) return;
    pieces[sequence] = marker;
  }
  if (count == 0) return;
  for (int i = 1; i <= count; ++i) {
    if (!pieces[i]) return;
  }
  std::vector<std::uint8_t> profile;
  for (int i = 1; i <= count; ++i) {
    profile.insert(profile.end(), pieces[i]->data + kIccOverhead,
                   pieces[i]->data + pieces[i]->data_length);
  }
  profile_ = std::move(profile);
}

void JpegFrameDecoder::ReadResolution() {
  if (!decompressor_) Raise(NotInitializedException(u"jpeg_decompress_struct"));
  const jpeg_decompress_struct& info = decompressor_->Get();
  if (info.density_unit != 0 || info.X_density != 1 || info.Y_density != 1) {
    const double scale = info.density_unit == 2 ? 2.54 : 1.0;
    horizontal_resolution_ = info.X_density * scale;
    vertical_resolution_ = info.Y_density * scale;
    return;
  }
  horizontal_resolution_ = 72.0;
  vertical_resolution_ = 72.0;
  ExifDataStorage exif;
  if (!GetExifData(&exif)) return;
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
      JSAMPARRAY rows =
          (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, stride, 1);
      if (!rows) Raise(MemoryException());
      const bool cmyk = info.out_color_space == JCS_CMYK;
      const int channels = info.output_components;
      while (info.output_scanline < info.output_height) {
        const std::uint32_t row = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) Raise(MediaCorruptedException());
        std::uint8_t* p = rows[0];
        const std::uint8_t* end = p + std::size_t{info.output_width} * channels;
        if (channels == 3 && info.out_color_space == JCS_RGB) {
          for (; p < end; p += 3) std::swap(p[0], p[2]);
        } else if (channels == 4) {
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
        Events().UpdateEvents(1);
      }
    });
  } catch (...) {
    decompressor_.reset();
    throw;
  }
  decompressor_.reset();
}

void JpegFrameDecoder::Reset() {
  decompressor_.reset();
}

}  // namespace Pixova
