/*
 * Decodes GIF frames. ReadHeader parses the screen descriptor and the global colour table, then
 * ReadRecords scans every record once, storing each image's position and graphic-control values in
 * frames_ without decoding pixels. DecodeFrameInternal later seeks back to a frame, builds its
 * palette and runs LZW over its data sub-blocks row by row, reordering interlaced rows. ReadHeader
 * must run first, since decoding relies on frames_, the screen size and the global palette it
 * sets.
 */
#include "pixova/metadata/gif/GifFrameDecoder.h"

#include <algorithm>
#include <cstring>
#include <source_location>
#include <span>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/gif/GifLzwDecoder.h"
#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kApplication = 0xFF;

constexpr std::uint8_t kColorTableFlag = 0x80;
constexpr std::uint8_t kColorTableSizeBits = 0x07;
constexpr std::uint8_t kInterlaceFlag = 0x40;
constexpr std::uint8_t kTransparencyFlag = 0x01;

constexpr std::size_t kSignatureSize = 6;
constexpr std::size_t kImageDescriptorSize = 9;  // after the separator
constexpr char kNetscapeLoop[] = "NETSCAPE2.0";
constexpr std::size_t kApplicationIdSize = sizeof kNetscapeLoop - 1;

// The interlaced row order: start rows and steps of the four passes.
constexpr std::uint32_t kPassStart[] = {0, 4, 2, 1};
constexpr std::uint32_t kPassStep[] = {8, 8, 4, 2};

// A raise site named after the public operation it belongs to.
Location At(std::u16string_view method,
            std::source_location here = std::source_location::current()) {
  // The default argument is evaluated where At is called, so the location names the raising line
  // rather than this helper.
  return Location(method, com::Utf8ToUtf16(here.file_name()),
                  static_cast<std::int32_t>(here.line()));
}

// The entries of a colour table whose size field is `flags`' low bits.
std::uint32_t ColorTableSize(std::uint8_t flags) {
  // Two to the power (field + 1): a field of 0 gives 2 entries and 7 gives 256.
  return 2u << (flags & kColorTableSizeBits);
}

bool Has(const Reader& reader, std::uint64_t bytes) {
  return reader.GetBytesLeft() >= bytes;
}

// Skips data sub-blocks up to their terminator; false when the data ends first.
bool SkipSubBlocks(Reader& reader) {
  // Each sub-block is a length byte followed by that many bytes; a zero length ends the chain.
  for (;;) {
    if (!Has(reader, 1)) return false;
    const std::uint8_t length = reader.ReadByte();
    if (length == 0) return true;
    if (!Has(reader, length)) return false;
    reader.Skip(length);
  }
}

}  // namespace

GifFrameDecoder::~GifFrameDecoder() = default;

const GifFrameDecoder::FrameInfo& GifFrameDecoder::GetFrameInfo(std::uint32_t frameIndex) const {
  if (frameIndex >= frames_.size()) Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  return frames_[frameIndex];
}

void GifFrameDecoder::ReadHeader() {
  // The raise is labelled as coming from Attach, the public operation that leads here.
  if (!IsLzwEnabled()) Raise(LzwException(At(u"Pixova::GifFrameDecoder::Attach")));
  // State from an earlier parse is cleared so that a second call does not keep old frames or an
  // old palette.
  frames_.clear();
  loop_count_ = 0;
  global_palette_.reset();
  Reader& reader = GetReader();
  reader.Seek(0);
  char signature[kSignatureSize];
  reader.ReadBytes(signature, sizeof signature);
  // Only "GIF" is checked: the version that follows changes nothing a reader does.
  if (std::memcmp(signature, "GIF", 3) != 0) Raise(MediaCorruptedException());
  screen_width_ = reader.ReadUInt16Le();
  screen_height_ = reader.ReadUInt16Le();
  const std::uint8_t flags = reader.ReadByte();
  background_index_ = reader.ReadByte();
  reader.ReadByte();  // pixel aspect ratio
  // The global table directly follows the 7-byte screen descriptor, so it must be read before
  // ReadRecords starts at the next byte.
  if (flags & kColorTableFlag) global_palette_ = ReadColorTable(ColorTableSize(flags));

  ReadRecords();
  frame_count_ = static_cast<std::uint32_t>(frames_.size());
  // frames_ is non-empty here because ReadRecords raises otherwise. The first frame, not the
  // logical screen, sets the initial size and format.
  width_ = frames_[0].width;
  height_ = frames_[0].height;
  CheckFrameSize(width_, height_);
  PixelFormat format = 0;
  frame_palette_ = MakePalette(frames_[0], format);
  pixel_format_ = format;
}

