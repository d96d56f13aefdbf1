/*
 * Writes one indexed bitmap as a single-frame GIF through giflib. EncodeFrameInternal converts
 * other formats to 8bpp indexed and builds a power-of-two colour table from the palette. It folds
 * every entry with alpha below 128 onto the first such entry, then emits the screen descriptor, an
 * optional graphic control extension, the image descriptor and the rows, in that order. giflib
 * hands its output bytes to WriteData, which receives the Writer passed to EGifOpen as user data.
 * Any giflib call that fails becomes a library exception through Check.
 */
#include "pixova/metadata/gif/GifFrameEncoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

// Palette entries whose alpha is below this count as transparent; 128 and above stay opaque.
constexpr std::uint8_t kOpaqueEnough = 128;

// Lets an exception raised mid-frame still close the giflib handle; the close error is ignored
// there.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Any giflib result other than GIF_OK becomes UnexpectedException, carrying the name of the
// failing call.
void Check(int result, const char* what) {
  if (result != GIF_OK) Raise(UnexpectedException(com::Utf8ToUtf16(what)));
}

}  // namespace

// Indexed formats are kept as they are, so their palette and indexes survive; anything else is
// asked for as 8bpp indexed.
PixelFormat GifFrameEncoder::GetAppropriatePixelFormat(PixelFormat format) const {
  return IsIndexedPixelFormat(format) ? format : Format8bppIndexed;
}

// Returns the number of bytes taken. Writer exceptions are caught here instead of being thrown
// through giflib.
int GifFrameEncoder::WriteData(GifFileType* gif, const unsigned char* data, int length) {
  auto* writer = static_cast<Writer*>(gif->UserData);
  if (length <= 0) return 0;
  try {
    writer->WriteBytes(data, static_cast<std::size_t>(length));
    return length;
  } catch (...) {
    // giflib sees a short write and reports a write error.
    return 0;
  }
}

void GifFrameEncoder::EncodeFrameInternal(const BitmapData& bitmap) {
  // Checked before anything is written, so no bytes reach the writer while LZW is off.
  if (!IsLzwEnabled()) Raise(LzwException());
  frame_written_ = true;
  std::unique_ptr<BitmapData> converted;
  const BitmapData& source =
      ConvertTo(bitmap, GetAppropriatePixelFormat(bitmap.GetPixelFormat()), converted);
  const std::uint32_t width = source.GetWidth();
  const std::uint32_t height = source.GetHeight();
  // GIF descriptors hold width and height in 16 bits.
  if (width > 0xFFFF || height > 0xFFFF) Raise(ArgumentOutOfRangeException(u"bitmap"));
  const ColorMap* palette = source.GetColorMap();
  if (!palette || palette->GetEntriesCount() == 0) Raise(PaletteException());
  const std::uint32_t bits = GetPixelFormatSize(source.GetPixelFormat());
  // Only entries a pixel can address are used: a 4bpp bitmap with a 20-entry palette uses min(20,
  // 16) = 16.
  const std::uint32_t entries = std::min(palette->GetEntriesCount(), 1u << bits);

  // Every see-through entry is re-indexed to the first one, the frame's transparent index.
  std::vector<std::uint8_t> remap(256);
  int transparent = -1;
  // Example: if entries 3 and 7 have alpha below 128, then transparent becomes 3 and remap[7] = 3.
  // Every other index maps to itself.
  for (std::uint32_t i = 0; i < 256; ++i) {
    remap[i] = static_cast<std::uint8_t>(i);
    if (i >= entries || palette->GetAlpha(i) >= kOpaqueEnough) continue;
    if (transparent < 0) transparent = static_cast<int>(i);
    remap[i] = static_cast<std::uint8_t>(transparent);
  }
  // giflib takes colour tables of a power of two entries, at least 2.
  const int tableSize = 1 << std::max(1, GifBitSize(static_cast<int>(entries)));
  std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(tableSize, nullptr));
  if (!map) Raise(MemoryException());
  for (int i = 0; i < tableSize; ++i) {
    // Padding entries past the palette are written as black.
    const std::uint32_t argb = static_cast<std::uint32_t>(i) < entries
                                   ? palette->GetEntryArgb(static_cast<std::uint32_t>(i))
                                   : 0u;
    map->Colors[i] = {static_cast<GifByteType>(argb >> 16), static_cast<GifByteType>(argb >> 8),
                      static_cast<GifByteType>(argb)};
  }

  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&GetWriter(), &WriteData, &error));
  if (!gif) Raise(MemoryException());
  // A true flag selects GIF89a, which the graphic control extension below needs.
  EGifSetGifVersion(gif.get(), transparent >= 0);
  Check(EGifPutScreenDesc(gif.get(), static_cast<int>(width), static_cast<int>(height),
                          map->BitsPerPixel, 0, map.get()),
        "EGifPutScreenDesc");
  if (transparent >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
          "EGifPutExtension");
  }
  // The image covers the whole screen at 0,0, is not interlaced and has no local map, so the
  // global table applies.
  Check(EGifPutImageDesc(gif.get(), 0, 0, static_cast<int>(width), static_cast<int>(height), false,
                         nullptr),
        "EGifPutImageDesc");
  std::vector<GifPixelType> line(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = source.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t index = 0;
      if (bits == 8) {
        index = row[x];
      } else {
        // Sub-byte pixels are packed most significant bits first. At 4bpp, x = 3 is bit 12, so
        // byte 1, shifted by 8 - 4 - 4 = 0, giving the low nibble.
        const std::uint32_t bit = x * bits;
        index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      }
      // Indexes past the palette would point at padding entries.
      if (index >= entries) {
        Raise(ArgumentException(u"objBitmapData", u"a pixel index lies beyond the palette"));
      }
      line[x] = remap[index];
    }
    Check(EGifPutLine(gif.get(), line.data(), static_cast<int>(width)), "EGifPutLine");
    Events().UpdateEvents(1);
  }
  // Released first so the deleter does not close the handle a second time; this close also writes
  // the trailer.
  if (EGifCloseFile(gif.release(), &error) != GIF_OK) {
    Raise(UnexpectedException(u"EGifCloseFile"));
  }
}

}  // namespace Pixova
