#pragma once

// The base of every frame decoder. To add a codec for a format:
//  1. Derive `XxxFrameDecoder` from IFrameDecoderImpl (metadata/xxx/XxxFrameDecoder.h).
//     ReadHeader() parses the header through GetReader() and fills the header fields below
//     (frame count, width, height, pixel format, resolutions, palette). Check every size
//     read from the file; a header that cannot be right raises MediaCorruptedException.
//     DecodeFrameInternal() reads the selected frame (frame_index_), calls
//     CreateBitmapData() once, then SetScanline(row, bytes) for every row top-down, the
//     bytes in the frame's own pixel format, and Events().UpdateEvents(1) after each row.
//     Reading past the end of the data raises OutOfRangeException, which the caller turns
//     into MediaCorruptedException; decode what a truncated file still holds if you can.
//  2. Derive `XxxMetaData` from MetaData, passing the format to its constructor and
//     returning the decoder (and encoder, see IFrameEncoderImpl.h) from CreateDecoder()
//     (CreateEncoder()). Override GetItem/SetItem only for the format's own items.
//  3. Add the format to the table in metadata/CodecRegistry.cpp.
// The decoder then serves full decodes and thumbnail decodes (rows are fed to the
// thumbnailer without a full-size bitmap) with progress and abort, with no more work.

#include <cstdint>
#include <memory>
#include <vector>

#include "pixova/Common/BitmapData.h"
#include "pixova/Common/InternalEventsHost.h"
#include "pixova/metadata/FileFormat.h"
#include "pixova/metadata/stream/Reader.h"
#include "pixova/transforms/InterpolationMode.h"

namespace Pixova {

class ExifDataStorage;
class IptcDataStorage;
class IThumbnailCreator;

// Receives decoded rows one at a time, top-down, in the frame's pixel format.
class IScanlineSink {
 public:
  virtual ~IScanlineSink() = default;
  virtual void AddScanline(std::uint32_t row, const std::uint8_t* bytes) = 0;
};

class IFrameDecoderImpl {
 public:
  explicit IFrameDecoderImpl(IInternalEventsHostImpl& events);
  virtual ~IFrameDecoderImpl();
  IFrameDecoderImpl(const IFrameDecoderImpl&) = delete;
  IFrameDecoderImpl& operator=(const IFrameDecoderImpl&) = delete;

  virtual FileFormat GetFormat() const = 0;

  // Reads the header of the data in `reader`, which must outlive the attachment.
  void Attach(Reader& reader);
  void Detach();
  bool IsAttached() const { return reader_ != nullptr; }

  std::uint32_t GetFrameCount() const { return frame_count_; }
  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }
  PixelFormat GetPixelFormat() const { return pixel_format_; }
  double GetHorizontalResolution() const { return horizontal_resolution_; }
  double GetVerticalResolution() const { return vertical_resolution_; }

  // Decodes frame `frameIndex` into `bitmap` (reused when given, else created).
  void DecodeFrame(std::shared_ptr<BitmapData>& bitmap, std::uint32_t frameIndex);
  // Decodes frame `frameIndex` straight into a Format32bppArgb thumbnail no larger than
  // the box `thumbnailWidth` x `thumbnailHeight`.
  void DecodeFrameToThumbnail(std::uint32_t thumbnailWidth, std::uint32_t thumbnailHeight,
                              std::shared_ptr<BitmapData>& bitmap, std::uint32_t frameIndex,
                              std::int32_t interpolationMode = InterpolationModeAnisotropic2x2);

  // Whether a thumbnail decode may let the codec scale while decoding (on at
  // construction); off, every row is decoded at full size and fed to the thumbnailer.
  void SetScaledThumbnailDecode(bool scaled) { scaled_thumbnail_decode_ = scaled; }
  bool IsScaledThumbnailDecode() const { return scaled_thumbnail_decode_; }

  // Decodes frame `frameIndex` row by row into `sink` without a full-size bitmap. `header`
  // receives the frame's format, palette, resolutions and profile, but no pixels.
  void DecodeFrameToSink(IScanlineSink& sink, BitmapData& header, std::uint32_t frameIndex);

  // Fits (imageWidth x imageHeight) into the box, keeping the aspect ratio, never enlarging.
  static void CalculateThumbnailDimensions(std::uint32_t imageWidth, std::uint32_t imageHeight,
                                           std::uint32_t& thumbnailWidth,
                                           std::uint32_t& thumbnailHeight);

