#include "pixova/metadata/tiff/TiffLibReader.h"

#include <cstdio>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// The most libtiff may take in one allocation (a strip, a tile, a directory's arrays).
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{512} << 20;

}  // namespace

TiffLibReader::TiffLibReader(Reader& reader) : reader_(reader) {
  reader_.Seek(0);
  if (!Open("r", kMaxSingleAllocation)) Raise(MediaCorruptedException());
}

TiffLibReader::~TiffLibReader() {
  if (tiff_) TIFFClose(tiff_);
}

tmsize_t TiffLibReader::Read(void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  try {
    return static_cast<tmsize_t>(reader_.ReadAvailable(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    return -1;
  }
}

toff_t TiffLibReader::Seek(toff_t offset, int whence) {
  Reader& reader = reader_;
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = reader.GetPosition();
  if (whence == SEEK_END) base = reader.GetSize();
  const std::uint64_t target = base + offset;
  // Offsets past the end are answered, not followed: reads there come back empty.
  if (target < base || target > reader.GetSize()) {
    if (target < base) return static_cast<toff_t>(-1);
    try {
      reader.Seek(static_cast<std::int64_t>(reader.GetSize()));
    } catch (...) {
      return static_cast<toff_t>(-1);
    }
    return target;
  }
  try {
    reader.Seek(static_cast<std::int64_t>(target));
  } catch (...) {
    return static_cast<toff_t>(-1);
  }
  return target;
}

}  // namespace Pixova
