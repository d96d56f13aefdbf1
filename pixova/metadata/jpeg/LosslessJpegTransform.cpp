#include "pixova/metadata/jpeg/LosslessJpegTransform.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <jpeglib.h>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/AdobeResourceBlockIterator.h"
#include "pixova/metadata/jpeg/JpegCoefficientTransform.h"

namespace Pixova {
namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
constexpr int kApp13 = JPEG_APP0 + 13;
constexpr std::size_t kMaxMarkerData = 65533;  // the length field counts itself
constexpr std::size_t kIccPieceSize = 65519;
constexpr char kIccName[] = "ICC_PROFILE";          // 12 bytes with its 0
constexpr char kExifName[] = "Exif\0";              // 6 bytes with the final 0
constexpr char kPhotoshopName[] = "Photoshop 3.0";  // 14 bytes with its 0

bool StartsWith(const jpeg_saved_marker_ptr marker, const char* name, std::size_t size) {
  return marker->data_length >= size && std::memcmp(marker->data, name, size) == 0;
}

void SilentMessage(j_common_ptr) {}

void ErrorExitDecode(j_common_ptr) {
  Raise(MediaCorruptedException());
}

void ErrorExitEncode(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  Raise(UnexpectedException(com::Utf8ToUtf16(text)));
}

// A libjpeg decompression object over bytes in memory.
class Decompressor final {
 public:
  explicit Decompressor(const std::vector<std::uint8_t>& data) {
    info_.err = jpeg_std_error(&errors_);
    errors_.error_exit = ErrorExitDecode;
    errors_.output_message = SilentMessage;
    jpeg_create_decompress(&info_);
    jpeg_mem_src(&info_, data.data(), static_cast<unsigned long>(data.size()));
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  jpeg_decompress_struct& Get() { return info_; }

 private:
  jpeg_decompress_struct info_{};
  jpeg_error_mgr errors_{};
};

// A libjpeg compression object writing to memory that libjpeg allocates.
class Compressor final {
 public:
  Compressor() {
    info_.err = jpeg_std_error(&errors_);
    errors_.error_exit = ErrorExitEncode;
    errors_.output_message = SilentMessage;
    jpeg_create_compress(&info_);
    jpeg_mem_dest(&info_, &buffer_, &size_);
  }
  ~Compressor() {
    jpeg_destroy_compress(&info_);
    std::free(buffer_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  jpeg_compress_struct& Get() { return info_; }
  const std::uint8_t* Data() const { return buffer_; }
  std::size_t Size() const { return size_; }

 private:
  jpeg_compress_struct info_{};
  jpeg_error_mgr errors_{};
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

std::vector<std::uint8_t> ReadAll(com::IStream& stream) {
  if (com::Failed(stream.Seek(0, com::SeekOrigin::Begin, nullptr))) Raise(StreamSeekException());
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  for (;;) {
    std::size_t done = 0;
    if (com::Failed(stream.Read(buffer, sizeof buffer, &done))) Raise(StreamReadException());
    if (done == 0) break;
    data.insert(data.end(), buffer, buffer + done);
  }
  return data;
}

void WriteAll(com::IStream& stream, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    std::size_t done = 0;
    if (com::Failed(stream.Write(data, size, &done)) || done == 0) Raise(StreamWriteException());
    data += done;
    size -= done;
  }
}

// Joins the ICC_PROFILE pieces; empty when they are inconsistent.
std::vector<std::uint8_t> AssembleProfile(jpeg_decompress_struct& info) {
  constexpr std::size_t kHeader = sizeof kIccName + 2;
  std::vector<jpeg_saved_marker_ptr> pieces;
  int count = 0;
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != kApp2 || m->data_length < kHeader ||
        !StartsWith(m, kIccName, sizeof kIccName)) {
      continue;
    }
    const int total = m->data[sizeof kIccName + 1];
    if (count == 0) count = total;
    if (total != count || count == 0) return {};
    pieces.resize(static_cast<std::size_t>(count), nullptr);
    const int sequence = m->data[sizeof kIccName];
    if (sequence < 1 || sequence > count || pieces[sequence - 1] != nullptr) return {};
    pieces[sequence - 1] = m;
  }
  std::vector<std::uint8_t> profile;
  for (jpeg_saved_marker_ptr m : pieces) {
    if (m == nullptr) return {};
    profile.insert(profile.end(), m->data + kHeader, m->data + m->data_length);
  }
  return profile;
}

void WriteProfile(jpeg_compress_struct& info, const std::vector<std::uint8_t>& profile) {
  const std::size_t count = (profile.size() + kIccPieceSize - 1) / kIccPieceSize;
  if (count > 255) Raise(JpegMarkerException(u"Colour profile is too big for JPEG markers."));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = i * kIccPieceSize;
    const std::size_t size = std::min(kIccPieceSize, profile.size() - offset);
    std::vector<std::uint8_t> marker(kIccName, kIccName + sizeof kIccName);
    marker.push_back(static_cast<std::uint8_t>(i + 1));
    marker.push_back(static_cast<std::uint8_t>(count));
    marker.insert(marker.end(), profile.begin() + static_cast<std::ptrdiff_t>(offset),
                  profile.begin() + static_cast<std::ptrdiff_t>(offset + size));
    jpeg_write_marker(&info, kApp2, marker.data(), static_cast<unsigned>(marker.size()));
  }
}

void WriteExifData(jpeg_compress_struct& info, const ExifDataStorage& exif) {
  if (exif.IsEmpty()) return;
  const std::vector<std::uint8_t> payload = exif.Data().SerializeForJpeg();
  if (payload.size() > kMaxMarkerData) {
    Raise(
        JpegMarkerException(u"EXIF data object is too big, its size exceeds 64K limit (that is "
                            u"defined by Jpeg standart for marker data)."));
  }
  if (!payload.empty()) {
    jpeg_write_marker(&info, kApp1, payload.data(), static_cast<unsigned>(payload.size()));
  }
}

void WriteIptcData(jpeg_compress_struct& info, const IptcDataStorage& iptc) {
  if (iptc.IsEmpty()) return;
  const std::vector<std::uint8_t> payload = iptc.SerializeForJpeg();
  if (payload.size() > kMaxMarkerData) {
    Raise(
        JpegMarkerException(u"IPTC data object is too big, its size exceeds 64K limit (that is "
                            u"defined by Jpeg standart for marker data)."));
  }
  jpeg_write_marker(&info, kApp13, payload.data(), static_cast<unsigned>(payload.size()));
}

}  // namespace