  // The palette of the current frame, or null.
  virtual const ColorMap* GetPalette() const { return frame_palette_.get(); }
  // Raw blocks found in the header: the EXIF TIFF structure, the IPTC record, the ICC
  // profile. Null when the format or the file has none.
  virtual const std::vector<std::uint8_t>* GetRawExifData() const { return nullptr; }
  virtual const std::vector<std::uint8_t>* GetRawIptcData() const { return nullptr; }
  virtual const std::vector<std::uint8_t>* GetColorProfileData() const { return nullptr; }
  // Fill the storage from the file's EXIF or IPTC data and tell whether there was any that
  // parsed; data that does not parse leaves the storage empty and is recorded, not raised.
  // By default they parse the raw blocks above.
  virtual bool GetExifData(ExifDataStorage* pData) const;
  virtual bool GetIptcData(IptcDataStorage* pData) const;

  // Whether the frames come out turned as the file says they are to be seen, so that an EXIF
  // orientation must not turn them again. HEIF applies its container's turns; phones also
  // write an EXIF Orientation that says the same turn, and applying both turns twice.
  virtual bool TurnsFramesUpright() const { return false; }

  // The small picture the file keeps beside its frames for previews (a HEIF thumbnail item),
  // decoded and turned as the frames are; null when there is none. EXIF thumbnails are read
  // from the EXIF data instead.
  virtual std::shared_ptr<BitmapData> DecodePreviewPicture() { return nullptr; }

  // Refuses a frame of no pixels (MediaCorruptedException) or of more pixels than the
  // library's limit (OverflowException). Call it before allocating anything per frame.
  static void CheckFrameSize(std::uint32_t width, std::uint32_t height);

 protected:
  virtual void ReadHeader() = 0;
  virtual void DecodeFrameInternal() = 0;
  // Forgets per-decode state after a decode or a failure.
  virtual void Reset() {}
  // Makes width_, height_ and pixel_format_ those of frame_index_, before the decode's
  // progress span starts; formats whose frames differ in size override it.
  virtual void SelectFrameHeader() {}

  // Creates the target: the frame's size and format, the thumbnail in thumbnail mode, or a
  // bitmap without pixels when rows go to a sink.
  BitmapData& CreateBitmapData();
  // Hands one decoded row (in the frame's pixel format) on; returns the bytes consumed.
  std::uint32_t SetScanline(std::uint32_t row, const std::uint8_t* bytes);

  Reader& GetReader() const;
  IInternalEventsHostImpl& Events() const { return events_; }
  bool IsThumbnailMode() const { return thumbnail_mode_; }
  // The requested thumbnail box; decoders may use it to decode at a reduced scale.
  std::uint32_t GetThumbnailBoxWidth() const { return thumbnail_box_width_; }
  std::uint32_t GetThumbnailBoxHeight() const { return thumbnail_box_height_; }
  // How many times the thumbnail's size a scaled decode should still deliver, where the
  // picture allows it (the thumbnailer's filter needs room).
  std::uint32_t GetScaledDecodeMargin() const;
  BitmapData* GetTargetBitmap() const { return target_.get(); }
  // The size of the rows this decode delivers when the codec scales while decoding (a
  // thumbnail decode only); the frame's size otherwise.
  void SetDecodedSize(std::uint32_t width, std::uint32_t height);
  // The format of the rows a thumbnail decode delivers when the codec narrows samples while
  // decoding (a thumbnail is made of 8-bit samples); the frame's format otherwise.
  void SetDecodedFormat(PixelFormat format) { decoded_format_ = format; }

  // Header facts, filled by ReadHeader(); width, height and pixel format may be changed
  // by DecodeFrameInternal() before CreateBitmapData() for the selected frame.
  std::uint32_t frame_count_ = 1;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  PixelFormat pixel_format_ = 0;
  double horizontal_resolution_ = 72.0;
  double vertical_resolution_ = 72.0;
  std::unique_ptr<ColorMap> frame_palette_;
  std::uint32_t frame_index_ = 0;

 private:
  void Run(std::shared_ptr<BitmapData>& bitmap, std::uint32_t frameIndex);

  IInternalEventsHostImpl& events_;
  Reader* reader_ = nullptr;
  bool thumbnail_mode_ = false;
  std::uint32_t thumbnail_box_width_ = 0;
  std::uint32_t thumbnail_box_height_ = 0;
  std::int32_t interpolation_mode_ = InterpolationModeAnisotropic2x2;
  bool scaled_thumbnail_decode_ = true;
  std::uint32_t decoded_width_ = 0;
  std::uint32_t decoded_height_ = 0;
  PixelFormat decoded_format_ = 0;
  std::shared_ptr<BitmapData> target_;
  std::unique_ptr<IThumbnailCreator> thumbnailer_;
  IScanlineSink* sink_ = nullptr;
};

}  // namespace Pixova
