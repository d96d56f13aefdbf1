#pragma once

namespace Pixova {

// Process-wide start and stop of the library, reference-counted. The first start creates
// the exception manager and turns LZW decoding on; the last stop releases them.
void InitializeLibrary();
void UninitializeLibrary();

// Whether the GIF and TIFF coders may read LZW data.
void SetLzwEnabled(bool enabled);
bool IsLzwEnabled();

// The most pixels a decoder accepts for one frame; larger frames are refused before any
// pixel memory is taken, so that a small hostile file cannot claim gigabytes.
inline constexpr unsigned long long kDefaultMaxFramePixels = 1ull << 28;
void SetMaxFramePixels(unsigned long long pixels);
unsigned long long GetMaxFramePixels();

// Keeps the library started for the lifetime of the scope.
class LibraryScope {
 public:
  LibraryScope() { InitializeLibrary(); }
  ~LibraryScope() { UninitializeLibrary(); }
  LibraryScope(const LibraryScope&) = delete;
  LibraryScope& operator=(const LibraryScope&) = delete;
};

}  // namespace Pixova