void GifFrameDecoder::ReadRecords() {
  Reader& reader = GetReader();
  FrameInfo pending;
  // A file that ends early, or goes on with something that is no record, keeps the images
  // that were whole before it; without any it is damaged.
  while (Has(reader, 1)) {
    const std::uint8_t type = reader.ReadByte();
    if (type == kTrailer) break;
    if (type == kExtensionIntroducer) {
      if (!Has(reader, 1)) break;
      const std::uint8_t label = reader.ReadByte();
      if (!ReadExtension(label, pending)) break;
      continue;
    }
    if (type != kImageSeparator || !Has(reader, kImageDescriptorSize)) break;
    // Graphic-control values gathered from the extensions before this image apply to it alone;
    // pending is reset for the next one.
    FrameInfo frame = pending;
    pending = FrameInfo{};
    frame.left = reader.ReadUInt16Le();
    frame.top = reader.ReadUInt16Le();
    frame.width = reader.ReadUInt16Le();
    frame.height = reader.ReadUInt16Le();
    const std::uint8_t flags = reader.ReadByte();
    // A zero-sized image raises instead of ending the scan like a truncation does.
    if (frame.width == 0 || frame.height == 0) Raise(MediaCorruptedException());
    frame.interlaced = (flags & kInterlaceFlag) != 0;
    if (flags & kColorTableFlag) {
      // Only the table's position is kept; MakePalette rereads it on demand. The position is past
      // the header, so 0 means no local table.
      frame.colorTableOffset = reader.GetPosition();
      frame.colorTableSize = ColorTableSize(flags);
      if (!Has(reader, std::uint64_t{3} * frame.colorTableSize)) break;
      reader.Skip(std::uint64_t{3} * frame.colorTableSize);
    }
    // dataOffset points at the minimum-code-size byte, which DecodeFrameInternal reads first.
    frame.dataOffset = reader.GetPosition();
    if (!Has(reader, 1)) break;
    if (!GifLzwDecoder::IsValidMinimumCodeSize(reader.ReadByte())) {
      Raise(MediaCorruptedException());
    }
    // A frame is kept only when its data ends with a terminator, so a truncated last image is
    // dropped.
    if (!SkipSubBlocks(reader)) break;
    frames_.push_back(frame);
  }
  if (frames_.empty()) Raise(MediaCorruptedException());
}

bool GifFrameDecoder::ReadExtension(std::uint8_t label, FrameInfo& pending) {
  Reader& reader = GetReader();
  // Returns false when the data ends inside the extension and true once its terminator is
  // consumed.
  if (!Has(reader, 1)) return false;
  std::uint8_t length = reader.ReadByte();
  if (length == 0) return true;
  if (!Has(reader, length)) return false;
  reader.ReadBytes(block_.data(), length);
  // Bits 2 to 4 of the packed byte are the disposal, bytes 1 and 2 the little-endian delay, and
  // byte 3 the transparent index, taken only when the flag bit is set and -1 otherwise.
  if (label == kGraphicControl && length >= 4) {
    pending.disposal = (block_[0] >> 2) & 7;
    pending.delay = block_[1] | block_[2] << 8;
    pending.transparentIndex = (block_[0] & kTransparencyFlag) ? block_[3] : -1;
  }
  // The id block must be exactly 11 bytes and equal "NETSCAPE2.0"; other extensions just have
  // their sub-blocks skipped.
  const bool netscape = label == kApplication && length == kApplicationIdSize &&
                        std::memcmp(block_.data(), kNetscapeLoop, kApplicationIdSize) == 0;
  if (!netscape) return SkipSubBlocks(reader);
  // The loop block: an id of 1, then the count's low and high bytes. The first one counts.
  bool counted = false;
  for (;;) {
    if (!Has(reader, 1)) return false;
    length = reader.ReadByte();
    if (length == 0) return true;
    if (!Has(reader, length)) return false;
    reader.ReadBytes(block_.data(), length);
    if (!counted && length >= 3 && block_[0] == 1) {
      // Only the low byte is used: 0 stores -1, and 2 stores 3.
      loop_count_ = block_[1] == 0 ? -1 : block_[1] + 1;
      counted = true;
    }
  }
}

// Reads at the reader's current position, 3 bytes per entry, and makes every colour fully opaque.
std::unique_ptr<ColorMap> GifFrameDecoder::ReadColorTable(std::uint32_t size) {
  std::vector<std::uint8_t> rgb(std::size_t{3} * size);
  GetReader().ReadBytes(rgb.data(), rgb.size());
  auto map = std::make_unique<ColorMap>(size, Format32bppArgb);
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint8_t* c = &rgb[std::size_t{3} * i];
    map->SetEntryArgb(i, 0xFF000000u | std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]);
  }
  return map;
}

