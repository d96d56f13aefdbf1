#pragma once

#include <cstddef>
#include <cstdint>

namespace Pixova {

// Undoes the filter of one PNG row: `filtered` holds the row's bytes after its filter type
// byte `filter`, `prior` the row above already unfiltered (zeros above the first row), and
// `out` receives the row. `bytesPerPixel` is the distance to the byte of the pixel to the
// left (1 for pixels of less than a byte). Returns false for a filter type PNG does not
// define.
bool UnfilterPngRow(std::uint8_t filter, const std::uint8_t* filtered, const std::uint8_t* prior,
                    std::uint8_t* out, std::size_t rowBytes, std::uint32_t bytesPerPixel);

// The same for the high bytes alone of a row of 16-bit samples, for those who keep nothing
// else: `filtered` holds the row as stored (two bytes a sample), `prior` and `out` one byte a
// sample. PNG's filters treat each byte of a pixel apart from the others (the low bytes
// carry nothing into the high ones), so these are the high bytes of the whole row.
bool UnfilterPngRowHighBytes(std::uint8_t filter, const std::uint8_t* filtered,
                             const std::uint8_t* prior, std::uint8_t* out, std::size_t samples,
                             std::uint32_t channels);

}  // namespace Pixova
