/*
 * Parses a Photoshop document's header and sections in file order into the facts the frame decoder
 * needs, then decodes one frame at a time into scanlines. ReadHeader walks the header, colour mode
 * data, image resources, layer and mask section and merged image header, and each step leaves the
 * reader at the start of the next. Along the way it records where each channel's rows lie, as
 * PsdChannelRows, and keeps the layer records, palette, resolution and Exif, IPTC and colour
 * profile blocks. SelectFrameHeader sets the size and pixel format of the chosen frame,
 * DecodeFrameInternal interleaves its channels' rows into the library's order, and Reset restores
 * the merged image's facts.
 */
#include "pixova/metadata/psd/PsdFrameDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

constexpr std::uint32_t kSignature = 0x38425053;          // "8BPS"
constexpr std::uint32_t kResourceSignature = 0x3842494D;  // "8BIM"
constexpr std::uint32_t kLargeSignature = 0x38423634;     // "8B64"
constexpr std::uint32_t kUnicodeName = 0x6C756E69;        // "luni"
constexpr std::uint32_t kTypeTool = 0x54795368;           // "TySh"
constexpr std::uint32_t kLayers16 = 0x4C723136;           // "Lr16"
constexpr std::uint32_t kLayers32 = 0x4C723332;           // "Lr32"
// ReadHeader and SelectFrameHeader enforce these limits; larger values raise
// MediaCorruptedException.
constexpr std::uint32_t kMaxChannels = 56;
constexpr std::uint32_t kMaxSide = 300000;
// A layer channel with this id holds its transparency. Ids 0 and up are colour channels in the
// mode's order.
constexpr std::int16_t kTransparencyChannel = -1;

// The image resource ids that ReadImageResources keeps; every other resource is skipped.
constexpr std::uint16_t kResolutionInfo = 1005;
constexpr std::uint16_t kIptc = 1028;
constexpr std::uint16_t kIccProfile = 1039;
constexpr std::uint16_t kExif = 1058;

constexpr std::uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

// Mode codes as stored in the header; any other code fails in GetFramePixelFormat.
enum ColorMode : std::uint32_t {
  kGrayscale = 1,
  kIndexed = 2,
  kRgb = 3,
  kCmyk = 4,
  kDuotone = 8,
};

// Turns a key into four characters, highest byte first; for example, 0x41424344 becomes "ABCD".
std::string FourCharacters(std::uint32_t key) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(key >> (24 - 8 * i));
  return text;
}

// The end of `length` bytes from the reader's position, which must not pass `end`.
std::uint64_t CheckedEnd(const Reader& reader, std::uint64_t length, std::uint64_t end) {
  const std::uint64_t at = reader.GetPosition();
  // Comparing length with end - at, rather than at + length with end, cannot overflow. For
  // example, at 100, end 150 and length 60 raise, since 60 exceeds 50.
  if (at > end || length > end - at) Raise(MediaCorruptedException());
  return at + length;
}

}  // namespace

// Each getter returns null when its block is empty, whether the resource was absent or had size
// zero.
const std::vector<std::uint8_t>* PsdFrameDecoder::GetRawExifData() const {
  return exif_.empty() ? nullptr : &exif_;
}

const std::vector<std::uint8_t>* PsdFrameDecoder::GetRawIptcData() const {
  return iptc_.empty() ? nullptr : &iptc_;
}

const std::vector<std::uint8_t>* PsdFrameDecoder::GetColorProfileData() const {
  return profile_.empty() ? nullptr : &profile_;
}

const PsdLayerData& PsdFrameDecoder::GetLayerData(std::uint32_t frameIndex) const {
  // Frame 0 is the merged image, so layer n sits at layers_[n - 1]; an index of 0 or past the last
  // layer raises.
  if (frameIndex == 0 || frameIndex > layers_.size()) {
    Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  }
  return layers_[frameIndex - 1].data;
}

std::uint32_t PsdFrameDecoder::ModeChannelCount() const {
  // The colour channels a mode needs: three for RGB, four for CMYK and one for every other mode.
  switch (mode_) {
    case kRgb:
      return 3;
    case kCmyk:
      return 4;
    default:
      return 1;
  }
}

