#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/com/Stream.h"

namespace Pixova {

// Reads up to `count` bytes at the current position and seeks back by what was read, so that
// each codec can look at a file's first bytes without moving the stream.
inline std::size_t PeekBytes(com::IStream* stream, std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  if (!com::Succeeded(stream->Read(buffer, count, &done))) done = 0;
  if (done > 0) stream->Seek(-static_cast<std::int64_t>(done), com::SeekOrigin::Current, nullptr);
  return done;
}

// Whether the data at the current position begins with `signature` (at most 16 bytes).
inline bool StartsWithSignature(com::IStream* stream,
                                std::initializer_list<std::uint8_t> signature) {
  std::array<std::uint8_t, 16> buffer{};
  const std::size_t size = std::min(signature.size(), buffer.size());
  if (PeekBytes(stream, buffer.data(), size) != size) return false;
  return std::equal(signature.begin(), signature.begin() + size, buffer.begin());
}

}  // namespace Pixova
