#pragma once

#include <cstddef>
#include <cstdint>

namespace Pixova::JpegMarkers {

// The headers that open the application markers the codec reads and writes.
inline constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
inline constexpr std::uint8_t kPhotoshopHeader[14] = {'P', 'h', 'o', 't', 'o', 's', 'h',
                                                      'o', 'p', ' ', '3', '.', '0', 0};
inline constexpr std::uint8_t kIccHeader[12] = {'I', 'C', 'C', '_', 'P', 'R',
                                                'O', 'F', 'I', 'L', 'E', 0};
// The ICC header, the piece number and the piece count.
inline constexpr std::size_t kIccOverhead = sizeof kIccHeader + 2;
inline constexpr std::uint16_t kIptcResourceId = 0x0404;

}  // namespace Pixova::JpegMarkers
