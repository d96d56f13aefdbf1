#pragma once

#include <cstdint>
#include <vector>

namespace pixova_test {

// An EXIF block whose thumbnail directory (IFD1) holds an uncompressed picture in strips,
// as older cameras wrote them. Written byte by byte here, not by the library under test.
struct StripThumbnail {
  bool bigEndian = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rowsPerStrip = 0;  // 0: the whole picture in one strip
  std::uint16_t samples = 3;
  std::uint16_t bitsPerSample = 8;
  std::uint16_t photometric = 2;   // RGB
  bool shortStripEntries = false;  // StripOffsets and StripByteCounts as SHORT, not LONG
  std::uint32_t dpi = 72;
  std::vector<std::uint8_t> pixels;  // rows of width * samples * bitsPerSample / 8 bytes

  // Faults.
  bool omitByteCounts = false;
  bool zeroByteCounts = false;
  bool halveByteCounts = false;
  bool dropLastByteCount = false;
  std::uint32_t offsetShift = 0;  // added to every strip offset
};

// The TIFF structure (what follows "Exif\0\0" in APP1): IFD0 with Make "StripCam", IFD1
// with the thumbnail's tags, then the strips.
std::vector<std::uint8_t> StripThumbnailExifBlock(const StripThumbnail& thumbnail);

// `jpeg` with an APP1 EXIF marker holding `block` right after its start-of-image marker.
std::vector<std::uint8_t> WithExifBlock(const std::vector<std::uint8_t>& jpeg,
                                        const std::vector<std::uint8_t>& block);

}  // namespace pixova_test
