#include "pixova/metadata/gif/GifFrameDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <source_location>
#include <span>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/gif/GifLzwDecoder.h"
#include "platform/com/Unicode.h"

static_assert(GIFLIB_MAJOR >= 5, "the decoder uses giflib 5's open and close calls");

namespace Pixova {
namespace {

constexpr int kGraphicControl = 0xF9;
constexpr int kApplication = 0xFF;

// The interlaced row order: start rows and steps of the four passes.
constexpr std::uint32_t kPassStart[] = {0, 4, 2, 1};
constexpr std::uint32_t kPassStep[] = {8, 8, 4, 2};

// A raise site named after the public operation it belongs to.
Location At(std::u16string_view method,
            std::source_location here = std::source_location::current()) {
  return Location(method, com::Utf8ToUtf16(here.file_name()),
                  static_cast<std::int32_t>(here.line()));
}

void Check(int result) {
  if (result != GIF_OK) Raise(MediaCorruptedException());
}

}  // namespace

void GifFrameDecoder::GifCloser::operator()(GifFileType* gif) const {
  int error = 0;
  DGifCloseFile(gif, &error);
}

GifFrameDecoder::~GifFrameDecoder() = default;

int GifFrameDecoder::ReadData(GifFileType* gif, unsigned char* buffer, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  if (length <= 0) return 0;
  try {
    return static_cast<int>(reader->ReadAvailable(buffer, static_cast<std::size_t>(length)));
  } catch (...) {
    // giflib sees a short read and reports a read error.
    return 0;
  }
}

GifFrameDecoder::GifPtr GifFrameDecoder::Open() {
  Reader& reader = GetReader();
  reader.Seek(0);
  int error = 0;
  GifPtr gif(DGifOpen(&reader, &ReadData, &error));
  if (!gif) {
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) Raise(MemoryException());
    Raise(MediaCorruptedException());
  }
  return gif;
}

const GifFrameDecoder::FrameInfo& GifFrameDecoder::GetFrameInfo(std::uint32_t frameIndex) const {
  if (frameIndex >= frames_.size()) Raise(ArgumentOutOfRangeException(u"uintFrameIndex"));
  return frames_[frameIndex];
}

void GifFrameDecoder::ReadHeader() {
  if (!IsLzwEnabled()) Raise(LzwException(At(u"Pixova::GifFrameDecoder::Attach")));
  frames_.clear();
  loop_count_ = 0;
  GifPtr gif = Open();
  screen_width_ = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
  screen_height_ = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
  background_index_ = gif->SBackGroundColor;
  global_palette_.reset();
  if (gif->SColorMap) {
    const ColorMapObject* map = gif->SColorMap;
    global_palette_ =
        std::make_unique<ColorMap>(static_cast<std::uint32_t>(map->ColorCount), Format32bppArgb);
    for (int i = 0; i < map->ColorCount; ++i) {
      const GifColorType& c = map->Colors[i];
      global_palette_->SetEntryArgb(
          static_cast<std::uint32_t>(i),
          0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
    }
  }
  Walk(gif.get(), -1);
  if (frames_.empty()) Raise(MediaCorruptedException());
  frame_count_ = static_cast<std::uint32_t>(frames_.size());
  width_ = frames_[0].width;
  height_ = frames_[0].height;
  CheckFrameSize(width_, height_);
  // The first frame's colour table is the one current at its descriptor.
  gif = Open();
  Walk(gif.get(), 0);
  PixelFormat format = 0;
  frame_palette_ = MakePalette(gif.get(), frames_[0], format);
  pixel_format_ = format;
}

void GifFrameDecoder::Walk(GifFileType* gif, std::int64_t frameIndex) {
  FrameInfo pending;
  std::int64_t seen = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      // Data after the last complete image does not cost the images before it.
      if (frameIndex < 0 && !frames_.empty()) return;
      Raise(MediaCorruptedException());
    }
    if (type == TERMINATE_RECORD_TYPE) {
      if (frameIndex >= 0) Raise(MediaCorruptedException());
      return;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      Check(DGifGetExtension(gif, &code, &block));
      bool netscape = false;
      if (block && code == kGraphicControl && block[0] >= 4) {
        pending.disposal = (block[1] >> 2) & 7;
        pending.delay = block[2] | block[3] << 8;
        pending.transparentIndex = (block[1] & 1) ? block[4] : -1;
      } else if (block && code == kApplication && block[0] == 11) {
        netscape = std::memcmp(block, "\x0BNETSCAPE2.0", 12) == 0;
      }
      while (block) {
        Check(DGifGetExtensionNext(gif, &block));
        if (netscape && block && block[0] >= 3 && block[1] == 1) {
          loop_count_ = block[2] == 0 ? -1 : block[2] + 1;
          netscape = false;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) Raise(MediaCorruptedException());
    Check(DGifGetImageDesc(gif));
    const GifImageDesc& desc = gif->Image;
    if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0) {
      Raise(MediaCorruptedException());
    }
    pending.left = static_cast<std::uint32_t>(desc.Left);
    pending.top = static_cast<std::uint32_t>(desc.Top);
    pending.width = static_cast<std::uint32_t>(desc.Width);
    pending.height = static_cast<std::uint32_t>(desc.Height);
    pending.interlaced = desc.Interlace;
    if (seen == frameIndex) return;
    if (frameIndex < 0) frames_.push_back(pending);
    ++seen;
    pending = FrameInfo{};
    // Skip the compressed data without decoding it.
    int codeSize = 0;
    GifByteType* block = nullptr;
    Check(DGifGetCode(gif, &codeSize, &block));
    while (block) Check(DGifGetCodeNext(gif, &block));
  }
}

