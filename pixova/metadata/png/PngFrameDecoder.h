#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "pixova/metadata/IFrameDecoderImpl.h"

namespace Pixova {

class PngLibReader;

// Decodes PNG through libpng. Palette and gray images of up to 4 bits stay indexed (2-bit
// images are widened to 4 bits), everything else keeps its samples in the library's
// order. Non-interlaced images are decoded one row at a time; interlaced ones need the
// whole image before the first row is final.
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
  // Turns a libpng row into the frame's layout (2-bit rows become 4-bit ones).
  const std::uint8_t* Prepare(const std::uint8_t* row);

  std::unique_ptr<PngLibReader> png_;
  std::vector<std::uint8_t> profile_;
  std::vector<std::uint8_t> widened_;
  int bit_depth_ = 0;
  int color_type_ = 0;
  bool interlaced_ = false;
};

}  // namespace Pixova