bool PsdFrameDecoder::ModeHasAlpha() const {
  // Indexed and duotone images never take alpha, so any extra channels they have stay unused.
  return mode_ != kIndexed && mode_ != kDuotone;
}

void PsdFrameDecoder::ReadHeader() {
  Reader& reader = GetReader();
  // The header is read from offset 0, and every step below continues from where the previous one
  // left the reader.
  reader.Seek(0);
  if (reader.ReadUInt32Be() != kSignature) Raise(MediaCorruptedException());
  // Version 2 (large documents) uses wider lengths that this reader does not follow.
  if (reader.ReadUInt16Be() != 1) Raise(MediaUnsupportedException());
  // Skips six bytes between the version and the channel count.
  reader.Skip(6);
  channels_ = reader.ReadUInt16Be();
  height_ = reader.ReadUInt32Be();
  width_ = reader.ReadUInt32Be();
  depth_ = reader.ReadUInt16Be();
  mode_ = reader.ReadUInt16Be();
  // A count of zero or too many channels, or a side longer than kMaxSide, raises before any size
  // is derived from these values.
  if (channels_ < 1 || channels_ > kMaxChannels || width_ > kMaxSide || height_ > kMaxSide) {
    Raise(MediaCorruptedException());
  }
  CheckFrameSize(width_, height_);
  // The mode needs at least its own channels, and one more than that means alpha. For example, RGB
  // with 4 channels gives Format32bppArgb at 8 bits; channels beyond that are ignored.
  if (channels_ < ModeChannelCount()) Raise(MediaCorruptedException());
  pixel_format_ = GetFramePixelFormat(channels_ > ModeChannelCount() && ModeHasAlpha());
  // Saves the merged image's facts so SelectFrameHeader and Reset can restore them after a layer
  // has been chosen.
  merged_width_ = width_;
  merged_height_ = height_;
  merged_format_ = pixel_format_;
  // These calls must run in this order: each section follows the one before it, and
  // ReadMergedImageHeader expects the reader to sit right after the layer and mask section.
  ReadColorModeData();
  ReadImageResources();
  ReadLayerAndMaskSection();
  ReadMergedImageHeader();
  // Frame 0 is the merged image, and each layer adds one frame.
  frame_count_ = static_cast<std::uint32_t>(layers_.size()) + 1;
}

PixelFormat PsdFrameDecoder::GetFramePixelFormat(bool alpha) const {
  const bool wide = depth_ == 16;
  // Only depths 8 and 16 with a handled mode are accepted, and duotone and indexed only at 8 bits,
  // where alpha is ignored. Every other combination reaches the UnsupportedPixelFormatException
  // below.
  if (depth_ == 8 || depth_ == 16) {
    switch (mode_) {
      case kGrayscale:
        if (alpha) return wide ? Format32bppAGrayscale : Format16bppAGrayscale;
        return wide ? Format16bppGrayscale : Format8bppGrayscale;
      case kDuotone:
        if (!wide) return Format8bppGrayscale;
        break;
      case kIndexed:
        if (!wide) return Format8bppIndexed;
        break;
      case kRgb:
        if (alpha) return wide ? Format64bppArgb : Format32bppArgb;
        return wide ? Format48bppRgb : Format24bppRgb;
      case kCmyk:
        if (alpha) return wide ? Format80bppCmyka : Format40bppCmyka;
        return wide ? Format64bppCmyk : Format32bppCmyk;
      default:
        break;
    }
  }
  Raise(UnsupportedPixelFormatException());
}

void PsdFrameDecoder::ReadColorModeData() {
  Reader& reader = GetReader();
  const std::uint32_t length = reader.ReadUInt32Be();
  // The length is checked against the bytes left before anything is read or skipped.
  if (length > reader.GetBytesLeft()) Raise(MediaCorruptedException());
  // Any old palette is dropped, so a document that is not indexed decodes without one.
  frame_palette_.reset();
  if (mode_ == kIndexed) {
    // Indexed images need the 768-byte table of 256 reds, greens and blues; any bytes after it are
    // skipped.
    if (length < 768) Raise(MediaCorruptedException());
    std::vector<std::uint8_t> rgb(768);
    reader.ReadBytes(rgb.data(), rgb.size());
    reader.Skip(length - 768);
    // Stored as all reds, then all greens, then all blues.
    auto palette = std::make_unique<ColorMap>(256, Format32bppArgb);
    for (std::uint32_t i = 0; i < 256; ++i) {
      // Every entry is opaque; for example, red 0x10, green 0x20 and blue 0x30 give 0xFF102030.
      palette->SetEntryArgb(i, 0xFF000000u | std::uint32_t{rgb[i]} << 16 |
                                   std::uint32_t{rgb[256 + i]} << 8 | rgb[512 + i]);
    }
    frame_palette_ = std::move(palette);
    return;
  }
  reader.Skip(length);
}

