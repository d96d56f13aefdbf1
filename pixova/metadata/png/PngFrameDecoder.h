#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

class PngLibReader;

// Decodes PNG. libpng reads the chunks before the image data; the image data of
// non-interlaced pictures is read, inflated and unfiltered by PngRowReader one row at a
// time, while interlaced ones go through libpng whole, since their first row is final only
// after the last pass. Palette and gray images of up to 4 bits stay indexed (2-bit images
// are widened to 4 bits); everything else has its samples put in the library's order
// (blue first, 16-bit samples little-endian), or cut to their high bytes for thumbnails.
class PngFrameDecoder final : public IFrameDecoderImpl {
 public:
  explicit PngFrameDecoder(IInternalEventsHostImpl& events);
  ~PngFrameDecoder() override;

  FileFormat GetFormat() const override { return FileFormatPng; }
  const std::vector<std::uint8_t>* GetColorProfileData() const override;

  // The failures libpng's callbacks report, recorded for the thread, ready to rethrow.
  static std::exception_ptr PngLibReadData();
  static std::exception_ptr PngLibDecoderError();

 protected:
  void ReadHeader() override;
  void DecodeFrameInternal() override;
  void Reset() override;

 private:
  // Opens libpng on the data and reads up to the first image data.
  void Start();
  PixelFormat GetPngPixelFormat(int colorType, int bitDepth) const;
  void ReadPalette(int colorType, int bitDepth);
  // Turns a row as PNG stores it into the layout of the rows this decode delivers.
  const std::uint8_t* Prepare(const std::uint8_t* row);
  void WidenTwoBitRow(const std::uint8_t* row);

  using RowLayout = void (*)(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width);

  std::unique_ptr<PngLibReader> png_;
  std::vector<std::uint8_t> profile_;
  // The layout step of this decode (none: rows are used as stored) and its output.
  RowLayout layout_ = nullptr;
  std::vector<std::uint8_t> laid_out_;
  int bit_depth_ = 0;
  int color_type_ = 0;
  bool interlaced_ = false;
};

}  // namespace Pixova
