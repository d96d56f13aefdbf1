#include "upload/Boundary.h"

#include <cstdio>

namespace upload {

std::int32_t Boundary::Rand() {
  state_ = state_ * 214013u + 2531011u;
  return static_cast<std::int32_t>((state_ >> 16) & 0x7FFF);
}

std::string Boundary::Next() {
  std::string boundary(20, '-');
  boundary.append(static_cast<std::size_t>(Rand() * 10 / 32767), '-');
  const int groups = Rand() * 4 / 32767 + 1;
  for (int i = 0; i < groups; ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(Rand()));
    boundary += hex;
  }
  return boundary;
}

}  // namespace upload