void LosslessJpegTransform::Open(com::IStream* piSrcJpeg) {
  if (piSrcJpeg == nullptr) Raise(ArgumentNullPointerException(u"piSrcJpeg"));
  PassLibraryExceptions([&] {
    opened_ = false;
    source_ = ReadAll(*piSrcJpeg);
    Decompressor decompressor(source_);
    jpeg_decompress_struct& info = decompressor.Get();
    for (int marker : {kApp1, kApp2, kApp13}) jpeg_save_markers(&info, marker, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    ParseMarkers(info);
    opened_ = true;
  });
}

void LosslessJpegTransform::ParseMarkers(jpeg_decompress_struct& info) {
  exif_.Data().Clear();
  iptc_.Clear();
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != kApp1) continue;
    // Only the first APP1 counts, even when a later one holds EXIF.
    if (StartsWith(m, kExifName, sizeof kExifName)) {
      const bool parsed = CatchAll([&] {
        exif_.Data().Initialize({m->data + sizeof kExifName, m->data_length - sizeof kExifName});
      });
      if (!parsed) exif_.Data().Clear();
    }
    break;
  }
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != kApp13 || !StartsWith(m, kPhotoshopName, sizeof kPhotoshopName)) continue;
    bool found = false;
    const bool walked = CatchAll([&] {
      AdobeResourceBlockIterator blocks(
          {m->data + sizeof kPhotoshopName, m->data_length - sizeof kPhotoshopName});
      while (const auto block = blocks.Next()) {
        if (block->id == IptcDataStorage::kIptcResourceId) {
          iptc_.Initialize(block->data);
          found = true;
          break;
        }
      }
    });
    if (!walked) iptc_.Clear();
    if (found || !walked) break;
  }
  profile_ = AssembleProfile(info);
}

