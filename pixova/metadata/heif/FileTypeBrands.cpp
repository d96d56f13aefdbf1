/*
 * Reads the ftyp box at the stream's position by peeking, never consuming. It returns the major
 * brand, then each compatible brand, as big-endian four-character codes, skipping the minor
 * version. HasAnyBrand reports whether the two sets share a brand.
 */
#include "pixova/metadata/heif/FileTypeBrands.h"

#include <algorithm>
#include <array>

#include "pixova/metadata/stream/Signature.h"

namespace Pixova {
namespace {

// size, "ftyp", major brand, minor version, then compatible brands.
constexpr std::size_t kBrandsOffset = 16;
constexpr std::size_t kMajorBrandOffset = 8;
// More compatible brands than any real file lists; the rest are not looked at.
constexpr std::size_t kMaxBoxBytes = 256;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

std::vector<std::uint32_t> ReadFileTypeBrands(com::IStream* stream) {
  std::array<std::uint8_t, kMaxBoxBytes> box{};
  // Reads fewer bytes on a short stream; read is the count actually available.
  const std::size_t read = PeekBytes(stream, box.data(), box.size());
  std::vector<std::uint32_t> brands;
  if (read < kBrandsOffset || BigEndian32(box.data() + 4) != FourCc("ftyp")) return brands;
  const std::uint32_t size = BigEndian32(box.data());
  // A box smaller than 16 bytes cannot hold the major brand and minor version.
  if (size < kBrandsOffset) return brands;
  // Example: a size of 24 with 256 bytes read gives the major brand plus the brands at 16 and 20;
  // a larger box is cut at the bytes read.
  const std::size_t end = std::min<std::size_t>(size, read);
  brands.push_back(BigEndian32(box.data() + kMajorBrandOffset));
  for (std::size_t at = kBrandsOffset; at + 4 <= end; at += 4) {
    brands.push_back(BigEndian32(box.data() + at));
  }
  return brands;
}

bool HasAnyBrand(const std::vector<std::uint32_t>& brands,
                 std::initializer_list<std::uint32_t> wanted) {
  return std::any_of(brands.begin(), brands.end(), [&](std::uint32_t brand) {
    return std::find(wanted.begin(), wanted.end(), brand) != wanted.end();
  });
}

}  // namespace Pixova