void PsdFrameDecoder::ReadImageResources() {
  Reader& reader = GetReader();
  const std::uint32_t length = reader.ReadUInt32Be();
  if (length > reader.GetBytesLeft()) Raise(MediaCorruptedException());
  // Resources are read only up to end, and the final seek below lands there whatever the loop did.
  const std::uint64_t end = reader.GetPosition() + length;
  // Cleared first, so only blocks found in this pass remain.
  exif_.clear();
  iptc_.clear();
  profile_.clear();
  // Twelve bytes is the least a resource can take: 4 for the signature, 2 for the id, 2 for the
  // name length byte and its pad, and 4 for the size.
  while (reader.GetPosition() + 12 <= end) {
    if (reader.ReadUInt32Be() != kResourceSignature) {
      // Look for the next signature one byte further on.
      reader.Seek(-3, com::SeekOrigin::Current);
      continue;
    }
    const std::uint16_t id = reader.ReadUInt16Be();
    const std::uint8_t nameLength = reader.ReadByte();
    // The name and its length byte take an even count of bytes.
    reader.Skip(nameLength + ((nameLength + 1) % 2));
    if (reader.GetPosition() + 4 > end) break;
    const std::uint32_t size = reader.ReadUInt32Be();
    // A size that runs past the section raises. Data is padded to an even length, so a size of 5
    // moves next on by 6.
    if (size > end - reader.GetPosition()) Raise(MediaCorruptedException());
    const std::uint64_t next = reader.GetPosition() + size + (size % 2);
    // Blocks shorter than 16 bytes are ignored, and only positive values replace the stored
    // resolution; for example, 0x00480000 gives 72.0.
    if (id == kResolutionInfo && size >= 16) {
      const std::uint32_t horizontal = reader.ReadUInt32Be();
      reader.Skip(4);
      const std::uint32_t vertical = reader.ReadUInt32Be();
      // 16.16 fixed point pixels per inch.
      if (horizontal > 0) horizontal_resolution_ = horizontal / 65536.0;
      if (vertical > 0) vertical_resolution_ = vertical / 65536.0;
    } else if (id == kIptc || id == kIccProfile || id == kExif) {
      // The block is copied whole into its matching buffer, and a later block with the same id
      // replaces it.
      std::vector<std::uint8_t>& block = id == kIptc ? iptc_ : id == kExif ? exif_ : profile_;
      block.resize(size);
      reader.ReadBytes(block.data(), size);
    }
    // Clamped to end because the padding byte may lie past the section.
    reader.Seek(static_cast<std::int64_t>(std::min(next, end)));
  }
  // Some writers keep the JPEG marker's prefix in front of the TIFF structure.
  if (exif_.size() >= sizeof kExifPrefix &&
      std::equal(std::begin(kExifPrefix), std::end(kExifPrefix), exif_.begin())) {
    exif_.erase(exif_.begin(), exif_.begin() + sizeof kExifPrefix);
  }
  // The loop may stop short of end, so this seek puts the reader at the next section.
  reader.Seek(static_cast<std::int64_t>(end));
}

