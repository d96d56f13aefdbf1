/*
 * Links between palette indexes and 32-bit pixels, plus the packed index reader and writer they
 * share. Each Initialize checks its palettes and builds look-up state once, so Transform only
 * reads or writes per pixel. Indexes below 8 bits are packed with the leftmost pixel in the
 * highest bits of a byte.
 */
#include "pixova/colorconversion/IndexedLinks.h"

#include <algorithm>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

std::uint32_t ReadPackedIndex(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
  if (bits == 8) return row[x];
  const std::uint32_t bit = x * bits;
  // The bit depth must divide 8 so that a field never crosses a byte. For example, 4 bits at x 3
  // starts at bit 12, in byte 1 with shift 0 (the low nibble), while 1 bit at x 0 uses shift 7.
  const std::uint32_t shift = 8 - bits - (bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

void WritePackedIndex(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t index) {
  if (bits == 8) {
    row[x] = static_cast<std::uint8_t>(index);
    return;
  }
  const std::uint32_t bit = x * bits;
  const std::uint32_t shift = 8 - bits - (bit % 8);
  const std::uint32_t mask = ((1u << bits) - 1) << shift;
  std::uint8_t& byte = row[bit / 8];
  // Only the field's own bits change, so neighbouring pixels in the same byte keep their values.
  byte = static_cast<std::uint8_t>((byte & ~mask) | ((index << shift) & mask));
}

void IndexedToArgb32Link::Initialize(const LinkSettings& settings) {
  IColorTransformLinkImpl::Initialize(settings);
  const ColorMap* palette = settings.sourcePalette;
  if (!palette || palette->GetEntriesCount() == 0) Raise(PaletteException());
  table_.resize(palette->GetEntriesCount());
  // Palettes without alpha get the default alpha's high byte in every entry, while palettes with
  // alpha keep their own.
  const std::uint32_t alpha = settings.defaultAlpha >> 8;
  for (std::uint32_t i = 0; i < table_.size(); ++i) {
    const std::uint32_t argb = palette->GetEntryArgb(i);
    table_[i] = palette->HasAlpha() ? argb : ((argb & 0x00FFFFFF) | (alpha << 24));
  }
}

void IndexedToArgb32Link::Transform(const std::uint8_t* source, std::uint8_t* destination) {
  const std::uint32_t bits = GetPixelFormatSize(GetSourceFormat());
  for (std::uint32_t x = 0; x < settings_.width; ++x) {
    const std::uint32_t index = ReadPackedIndex(source, x, bits);
    // An index beyond the palette means the bitmap does not match its palette.
    if (index >= table_.size()) {
      Raise(ArgumentException(u"bitmap", u"Source bitmap is corrupted."));
    }
    const std::uint32_t argb = table_[index];
    std::uint8_t* p = destination + std::size_t{x} * 4;
    // Output bytes are written as blue, green, red, alpha.
    p[0] = static_cast<std::uint8_t>(argb);
    p[1] = static_cast<std::uint8_t>(argb >> 8);
    p[2] = static_cast<std::uint8_t>(argb >> 16);
    p[3] = static_cast<std::uint8_t>(argb >> 24);
  }
}

void Argb32ToIndexedLink::Initialize(const LinkSettings& settings) {
  IColorTransformLinkImpl::Initialize(settings);
  if (!settings.destinationPalette || settings.destinationPalette->GetEntriesCount() == 0) {
    Raise(PaletteException());
  }
  // Re-initializing drops any earlier dithering, so a zero type afterwards means nearest-entry
  // search only.
  dithering_.reset();
  if (settings.ditheringType != 0) {
    dithering_ =
        Dithering::CreateDithering(Format32bppArgb, GetDestinationFormat(), settings.ditheringType);
    // The dithering keeps state across rows, so it is set up once here and then fed every row in
    // order.
    dithering_->Initialize(settings.width, settings.ditheringLevel);
  }
  indexes_.assign(settings.width, 0);
}

void Argb32ToIndexedLink::Transform(const std::uint8_t* source, std::uint8_t* destination) {
  ColorMap& palette = *settings_.destinationPalette;
  const std::uint32_t bits = GetPixelFormatSize(GetDestinationFormat());
  if (dithering_) {
    dithering_->DitherRow(source, indexes_.data(), palette);
  } else {
    for (std::uint32_t x = 0; x < settings_.width; ++x) {
      const std::uint8_t* p = source + std::size_t{x} * 4;
      // Source bytes are blue, green, red. The index is capped at 255 to fit the one-byte buffer.
      indexes_[x] = static_cast<std::uint8_t>(
          std::min(palette.FindNearestEntryIndex(p[2], p[1], p[0]), 255u));
    }
  }
  if (bits == 8) {
    // Eight-bit indexes are copied out as they are; smaller depths are packed into the destination
    // bytes.
    std::copy(indexes_.begin(), indexes_.end(), destination);
    return;
  }
  for (std::uint32_t x = 0; x < settings_.width; ++x) {
    WritePackedIndex(destination, x, bits, indexes_[x]);
  }
}

void IndexedToIndexed::Initialize(const LinkSettings& settings) {
  IColorTransformLinkImpl::Initialize(settings);
  const ColorMap* from = settings.sourcePalette;
  ColorMap* to = settings.destinationPalette;
  if (!from || !to || from->GetEntriesCount() == 0 || to->GetEntriesCount() == 0) {
    Raise(PaletteException());
  }
  // Each source entry is mapped to its nearest destination entry once, so converting a pixel is a
  // single look-up.
  table_.resize(from->GetEntriesCount());
  for (std::uint32_t i = 0; i < table_.size(); ++i) {
    const RgbTriple c = from->GetEntryRgb(i);
    table_[i] = static_cast<std::uint8_t>(
        std::min(to->FindNearestEntryIndex(c.red, c.green, c.blue), 255u));
  }
}

void IndexedToIndexed::Transform(const std::uint8_t* source, std::uint8_t* destination) {
  const std::uint32_t inBits = GetPixelFormatSize(GetSourceFormat());
  const std::uint32_t outBits = GetPixelFormatSize(GetDestinationFormat());
  for (std::uint32_t x = 0; x < settings_.width; ++x) {
    const std::uint32_t index = ReadPackedIndex(source, x, inBits);
    // As in the palette look-up link, an index past the source palette raises instead of reading
    // beyond the table.
    if (index >= table_.size()) {
      Raise(ArgumentException(u"bitmap", u"Source bitmap is corrupted."));
    }
    WritePackedIndex(destination, x, outBits, table_[index]);
  }
}

}  // namespace Pixova
