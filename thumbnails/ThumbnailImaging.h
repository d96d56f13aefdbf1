#pragma once

// The imaging steps the thumbnailer and the shared decode are built from.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pixova/Common/PixelFormat.h"
#include "pixova/ErrorHandling/Exception.h"
#include "pixova/transforms/InterpolationMode.h"
#include "platform/com/Stream.h"
#include "thumbnails/ImageSize.h"

namespace Pixova {
class BitmapData;
class ExifDataStorage;
class IProgressHost;
class MetaData;
}  // namespace Pixova

namespace thumbnails {

class SharedDecode;

// The decoder for the stream's format; raises when the library reads no such format.
std::unique_ptr<Pixova::MetaData> CreateDecoder(com::IStream* stream);
ImageSize ReadOriginalSize(Pixova::MetaData& decoder);
std::int32_t ReadFileFormat(Pixova::MetaData& decoder);
// The file's EXIF block with its maker note kept for writing; null when there is none or
// it cannot be read.
std::unique_ptr<Pixova::ExifDataStorage> ReadExif(Pixova::MetaData& decoder);
// Decodes a whole image file held in memory (an embedded thumbnail).
std::shared_ptr<Pixova::BitmapData> DecodeImageBytes(const std::vector<std::uint8_t>& data);

// Whether an embedded thumbnail has the shape of the image, both seen upright (`upright`
// turns the stored picture, and the thumbnail with it, upright): aspect ratios within 0.1
// and the same orientation (or one of them square).
bool ExifThumbnailHasShapeOf(ImageSize thumbnail, ImageSize original, std::int32_t upright);

// The thumbnail interpolation mode of every picture the control makes smaller while
// decoding: every pixel of the decode averaged by area, then Lanczos 3. Of the library's
// modes it came closest to a Lanczos reduction of the whole picture (bench/thumbnail).
constexpr std::int32_t kThumbnailDecodeMode = Pixova::InterpolationModeLanczos3;
// The mode when the thumbnail has the picture's own size: the rows pass through.
constexpr std::int32_t kThumbnailCopyMode = Pixova::InterpolationModeNearestNeighbor;

// The picture of the decoder's frame at exactly `target`, decoded at a reduced size (or
// reduced from `shared` when that decode serves the target).
std::unique_ptr<Pixova::BitmapData> DecodeToTarget(Pixova::MetaData& decoder, ImageSize original,
                                                   ImageSize target, Pixova::IProgressHost* host,
                                                   SharedDecode* shared);
// The thumbnail decode of the decoder's frame into the box, in Format32bppArgb.
std::shared_ptr<Pixova::BitmapData> DecodeThumbnail(Pixova::MetaData& decoder, ImageSize original,
                                                    ImageSize box);
// The picture made `size` with the same reduction as a thumbnail decode, row by row.
std::unique_ptr<Pixova::BitmapData> ReduceBitmap(const Pixova::BitmapData& source, ImageSize size);

std::unique_ptr<Pixova::BitmapData> ResizeBitmap(const Pixova::BitmapData& source, ImageSize size,
                                                 std::int32_t interpolationMode,
                                                 Pixova::IProgressHost* host);
std::unique_ptr<Pixova::BitmapData> ConvertBitmap(const Pixova::BitmapData& source,
                                                  Pixova::PixelFormat format);
// Turns the picture by a flip-and-rotate code (0-7).
std::unique_ptr<Pixova::BitmapData> RotateBitmap(const Pixova::BitmapData& source,
                                                 std::int32_t rotation,
                                                 Pixova::IProgressHost* host);

// Encodes a Format24bppRgb picture as JPEG into `stream`, or into the file `fileName` when
// `stream` is null, with the EXIF block when given.
void EncodeJpeg(com::IStream* stream, const char* fileName, const Pixova::BitmapData& picture,
                std::int32_t quality, const Pixova::ExifDataStorage* exif,
                Pixova::IProgressHost* host);

// 0 -> 0, 90 -> 1, 180 -> 2, 270 -> 3; any other angle turns nothing.
std::int32_t RotationCode(std::int32_t angle);

// The flip-and-rotate code that turns the decoder's frames upright: the EXIF orientation
// (`exif` may be null), unless the format turns its frames itself (HEIF, AVIF).
std::int32_t UprightCode(Pixova::MetaData& decoder, const Pixova::ExifDataStorage* exif);
// Whether the decoder's frames come out upright whatever the EXIF orientation says.
bool FramesAreUpright(Pixova::MetaData& decoder);
// The flip-and-rotate code that turns the decoded picture into what people are shown: made
// upright by `upright` (UprightCode), then turned by the visitor's angle.
std::int32_t ViewCode(std::int32_t upright, std::int32_t angle);
// `size` after `code` has turned a picture of that size.
ImageSize Turned(ImageSize size, std::int32_t code);
// A box and fit mode meant for the picture after `code` has turned it, made to apply to the
// stored picture: the sides swap, and with them Width and Height.
void ToStoredOrientation(std::int32_t code, ImageSize& box, std::int32_t& fitMode);

// Whether a failure means the file cannot be decoded, rather than a stop or lack of memory.
bool IsUndecodableFailure(const Pixova::Exception& failure);

// Runs `body`; a library failure other than an abort is forgotten.
void CatchLibraryFailure(const std::function<void()>& body);

}  // namespace thumbnails