std::unique_ptr<ColorMap> GifFrameDecoder::MakePalette(const FrameInfo& frame,
                                                       PixelFormat& format) {
  std::unique_ptr<ColorMap> local;
  if (frame.colorTableOffset != 0) {
    GetReader().Seek(static_cast<std::int64_t>(frame.colorTableOffset));
    local = ReadColorTable(frame.colorTableSize);
  }
  const ColorMap* map = local ? local.get() : global_palette_.get();
  // With no table at all, 256 is assumed, which gives an 8-bit format and a gray ramp.
  const std::uint32_t count = map ? map->GetEntriesCount() : 256;
  // A 4-entry table gives 4 bits and 16 palette entries; a 32-entry table gives 8 bits.
  format = count <= 2 ? Format1bppIndexed : count <= 16 ? Format4bppIndexed : Format8bppIndexed;
  // Every index the frame's depth can hold gets an entry, so that a stray index shows black
  // instead of failing the picture.
  const std::uint32_t entries = 1u << GetPixelFormatSize(format);
  auto palette = std::make_unique<ColorMap>(entries, Format32bppArgb);
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint32_t argb = 0xFF000000u;
    // Entries past the table's end stay opaque black.
    if (map && i < count) {
      argb = map->GetEntryArgb(i);
    } else if (!map) {
      // No colour table at all: a gray ramp.
      argb |= i << 16 | i << 8 | i;
    }
    palette->SetEntryArgb(i, argb);
  }
  // A transparent index that lies outside the palette is ignored.
  if (frame.transparentIndex >= 0 && static_cast<std::uint32_t>(frame.transparentIndex) < entries) {
    palette->SetAlpha(static_cast<std::uint32_t>(frame.transparentIndex), 0);
  }
  return palette;
}

void GifFrameDecoder::DecodeFrameInternal() {
  if (!IsLzwEnabled()) Raise(LzwException());
  const FrameInfo& frame = GetFrameInfo(frame_index_);
  // Summed in 64 bits so that left + width cannot wrap; a frame reaching past the logical screen
  // raises.
  if (std::uint64_t{frame.left} + frame.width > screen_width_ ||
      std::uint64_t{frame.top} + frame.height > screen_height_) {
    Raise(MediaCorruptedException());
  }
  CheckFrameSize(frame.width, frame.height);
  // The bitmap takes the frame's own size, not the screen's, and is created only after the format
  // is set.
  width_ = frame.width;
  height_ = frame.height;
  PixelFormat format = 0;
  frame_palette_ = MakePalette(frame, format);
  pixel_format_ = format;
  CreateBitmapData();

  Reader& reader = GetReader();
  reader.Seek(static_cast<std::int64_t>(frame.dataOffset));
  // MakePalette may have moved the reader, so it is repositioned on the frame's data first.
  const int minimumCodeSize = reader.ReadByte();
  GifLzwDecoder lzw(minimumCodeSize, [&]() -> std::span<const std::uint8_t> {
    // Each call hands LZW the next sub-block, read into block_; the span holds only until the next
    // call.
    const std::uint8_t length = reader.ReadByte();
    reader.ReadBytes(block_.data(), length);
    return {block_.data(), length};
  });

  const std::uint32_t bits = GetPixelFormatSize(pixel_format_);
  const std::uint32_t mask = (1u << bits) - 1;
  std::vector<std::uint8_t> line(width_);
  // Bytes per packed row, rounded up: width 10 at 4 bits needs (40 + 7) / 8 = 5.
  std::vector<std::uint8_t> packed((std::size_t{width_} * bits + 7) / 8);
  const auto pack = [&](const std::uint8_t* indexes) {
    // 8-bit rows are delivered as decoded, without packing.
    if (bits == 8) return static_cast<const std::uint8_t*>(indexes);
    std::fill(packed.begin(), packed.end(), std::uint8_t{0});
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::uint32_t bit = x * bits;
      // Pixels are packed high bits first: at 4 bits, x = 0 shifts by 4 into the high nibble and x
      // = 1 by 0 into the low nibble.
      packed[bit / 8] |= static_cast<std::uint8_t>((indexes[x] & mask) << (8 - bits - bit % 8));
    }
    return static_cast<const std::uint8_t*>(packed.data());
  };
  if (!frame.interlaced) {
    for (std::uint32_t y = 0; y < height_; ++y) {
      lzw.Read(line.data(), width_);
      SetScanline(y, pack(line.data()));
      Events().UpdateEvents(1);
    }
    return;
  }
  // Interlaced rows arrive out of order; they are put in order before delivery.
  std::vector<std::uint8_t> image(std::size_t{width_} * height_);
  for (int pass = 0; pass < 4; ++pass) {
    // For height 10 the passes decode rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9,
    // so each row is filled once.
    for (std::uint32_t y = kPassStart[pass]; y < height_; y += kPassStep[pass]) {
      lzw.Read(image.data() + std::size_t{width_} * y, width_);
      // Decoded rows are reported with 0, and rows count with 1 only when delivered below.
      Events().UpdateEvents(0);
    }
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    SetScanline(y, pack(image.data() + std::size_t{width_} * y));
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
