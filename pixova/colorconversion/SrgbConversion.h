#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace Pixova {

// Brings the rows of a decoded picture to sRGB through Little CMS, for decoders whose files
// describe their colours by an ICC profile or by the code points of ITU-T H.273 (the `nclx`
// colour description of HEIF and AVIF). Rows are blue, green, red, with alpha after them
// when the picture has it; alpha passes unchanged.
class SrgbConversion {
 public:
  ~SrgbConversion();
  SrgbConversion(const SrgbConversion&) = delete;
  SrgbConversion& operator=(const SrgbConversion&) = delete;

  // Null when the profile cannot be read or does not describe RGB colours.
  static std::unique_ptr<SrgbConversion> FromIccProfile(std::span<const std::uint8_t> profile,
                                                        bool alpha);
  // Null for sRGB itself (BT.709 primaries with the sRGB curve, or unspecified ones) and for
  // descriptions it does not convert (the HDR curves PQ and HLG).
  static std::unique_ptr<SrgbConversion> FromCodePoints(int primaries, int transfer, bool alpha);

  // Converts `width` pixels of one row in place.
  void ConvertRow(std::uint8_t* row, std::uint32_t width) const;

 private:
  explicit SrgbConversion(void* transform) : transform_(transform) {}

  void* transform_;
};

}  // namespace Pixova