void PsdFrameDecoder::ReadLayerAndMaskSection() {
  Reader& reader = GetReader();
  // Cleared first, so a document without layer info decodes as the merged image alone.
  layers_.clear();
  const std::uint32_t length = reader.ReadUInt32Be();
  const std::uint64_t end = CheckedEnd(reader, length, reader.GetSize());
  // A length under 4 cannot hold the layer info length, so the section is only skipped.
  if (length >= 4) {
    const std::uint64_t infoEnd = CheckedEnd(reader, reader.ReadUInt32Be(), end);
    // An empty layer info part leaves layers_ empty, which lets the tagged-block search below run.
    if (infoEnd > reader.GetPosition()) ReadLayerInfo(infoEnd);
    reader.Seek(static_cast<std::int64_t>(infoEnd));
    // 16- and 32-bit documents keep their layers in a tagged block after the global mask.
    if (layers_.empty() && reader.GetPosition() + 4 <= end) {
      // Skips the global mask info by its own length to reach the tagged blocks.
      reader.Seek(static_cast<std::int64_t>(CheckedEnd(reader, reader.ReadUInt32Be(), end)));
      while (reader.GetPosition() + 12 <= end) {
        const std::uint32_t signature = reader.ReadUInt32Be();
        // Each block must start with one of the two signatures; anything else ends the search.
        if (signature != kResourceSignature && signature != kLargeSignature) break;
        const std::uint32_t key = reader.ReadUInt32Be();
        const std::uint64_t blockEnd = CheckedEnd(reader, reader.ReadUInt32Be(), end);
        if (key == kLayers16 || key == kLayers32) {
          // Only the first of these blocks is read; the search stops after it.
          ReadLayerInfo(blockEnd);
          break;
        }
        reader.Seek(static_cast<std::int64_t>(blockEnd));
      }
    }
  }
  // Whatever was read, the merged image header starts right after the section.
  reader.Seek(static_cast<std::int64_t>(end));
}

void PsdFrameDecoder::ReadLayerInfo(std::uint64_t end) {
  Reader& reader = GetReader();
  // Only checks that the two-byte count fits before end; the returned end is not needed.
  CheckedEnd(reader, 2, end);
  // A negative count says that the merged image's first extra channel is its transparency.
  const auto count = static_cast<std::int16_t>(reader.ReadUInt16Be());
  // Taking the magnitude in 32 bits keeps -32768 positive; it then exceeds kMaxLayers and raises.
  const std::uint32_t layers = count < 0 ? -std::int32_t{count} : count;
  if (layers > kMaxLayers) Raise(MediaCorruptedException());
  std::vector<Layer> records(layers);
  // Records are read in order, and each one leaves the reader at the end of its extra data.
  for (Layer& layer : records) ReadLayerRecord(layer, end);
  // The channel data follows the records, layer by layer, channel by channel.
  std::uint64_t offset = reader.GetPosition();
  for (Layer& layer : records) {
    for (Channel& channel : layer.channels) {
      // Each channel must fit in what is left before end, so no offset passes it. For example,
      // channels of 10 and 20 bytes starting at 500 sit at 500 and 510.
      if (channel.length > end - offset) Raise(MediaCorruptedException());
      channel.offset = offset;
      offset += channel.length;
    }
  }
  // layers_ is replaced only after every record and every offset has been read.
  layers_ = std::move(records);
}

void PsdFrameDecoder::ReadLayerRecord(Layer& layer, std::uint64_t end) {
  Reader& reader = GetReader();
  PsdLayerData& data = layer.data;
  // The rectangle is stored as signed top, left, bottom and right; SelectFrameHeader derives the
  // layer's size from it.
  data.top = static_cast<std::int32_t>(reader.ReadUInt32Be());
  data.left = static_cast<std::int32_t>(reader.ReadUInt32Be());
  data.bottom = static_cast<std::int32_t>(reader.ReadUInt32Be());
  data.right = static_cast<std::int32_t>(reader.ReadUInt32Be());
  data.channelCount = reader.ReadUInt16Be();
  if (data.channelCount > kMaxLayerChannels) Raise(MediaCorruptedException());
  layer.channels.resize(data.channelCount);
  for (Channel& channel : layer.channels) {
    channel.id = static_cast<std::int16_t>(reader.ReadUInt16Be());
    channel.length = reader.ReadUInt32Be();
    // Any channel with id -1 marks the layer as having transparency.
    data.hasTransparency = data.hasTransparency || channel.id == kTransparencyChannel;
  }
  // The blend signature must follow the channel list; otherwise the record is corrupt.
  if (reader.ReadUInt32Be() != kResourceSignature) Raise(MediaCorruptedException());
  data.blendMode = FourCharacters(reader.ReadUInt32Be());
  data.opacity = reader.ReadByte();
  reader.Skip(1);  // clipping
  const std::uint8_t flags = reader.ReadByte();
  // Bit 0x02 set means hidden, so the layer counts as visible only when that bit is clear.
  data.visible = (flags & 0x02) == 0;
  reader.Skip(1);
  // The extra data length bounds everything after it, and the seek below moves past it however
  // much ReadLayerExtraData consumed.
  const std::uint64_t extraEnd = CheckedEnd(reader, reader.ReadUInt32Be(), end);
  ReadLayerExtraData(layer, extraEnd);
  reader.Seek(static_cast<std::int64_t>(extraEnd));
}