std::unique_ptr<ColorMap> GifFrameDecoder::MakePalette(const GifFileType* gif,
                                                       const FrameInfo& frame,
                                                       PixelFormat& format) const {
  const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  const int count = map ? map->ColorCount : 256;
  format = count <= 2 ? Format1bppIndexed : count <= 16 ? Format4bppIndexed : Format8bppIndexed;
  // Every index the frame's depth can hold gets an entry, so that a stray index shows black
  // instead of failing the picture.
  const std::uint32_t entries = 1u << GetPixelFormatSize(format);
  auto palette = std::make_unique<ColorMap>(entries, Format32bppArgb);
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint32_t argb = 0xFF000000u;
    if (map && i < static_cast<std::uint32_t>(map->ColorCount)) {
      const GifColorType& c = map->Colors[i];
      argb |= std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
    } else if (!map) {
      // No colour table at all: a gray ramp.
      argb |= i << 16 | i << 8 | i;
    }
    palette->SetEntryArgb(i, argb);
  }
  if (frame.transparentIndex >= 0 && static_cast<std::uint32_t>(frame.transparentIndex) < entries) {
    palette->SetAlpha(static_cast<std::uint32_t>(frame.transparentIndex), 0);
  }
  return palette;
}

void GifFrameDecoder::DecodeFrameInternal() {
  if (!IsLzwEnabled()) Raise(LzwException());
  const FrameInfo& frame = GetFrameInfo(frame_index_);
  if (std::uint64_t{frame.left} + frame.width > screen_width_ ||
      std::uint64_t{frame.top} + frame.height > screen_height_) {
    Raise(MediaCorruptedException());
  }
  CheckFrameSize(frame.width, frame.height);
  GifPtr gif = Open();
  Walk(gif.get(), frame_index_);
  width_ = frame.width;
  height_ = frame.height;
  PixelFormat format = 0;
  frame_palette_ = MakePalette(gif.get(), frame, format);
  pixel_format_ = format;
  CreateBitmapData();

  // The image data are decoded here rather than by giflib, which refuses a full code table
  // that goes on without a clear code.
  int minimumCodeSize = 0;
  GifByteType* block = nullptr;
  Check(DGifGetCode(gif.get(), &minimumCodeSize, &block));
  bool firstBlock = true;
  GifLzwDecoder lzw(minimumCodeSize, [&]() -> std::span<const std::uint8_t> {
    // giflib reads every block into the same buffer: the next is fetched only when asked.
    if (!firstBlock) Check(DGifGetCodeNext(gif.get(), &block));
    firstBlock = false;
    if (!block) return {};
    return {block + 1, block[0]};
  });

  const std::uint32_t bits = GetPixelFormatSize(pixel_format_);
  const std::uint32_t mask = (1u << bits) - 1;
  std::vector<std::uint8_t> line(width_);
  std::vector<std::uint8_t> packed((std::size_t{width_} * bits + 7) / 8);
  const auto pack = [&](const std::uint8_t* indexes) {
    if (bits == 8) return static_cast<const std::uint8_t*>(indexes);
    std::fill(packed.begin(), packed.end(), std::uint8_t{0});
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::uint32_t bit = x * bits;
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
    for (std::uint32_t y = kPassStart[pass]; y < height_; y += kPassStep[pass]) {
      lzw.Read(image.data() + std::size_t{width_} * y, width_);
      Events().UpdateEvents(0);
    }
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    SetScanline(y, pack(image.data() + std::size_t{width_} * y));
    Events().UpdateEvents(1);
  }
}

}  // namespace Pixova