void LosslessJpegTransform::SetMode(std::int32_t mode) {
  if (mode != kModeNone && mode != kModeCrop && mode != kModeFlipRotate && mode != kModeReplace) {
    Raise(ArgumentException(u"Mode", u"Specified transform mode is not supported."));
  }
  mode_ = mode;
}

void LosslessJpegTransform::SetFlipRotate(std::int32_t transform) {
  if (transform < 0 || transform > 7) {
    Raise(ArgumentException(u"transform", u"Specified flip and rotate mode is not supported."));
  }
  flip_rotate_ = transform;
}

void LosslessJpegTransform::ApplyTransform(com::IStream* piDestJpeg) {
  if (piDestJpeg == nullptr) Raise(ArgumentNullPointerException(u"piDestJpeg"));
  if (!opened_) Raise(NotInitializedException(u"LosslessJpegTransform"));
  if (mode_ == kModeReplace) Raise(NotInitializedException(u"ReplacementBitmap"));
  PassLibraryExceptions([&] {
    Decompressor decompressor(source_);
    jpeg_decompress_struct& source = decompressor.Get();
    jpeg_read_header(&source, TRUE);

    std::unique_ptr<JpegCoefficientTransform> transform;
    if (mode_ == kModeCrop) {
      const std::uint32_t cellWidth = JpegCoefficientTransform::CellWidth(source);
      const std::uint32_t cellHeight = JpegCoefficientTransform::CellHeight(source);
      constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
      const std::int64_t width = crop_.right - crop_.left + 1;
      const std::int64_t height = crop_.bottom - crop_.top + 1;
      if (crop_.left < 0 || crop_.top < 0 || width <= 0 || height <= 0 || width > kMax ||
          height > kMax) {
        Raise(ArgumentOutOfRangeException(u"rectangle"));
      }
      JpegCoefficientTransform::Crop crop{};
      crop.x = static_cast<std::uint32_t>(crop_.left - crop_.left % cellWidth);
      crop.y = static_cast<std::uint32_t>(crop_.top - crop_.top % cellHeight);
      const std::int64_t alignedWidth = width + (crop_.left - crop.x);
      const std::int64_t alignedHeight = height + (crop_.top - crop.y);
      if (crop.x + alignedWidth > source.image_width ||
          crop.y + alignedHeight > source.image_height) {
        Raise(ArgumentOutOfRangeException(u"rectangle"));
      }
      crop.width = static_cast<std::uint32_t>(alignedWidth);
      crop.height = static_cast<std::uint32_t>(alignedHeight);
      transform = std::make_unique<JpegCoefficientTransform>(source, crop);
    } else {
      transform = std::make_unique<JpegCoefficientTransform>(
          source, mode_ == kModeFlipRotate ? flip_rotate_ : 0);
    }
    transform->RequestWorkspace();
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);

    Compressor compressor;
    jpeg_compress_struct& destination = compressor.Get();
    jpeg_copy_critical_parameters(&source, &destination);
    transform->AdjustDestination(destination);
    jpeg_write_coefficients(&destination, transform->OutputArrays(coefficients));
    WriteExifData(destination, exif_);
    WriteIptcData(destination, iptc_);
    if (!profile_.empty()) WriteProfile(destination, profile_);
    transform->Execute(coefficients);
    jpeg_finish_compress(&destination);
    jpeg_finish_decompress(&source);
    WriteAll(*piDestJpeg, compressor.Data(), compressor.Size());
  });
}

}  // namespace Pixova