void PsdFrameDecoder::ReadLayerExtraData(Layer& layer, std::uint64_t end) {
  Reader& reader = GetReader();
  // The layer mask and the blending ranges are skipped.
  for (int block = 0; block < 2 && reader.GetPosition() + 4 <= end; ++block) {
    reader.Seek(static_cast<std::int64_t>(CheckedEnd(reader, reader.ReadUInt32Be(), end)));
  }
  // When the extra data ends here, the layer keeps no name.
  if (reader.GetPosition() + 1 > end) return;
  // The name is a Pascal string padded to a multiple of four bytes.
  const std::uint64_t nameStart = reader.GetPosition();
  const std::uint8_t nameLength = reader.ReadByte();
  // For example, a length of 5 takes 8 bytes with the length byte and padding, and a length of 0
  // takes 4.
  const std::uint64_t nameEnd = nameStart + ((nameLength + 4u) & ~3u);
  if (nameStart + 1 + nameLength > end) Raise(MediaCorruptedException());
  // Each name byte becomes one character of the name.
  for (std::uint8_t i = 0; i < nameLength; ++i) layer.data.name.push_back(reader.ReadByte());
  reader.Seek(static_cast<std::int64_t>(std::min(nameEnd, end)));

  // Each tagged block is checked against end and then skipped by its length.
  while (reader.GetPosition() + 12 <= end) {
    const std::uint32_t signature = reader.ReadUInt32Be();
    if (signature != kResourceSignature && signature != kLargeSignature) break;
    const std::uint32_t key = reader.ReadUInt32Be();
    const std::uint64_t blockEnd = CheckedEnd(reader, reader.ReadUInt32Be(), end);
    if (key == kUnicodeName && reader.GetPosition() + 4 <= blockEnd) {
      const std::uint32_t characters = reader.ReadUInt32Be();
      // The product is taken in 64 bits so a huge count cannot wrap. A count too large for the
      // block leaves the Pascal name in place.
      if (std::uint64_t{characters} * 2 <= blockEnd - reader.GetPosition()) {
        std::u16string name;
        for (std::uint32_t i = 0; i < characters; ++i) {
          name.push_back(static_cast<char16_t>(reader.ReadUInt16Be()));
        }
        // Some writers count the terminating zero.
        while (!name.empty() && name.back() == 0) name.pop_back();
        layer.data.name = std::move(name);
      }
    } else if (key == kTypeTool) {
      // The block's contents are not read; only its presence matters.
      layer.data.isTextLayer = true;
    }
    reader.Seek(static_cast<std::int64_t>(blockEnd));
  }
}

void PsdFrameDecoder::ReadMergedImageHeader() {
  Reader& reader = GetReader();
  const std::uint16_t compression = reader.ReadUInt16Be();
  // Code 1 selects PackBits rows and 0 raw rows; any other code raises.
  if (compression > 1) Raise(CompressionTypeException());
  // The colour channels, plus one alpha channel when the mode allows it and one is present.
  // Channels past these are never decoded.
  const std::uint32_t used =
      ModeChannelCount() + (channels_ > ModeChannelCount() && ModeHasAlpha() ? 1 : 0);
  // For example, width 100 at 16 bits gives 200 bytes a row.
  const std::uint32_t rowBytes = width_ * (depth_ / 8);
  merged_rows_.clear();
  if (compression == 1) {
    const std::uint64_t rows = std::uint64_t{channels_} * height_;
    // The count table has one 2-byte entry for every row of every channel, and all packed data
    // starts after the whole table.
    if (rows * 2 > reader.GetBytesLeft()) Raise(MediaCorruptedException());
    std::uint64_t offset = reader.GetPosition() + rows * 2;
    // The count table holds every row of every channel; only the channels in use are kept.
    for (std::uint32_t c = 0; c < used; ++c) {
      std::vector<std::uint16_t> sizes(height_);
      for (auto& size : sizes) size = reader.ReadUInt16Be();
      std::uint64_t total = 0;
      for (const std::uint16_t size : sizes) total += size;
      merged_rows_.push_back(PsdChannelRows::Packed(offset, std::move(sizes), rowBytes));
      offset += total;
    }
    // Only the end of the last used channel is checked against the file size here.
    if (offset > reader.GetSize()) Raise(MediaCorruptedException());
  } else {
    const std::uint64_t start = reader.GetPosition();
    const std::uint64_t channelBytes = std::uint64_t{rowBytes} * height_;
    // Raw channels lie one after another, each rowBytes * height long, so channel c starts at
    // start + c * channelBytes.
    if (channelBytes * used > reader.GetBytesLeft()) Raise(MediaCorruptedException());
    for (std::uint32_t c = 0; c < used; ++c) {
      merged_rows_.push_back(PsdChannelRows::Raw(start + channelBytes * c, rowBytes));
    }
  }
}

