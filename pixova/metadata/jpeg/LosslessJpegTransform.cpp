/*
 * Performs JPEG transforms on DCT coefficients. Open reads the whole source stream into memory and
 * parses its EXIF, IPTC and ICC markers. Each ApplyTransform decodes those kept bytes again and
 * runs a JpegCoefficientTransform over the coefficients. It compresses the result into a buffer
 * that libjpeg allocates, then copies that buffer to the destination. Decompressor and Compressor
 * tie each libjpeg object's lifetime to a C++ scope and send its errors through JpegCall. Mode,
 * crop, flip code, replacement and EXIF are plain settings that are read only when ApplyTransform
 * runs, which needs a successful Open first.
 */
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <jpeglib.h>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/InternalEventsHost.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/metadata/jpeg/JpegCodingParameters.h"
#include "pixova/metadata/jpeg/JpegCoefficientTransform.h"
#include "pixova/metadata/jpeg/JpegErrors.h"
#include "pixova/metadata/jpeg/JpegFrameDecoder.h"
#include "pixova/metadata/jpeg/JpegFrameEncoder.h"
#include "pixova/metadata/jpeg/JpegMarkers.h"
#include "platform/com/MemoryStream.h"

namespace Pixova {
namespace {

// Crop and replacement extents are capped at the int32 maximum, so the unsigned casts and
// additions later in the file stay in range.
constexpr std::int64_t kMaxExtent = std::numeric_limits<std::int32_t>::max();

// The libjpeg message is ignored here: any failure while reading is reported as corrupted media.
std::exception_ptr DecodeFailure(j_common_ptr) {
  return Recorded(MediaCorruptedException());
}

// JMSG_LENGTH_MAX is the buffer size libjpeg's format_message needs for its text, which is passed
// on inside the exception.
std::exception_ptr EncodeFailure(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  return Recorded(UnexpectedException(com::Utf8ToUtf16(text)));
}

// A libjpeg decompression object over bytes in memory; its calls go through JpegCall.
class Decompressor final {
 public:
  explicit Decompressor(const std::vector<std::uint8_t>& data) {
    // The error handler is installed before jpeg_create_decompress, so failures during creation
    // are already turned into exceptions.
    errors_.Install(reinterpret_cast<j_common_ptr>(&info_), &DecodeFailure);
    JpegCall(info_, [this] { jpeg_create_decompress(&info_); });
    // Empty data fails here, before the destructor would run.
    try {
      JpegCall(info_,
               [&] { jpeg_mem_src(&info_, data.data(), static_cast<unsigned long>(data.size())); });
    } catch (...) {
      // Releases the object created just above; the error is then rethrown unchanged.
      jpeg_destroy_decompress(&info_);
      throw;
    }
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  jpeg_decompress_struct& Get() { return info_; }

 private:
  jpeg_decompress_struct info_{};
  JpegErrors errors_;
};

// A libjpeg compression object writing to memory that libjpeg allocates; its calls go
// through JpegCall.
class Compressor final {
 public:
  Compressor() {
    // jpeg_mem_dest starts from buffer_ null and size_ zero, so libjpeg allocates the output
    // buffer itself and grows it as needed.
    errors_.Install(reinterpret_cast<j_common_ptr>(&info_), &EncodeFailure);
    JpegCall(info_, [this] { jpeg_create_compress(&info_); });
    JpegCall(info_, [this] { jpeg_mem_dest(&info_, &buffer_, &size_); });
  }
  ~Compressor() {
    jpeg_destroy_compress(&info_);
    // libjpeg's memory destination allocates with malloc, so the buffer is released with free;
    // free on null does nothing.
    std::free(buffer_);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  jpeg_compress_struct& Get() { return info_; }
  // Data and Size describe the finished file only after jpeg_finish_compress has run.
  const std::uint8_t* Data() const { return buffer_; }
  std::size_t Size() const { return size_; }

 private:
  jpeg_compress_struct info_{};
  JpegErrors errors_;
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

// Rewinds first, so the whole file is read whatever the stream's position was. It then appends 64
// KiB chunks until a read returns zero bytes. A failed seek or read raises.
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

// Encodes the bitmap through an ordinary JpegFrameEncoder into a memory stream, using the given
// coding parameters. A local events host serves only this one encode.
std::vector<std::uint8_t> EncodeReplacement(const BitmapData& bitmap,
                                            JpegCodingParameters parameters) {
  IInternalEventsHostImpl events;
  JpegFrameEncoder encoder(events);
  auto memory = com::MakeObject<com::MemoryStream>();
  encoder.Attach(memory.Get());
  encoder.SetCodingParameters(std::move(parameters));
  encoder.EncodeFrame(bitmap);
  encoder.Detach();
  return memory->Data();
}

void WriteAll(com::IStream& stream, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    std::size_t done = 0;
    // A write that reports zero bytes raises instead of looping forever on a stream that accepts
    // nothing.
    if (com::Failed(stream.Write(data, size, &done)) || done == 0) Raise(StreamWriteException());
    data += done;
    size -= done;
  }
}

}  // namespace

void LosslessJpegTransform::Open(com::IStream* piSrcJpeg) {
  if (piSrcJpeg == nullptr) Raise(ArgumentNullPointerException(u"piSrcJpeg"));
  PassLibraryExceptions([&] {
    // Cleared first, so a failed Open leaves ApplyTransform refusing to run, even after an earlier
    // Open succeeded.
    opened_ = false;
    source_ = ReadAll(*piSrcJpeg);
    Decompressor decompressor(source_);
    jpeg_decompress_struct& info = decompressor.Get();
    // Called before jpeg_read_header, which is when libjpeg reads the markers.
    JpegMarkers::SaveMarkers(info);
    JpegCall(info, [&] { jpeg_read_header(&info, TRUE); });
    // Coefficients take as much memory as pixels do: the same limit as decoding.
    IFrameDecoderImpl::CheckFrameSize(info.image_width, info.image_height);
    ParseMarkers(info);
    opened_ = true;
  });
}

// A block that is present but unreadable leaves its storage empty rather than failing Open. The
// ICC profile is reassembled from its markers.
void LosslessJpegTransform::ParseMarkers(jpeg_decompress_struct& info) {
  exif_.Data().Clear();
  iptc_.Clear();
  if (const auto block = JpegMarkers::FindExifBlock(info)) {
    const bool parsed = CatchAll([&] { exif_.Data().Initialize(*block); });
    if (!parsed) exif_.Data().Clear();
  }
  if (const auto block = JpegMarkers::FindIptcBlock(info)) {
    const bool parsed = CatchAll([&] { iptc_.Initialize(*block); });
    if (!parsed) iptc_.Clear();
  }
  profile_ = JpegMarkers::AssembleIccProfile(info);
}

void LosslessJpegTransform::SetMode(std::int32_t mode) {
  // Only the four listed values pass, so a combination such as 3 (crop and flip) is rejected.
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

std::unique_ptr<JpegCoefficientTransform> LosslessJpegTransform::MakeCrop(
    jpeg_decompress_struct& source) const {
  // Width and height of one sampling cell; crop corners can only be moved to cell boundaries.
  const std::uint32_t cellWidth = JpegCoefficientTransform::CellWidth(source);
  const std::uint32_t cellHeight = JpegCoefficientTransform::CellHeight(source);
  const std::int64_t width = crop_.right - crop_.left + 1;
  const std::int64_t height = crop_.bottom - crop_.top + 1;
  if (crop_.left < 0 || crop_.top < 0 || width <= 0 || height <= 0 || width > kMaxExtent ||
      height > kMaxExtent) {
    Raise(ArgumentOutOfRangeException(u"rectangle"));
  }
  JpegCoefficientTransform::Crop crop{};
  // The corner moves up and left to the grid, and the size grows by the same amount, so the right
  // and bottom edges stay put. For example, with 16x16 cells, left 20, right 59, top 5 and bottom
  // 34, the corner becomes (16, 0) and the size becomes 44 by 35. The region still ends at column
  // 60 and row 35.
  crop.x = static_cast<std::uint32_t>(crop_.left - crop_.left % cellWidth);
  crop.y = static_cast<std::uint32_t>(crop_.top - crop_.top % cellHeight);
  const std::int64_t alignedWidth = width + (crop_.left - crop.x);
  const std::int64_t alignedHeight = height + (crop_.top - crop.y);
  // The sum is computed in int64, so a rectangle reaching past the picture is rejected and cannot
  // wrap.
  if (crop.x + alignedWidth > source.image_width || crop.y + alignedHeight > source.image_height) {
    Raise(ArgumentOutOfRangeException(u"rectangle"));
  }
  crop.width = static_cast<std::uint32_t>(alignedWidth);
  crop.height = static_cast<std::uint32_t>(alignedHeight);
  return std::make_unique<JpegCoefficientTransform>(source, crop);
}

std::pair<std::uint32_t, std::uint32_t> LosslessJpegTransform::PlaceReplacement(
    const jpeg_decompress_struct& source) const {
  const std::int64_t width = replacement_->GetWidth();
  const std::int64_t height = replacement_->GetHeight();
  // Aligned as a crop is: the corner moves to the grid and the rectangle grows by as much,
  // so it still ends where the bitmap ends, which must be inside the picture.
  if (width > kMaxExtent || height > kMaxExtent ||
      replacement_x_ > std::int64_t{source.image_width} - width ||
      replacement_y_ > std::int64_t{source.image_height} - height) {
    Raise(ArgumentOutOfRangeException(u"bitmap"));
  }
  // The bitmap must already be in the pixel format the source decodes to; no conversion is done.
  if (replacement_->GetPixelFormat() !=
      JpegFrameDecoder::DecodedPixelFormat(source.jpeg_color_space)) {
    Raise(UnsupportedPixelFormatException());
  }
  const auto x = static_cast<std::uint32_t>(replacement_x_);
  const auto y = static_cast<std::uint32_t>(replacement_y_);
  // Rounded down to the cell grid; with 8-pixel cells, an offset of 37 becomes 32.
  return {x - x % JpegCoefficientTransform::CellWidth(source),
          y - y % JpegCoefficientTransform::CellHeight(source)};
}

void LosslessJpegTransform::ApplyTransform(com::IStream* piDestJpeg) {
  if (piDestJpeg == nullptr) Raise(ArgumentNullPointerException(u"piDestJpeg"));
  if (!opened_) Raise(NotInitializedException(u"LosslessJpegTransform"));
  // Replace-mode preconditions are checked before any decoding is done.
  if (mode_ == kModeReplace) {
    if (!replacement_ || replacement_->IsEmpty()) {
      Raise(NotInitializedException(u"ReplacementBitmap"));
    }
    if (replacement_x_ < 0 || replacement_y_ < 0) Raise(ArgumentOutOfRangeException(u"offset"));
  }
  PassLibraryExceptions([&] {
    // A fresh decompressor over the kept bytes, so the transform can be applied any number of
    // times.
    Decompressor decompressor(source_);
    jpeg_decompress_struct& source = decompressor.Get();
    JpegCall(source, [&] { jpeg_read_header(&source, TRUE); });
    IFrameDecoderImpl::CheckFrameSize(source.image_width, source.image_height);

    std::unique_ptr<JpegCoefficientTransform> transform;
    std::pair<std::uint32_t, std::uint32_t> corner;
    if (mode_ == kModeCrop) {
      transform = MakeCrop(source);
    } else if (mode_ == kModeReplace) {
      // Only the corner is computed here. The paste transform needs the patch's coefficients,
      // which are read after the source's own.
      corner = PlaceReplacement(source);
    } else {
      transform = std::make_unique<JpegCoefficientTransform>(
          source, mode_ == kModeFlipRotate ? flip_rotate_ : 0);
    }
    // Runs before jpeg_read_coefficients. In replace mode no transform exists yet, so it is
    // skipped.
    if (transform) transform->RequestWorkspace();
    jvirt_barray_ptr* coefficients =
        JpegCall(source, [&] { return jpeg_read_coefficients(&source); });

    // The replacement is coded with the source's tables, so its blocks can take the place
    // of the source's without requantising.
    std::vector<std::uint8_t> patchJpeg;
    // Both objects are declared outside the branch so the patch's coefficients stay alive until
    // Execute. patchJpeg is declared first, so it outlives the decompressor that reads it.
    std::unique_ptr<Decompressor> patch;
    if (mode_ == kModeReplace) {
      // The patch is encoded with parameters taken from the source header.
      patchJpeg = EncodeReplacement(*replacement_, JpegCodingParameters::From(source));
      patch = std::make_unique<Decompressor>(patchJpeg);
      jpeg_decompress_struct& patchInfo = patch->Get();
      JpegCall(patchInfo, [&] { jpeg_read_header(&patchInfo, TRUE); });
      jvirt_barray_ptr* patchCoefficients =
          JpegCall(patchInfo, [&] { return jpeg_read_coefficients(&patchInfo); });
      transform = std::make_unique<JpegCoefficientTransform>(
          source, JpegCoefficientTransform::Paste{&patch->Get(), patchCoefficients, corner.first,
                                                  corner.second});
    }

    Compressor compressor;
    jpeg_compress_struct& destination = compressor.Get();
    JpegCall(destination, [&] { jpeg_copy_critical_parameters(&source, &destination); });
    // Every mode has set a transform by now. It adjusts the copied parameters for its output.
    transform->AdjustDestination(destination);
    jvirt_barray_ptr* output = transform->OutputArrays(coefficients);
    JpegCall(destination, [&] { jpeg_write_coefficients(&destination, output); });
    // Markers are written after jpeg_write_coefficients and before finishing, the point at which
    // libjpeg accepts them. The source's other markers are not copied.
    JpegMarkers::WriteExif(destination, exif_);
    JpegMarkers::WriteIptc(destination, iptc_);
    JpegMarkers::WriteIccProfile(destination, profile_);
    // Fills the output arrays before jpeg_finish_compress writes them out.
    transform->Execute(coefficients);
    JpegCall(destination, [&] { jpeg_finish_compress(&destination); });
    JpegCall(source, [&] { jpeg_finish_decompress(&source); });
    // The destination receives bytes only after both libjpeg objects have finished without error.
    WriteAll(*piDestJpeg, compressor.Data(), compressor.Size());
  });
}

}  // namespace Pixova