void PsdFrameDecoder::SelectFrameHeader() {
  if (frame_index_ == 0) {
    width_ = merged_width_;
    height_ = merged_height_;
    pixel_format_ = merged_format_;
    return;
  }
  const PsdLayerData& layer = GetLayerData(frame_index_);
  // Computed in 64 bits so that extreme coordinates cannot overflow; a negative width or height
  // raises.
  const std::int64_t width = std::int64_t{layer.right} - layer.left;
  const std::int64_t height = std::int64_t{layer.bottom} - layer.top;
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
    Raise(MediaCorruptedException());
  }
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  // Alpha follows the layer's own transparency channel, not the merged image's channel count.
  pixel_format_ = GetFramePixelFormat(layer.hasTransparency && ModeHasAlpha());
}

std::optional<PsdChannelRows> PsdFrameDecoder::LayerChannelRows(const Layer& layer,
                                                                std::int16_t id) const {
  const auto found = std::find_if(layer.channels.begin(), layer.channels.end(),
                                  [id](const Channel& channel) { return channel.id == id; });
  if (found == layer.channels.end()) return std::nullopt;
  const Channel& channel = *found;
  // Every channel's data starts with a two-byte compression code, so shorter data is corrupt.
  if (channel.length < 2) Raise(MediaCorruptedException());
  Reader& reader = GetReader();
  reader.Seek(static_cast<std::int64_t>(channel.offset));
  const std::uint16_t compression = reader.ReadUInt16Be();
  const std::uint64_t data = channel.length - 2u;
  // Uses the current width_ and height_, so SelectFrameHeader must already have run for this
  // layer.
  const std::uint32_t rowBytes = width_ * (depth_ / 8);
  if (compression == 0) {
    // Raw data must hold every row; for example, width 10 and height 4 at 8 bits need 40 bytes
    // after the code.
    if (std::uint64_t{rowBytes} * height_ > data) Raise(MediaCorruptedException());
    return PsdChannelRows::Raw(channel.offset + 2, rowBytes);
  }
  if (compression != 1) Raise(CompressionTypeException());
  // Packed data starts with one 2-byte count per row, followed by the rows, and both must fit
  // within the channel's length.
  const std::uint64_t table = std::uint64_t{height_} * 2;
  if (table > data) Raise(MediaCorruptedException());
  std::vector<std::uint16_t> sizes(height_);
  std::uint64_t total = 0;
  for (auto& size : sizes) {
    size = reader.ReadUInt16Be();
    total += size;
  }
  if (total > data - table) Raise(MediaCorruptedException());
  return PsdChannelRows::Packed(channel.offset + 2 + table, std::move(sizes), rowBytes);
}

void PsdFrameDecoder::DecodeFrameInternal() {
  CheckFrameSize(width_, height_);
  // The channels of the frame in file order (colours, then alpha); a layer may lack some.
  std::vector<std::optional<PsdChannelRows>> sources;
  // For the merged image, each PsdChannelRows is rewound and then copied into sources. The stored
  // ones stay at their first row while the copies advance.
  if (frame_index_ == 0) {
    for (PsdChannelRows& rows : merged_rows_) {
      rows.Rewind();
      sources.emplace_back(rows);
    }
  } else {
    const Layer& layer = layers_[frame_index_ - 1];
    // Layer channels are looked up by ids 0 through one less than the mode's count. A missing one
    // stays empty and is filled in below.
    for (std::uint32_t c = 0; c < ModeChannelCount(); ++c) {
      sources.push_back(LayerChannelRows(layer, static_cast<std::int16_t>(c)));
    }
    if (layer.data.hasTransparency && ModeHasAlpha()) {
      sources.push_back(LayerChannelRows(layer, kTransparencyChannel));
    }
  }

  BitmapData& bitmap = CreateBitmapData();
  // Profile and resolution are attached only outside thumbnail mode.
  if (!IsThumbnailMode()) {
    if (!profile_.empty()) bitmap.SetProfile(profile_.data(), profile_.size());
    bitmap.SetHorizontalResolution(horizontal_resolution_);
    bitmap.SetVerticalResolution(vertical_resolution_);
  }
  const std::uint32_t sample = depth_ / 8;
  const std::uint32_t rowBytes = width_ * sample;
  const auto count = static_cast<std::uint32_t>(sources.size());
  // planes holds one row per channel as stored, and row holds the interleaved pixels handed to
  // SetScanline.
  std::vector<std::uint8_t> planes(std::size_t{rowBytes} * count);
  std::vector<std::uint8_t> row(std::size_t{rowBytes} * count);
  // Where each file channel goes in the library's order: BGR(A), KYMC(A), gray(A).
  std::uint32_t target[5] = {0, 1, 2, 3, 4};
  // For example, for RGB, red (file channel 0) goes to 2 and blue to 0, while alpha at 3, or at 4
  // for CMYK, stays in place.
  if (mode_ == kRgb) {
    target[0] = 2;
    target[2] = 0;
  } else if (mode_ == kCmyk) {
    target[0] = 3;
    target[1] = 2;
    target[2] = 1;
    target[3] = 0;
  }
  // Only the first four CMYK channels are inks; no other mode inverts anything.
  const std::uint32_t inks = mode_ == kCmyk ? 4 : 0;
  Reader& reader = GetReader();
  // Because each channel's ReadRow seeks to its own offset, all channels can be read in turn from
  // one reader, row by row.
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t c = 0; c < count; ++c) {
      std::uint8_t* plane = planes.data() + std::size_t{rowBytes} * c;
      if (sources[c]) {
        sources[c]->ReadRow(reader, plane);
      } else {
        // A missing channel holds nothing: no ink, no colour.
        std::memset(plane, c < inks ? 0xFF : 0x00, rowBytes);
      }
    }
    for (std::uint32_t c = 0; c < count; ++c) {
      const std::uint8_t* in = planes.data() + std::size_t{rowBytes} * c;
      // Photoshop stores ink amounts inverted: 0 is full ink.
      const bool invert = c < inks;
      for (std::uint32_t x = 0; x < width_; ++x) {
        // Channel c of pixel x lands at (x * count + target[c]) * sample. For example, in 8-bit
        // RGBA, red of pixel 2 lands at (2 * 4 + 2) * 1 = 10.
        std::uint8_t* out = row.data() + (std::size_t{x} * count + target[c]) * sample;
        if (sample == 1) {
          out[0] = invert ? static_cast<std::uint8_t>(255 - in[x]) : in[x];
        } else {
          // Big-endian in the file, little-endian in the library.
          std::uint16_t v = static_cast<std::uint16_t>(in[x * 2] << 8 | in[x * 2 + 1]);
          // For example, bytes 0x12 0x34 give 0x1234, which is stored as 0x34 then 0x12; inverted
          // as ink, it becomes 0xEDCB.
          if (invert) v = static_cast<std::uint16_t>(65535 - v);
          out[0] = static_cast<std::uint8_t>(v);
          out[1] = static_cast<std::uint8_t>(v >> 8);
        }
      }
    }
    SetScanline(y, row.data());
    // Progress is reported once per row.
    Events().UpdateEvents(1);
  }
}

void PsdFrameDecoder::Reset() {
  // Between decodes the decoder's facts are those of the merged image.
  width_ = merged_width_;
  height_ = merged_height_;
  pixel_format_ = merged_format_;
}

}  // namespace Pixova
