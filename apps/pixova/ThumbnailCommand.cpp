#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/transforms/CombineBitmapDataTransform.h"
#include "pixova/transforms/FlipAndRotateTransform.h"
#include "pixova/transforms/ResizeTransform.h"

namespace pixova_cli {
namespace {

enum Fit { kFit = 1, kWidth = 2, kHeight = 3, kActualSize = 5 };

struct Options {
  std::string input, output;
  std::uint32_t boxWidth = 0, boxHeight = 0;
  int fit = kFit;
  int quality = 75;
  int angle = 0;
  std::uint32_t background = 0xFFFFFF;  // 0xRRGGBB
  bool copyExif = false;
};

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseColor(std::string_view text, std::uint32_t& rgb) {
  if (text == "white") return rgb = 0xFFFFFF, true;
  if (text == "black") return rgb = 0x000000, true;
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + 6, rgb, 16);
  return error == std::errc() && end == text.data() + 6;
}

std::optional<Options> Parse(std::span<const std::string_view> args) {
  if (args.size() < 2) return std::nullopt;
  Options options;
  options.input = args[0];
  options.output = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (flag == "--copy-exif") {
      options.copyExif = true;
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string_view value = args[++i];
    if (flag == "--box") {
      const auto x = value.find('x');
      if (x == std::string_view::npos || !ParseNumber(value.substr(0, x), options.boxWidth) ||
          !ParseNumber(value.substr(x + 1), options.boxHeight) || options.boxWidth == 0 ||
          options.boxHeight == 0) {
        return std::nullopt;
      }
    } else if (flag == "--fit") {
      if (value == "Fit")
        options.fit = kFit;
      else if (value == "Width")
        options.fit = kWidth;
      else if (value == "Height")
        options.fit = kHeight;
      else if (value == "ActualSize")
        options.fit = kActualSize;
      else
        return std::nullopt;
    } else if (flag == "--quality") {
      if (!ParseNumber(value, options.quality) || options.quality < 0 || options.quality > 100) {
        return std::nullopt;
      }
    } else if (flag == "--angle") {
      if (!ParseNumber(value, options.angle) || options.angle % 90 != 0 || options.angle < 0 ||
          options.angle > 270) {
        return std::nullopt;
      }
    } else if (flag == "--background") {
      if (!ParseColor(value, options.background)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (options.boxWidth == 0) return std::nullopt;
  return options;
}

// The size a picture of `width` x `height` gets in the box: never enlarged; Fit keeps it
// inside the box, Width and Height fill that side, ActualSize keeps it.
void ComputeTargetSize(std::uint32_t boxWidth, std::uint32_t boxHeight, int fit,
                       std::uint32_t width, std::uint32_t height, std::uint32_t& targetWidth,
                       std::uint32_t& targetHeight) {
  targetWidth = width;
  targetHeight = height;
  if (fit == kActualSize || (width <= boxWidth && height <= boxHeight)) return;
  const double W = width, H = height;
  if (fit == kFit) {
    targetWidth = boxWidth;
    targetHeight = static_cast<std::uint32_t>(boxWidth / W * H);
    if (targetHeight > boxHeight) {
      targetWidth = static_cast<std::uint32_t>(double(boxHeight) / targetHeight * boxWidth);
      targetHeight = boxHeight;
    }
  } else if (fit == kWidth && width > boxWidth) {
    targetWidth = boxWidth;
    targetHeight = static_cast<std::uint32_t>(boxWidth / W * H);
  } else if (fit == kHeight && height > boxHeight) {
    targetWidth = static_cast<std::uint32_t>(boxHeight / H * W);
    targetHeight = boxHeight;
  }
  targetWidth = std::max(targetWidth, 1u);
  targetHeight = std::max(targetHeight, 1u);
}

std::uint32_t ItemNumber(Pixova::MetaData& metaData, Pixova::MetaDataItemId id) {
  Pixova::MetaDataItem item(id);
  if (!metaData.GetItem(item)) Pixova::Raise(Pixova::MediaCorruptedException());
  return item.Get<std::uint32_t>();
}

// Sets each present tag to one value; BitsPerSample keeps its three samples.
void CorrectExif(Pixova::ExifDataStorage& exif, const Pixova::BitmapData& thumbnail) {
  auto set = [&](std::uint32_t tag, std::initializer_list<Pixova::DataItem> values) {
    if (exif.HasEntry(tag)) exif.SetEntry(tag, std::span(values.begin(), values.size()));
  };
  using Pixova::DataItem;
  using Pixova::UnsignedRational;
  set(256, {DataItem(thumbnail.GetWidth())});
  set(40962, {DataItem(thumbnail.GetWidth())});
  set(257, {DataItem(thumbnail.GetHeight())});
  set(40963, {DataItem(thumbnail.GetHeight())});
  const auto dpiX = static_cast<std::uint32_t>(thumbnail.GetHorizontalResolution());
  const auto dpiY = static_cast<std::uint32_t>(thumbnail.GetVerticalResolution());
  set(282, {DataItem(UnsignedRational{dpiX, 1})});
  set(283, {DataItem(UnsignedRational{dpiY, 1})});
  set(258, {DataItem(8u), DataItem(8u), DataItem(8u)});
  set(277, {DataItem(3u)});
}

}  // namespace

int RunThumbnail(std::span<const std::string_view> args) {
  const std::optional<Options> parsed = Parse(args);
  if (!parsed) {
    std::fprintf(stderr,
                 "usage: pixova thumbnail FILE OUT.jpg --box WxH [--fit Fit|Width|Height|"
                 "ActualSize] [--quality Q] [--angle 0|90|180|270] [--background COLOR] "
                 "[--copy-exif]\n");
    return 2;
  }
  const Options& options = *parsed;
  const std::unique_ptr<Pixova::MetaData> source =
      Pixova::MetaData::CreateRead(options.input.c_str());
  const std::uint32_t width = ItemNumber(*source, Pixova::ItemWidth);
  const std::uint32_t height = ItemNumber(*source, Pixova::ItemHeight);

  // A quarter turn fits the unturned picture into the turned box.
  const bool quarter = options.angle == 90 || options.angle == 270;
  std::uint32_t boxWidth = quarter ? options.boxHeight : options.boxWidth;
  std::uint32_t boxHeight = quarter ? options.boxWidth : options.boxHeight;
  int fit = options.fit;
  if (quarter && (fit == kWidth || fit == kHeight)) fit = fit == kWidth ? kHeight : kWidth;
  std::uint32_t targetWidth, targetHeight;
  ComputeTargetSize(boxWidth, boxHeight, fit, width, height, targetWidth, targetHeight);

  std::shared_ptr<Pixova::BitmapData> picture;
  Pixova::ColorSpaceManager colors;
  if (fit == kActualSize) {
    Pixova::MetaDataItem frame(Pixova::ItemFrame);
    source->GetItem(frame);
    const auto decoded = frame.Get<std::shared_ptr<Pixova::BitmapData>>();
    picture = colors.TransformBitmapData(*decoded, Pixova::Format32bppRgb);
  } else {
    Pixova::MetaDataItem thumbnail(Pixova::ItemThumbnail);
    thumbnail.thumbnailWidth = targetWidth;
    thumbnail.thumbnailHeight = targetHeight;
    thumbnail.thumbnailInterpolationMode = (targetWidth == width && targetHeight == height) ? 3 : 7;
    source->GetItem(thumbnail);
    picture = thumbnail.Get<std::shared_ptr<Pixova::BitmapData>>();
    if (picture->GetWidth() != targetWidth || picture->GetHeight() != targetHeight) {
      Pixova::ResizeTransform resize;
      resize.SetWidth(targetWidth);
      resize.SetHeight(targetHeight);
      resize.SetInterpolationMode(2);
      picture = resize.ApplyTransform(picture.get(), nullptr);
    }
  }
  if (options.angle != 0) {
    Pixova::FlipAndRotateTransform turn;
    turn.SetMode(options.angle / 90);
    picture = turn.ApplyTransform(picture.get(), nullptr);
  }

  // Transparent parts show the background colour.
  Pixova::BitmapData background(picture->GetWidth(), picture->GetHeight(), Pixova::Format32bppArgb);
  for (std::uint32_t y = 0; y < background.GetHeight(); ++y) {
    std::uint8_t* row = background.GetScanlineRef(y);
    for (std::uint32_t x = 0; x < background.GetWidth(); ++x) {
      row[x * 4] = static_cast<std::uint8_t>(options.background);
      row[x * 4 + 1] = static_cast<std::uint8_t>(options.background >> 8);
      row[x * 4 + 2] = static_cast<std::uint8_t>(options.background >> 16);
      row[x * 4 + 3] = 255;
    }
  }
  Pixova::CombineBitmapDataTransform lay;
  lay.SetDestinationWidth(static_cast<std::int32_t>(picture->GetWidth()));
  lay.SetDestinationHeight(static_cast<std::int32_t>(picture->GetHeight()));
  lay.SetInterpolationMode(2);
  lay.ApplyTransform(picture.get(), nullptr, background);
  auto rgb = colors.TransformBitmapData(background, Pixova::Format24bppRgb);

  std::optional<Pixova::ExifDataStorage> exif;
  if (options.copyExif) {
    Pixova::MetaDataItem item(Pixova::ItemExif);
    if (source->GetItem(item) && !item.IsEmpty()) {
      exif = item.Get<Pixova::ExifDataStorage>();
      exif->Data().SetWriteMakerNote(true);
      if (exif->Data().FitsInJpegSegment()) {
        CorrectExif(*exif, *rgb);
      } else {
        exif.reset();
      }
    }
  }
  const std::unique_ptr<Pixova::MetaData> target =
      Pixova::MetaData::CreateWrite(Pixova::FileFormatJpeg, options.output.c_str());
  Pixova::MetaDataItem quality(Pixova::ItemQuality);
  quality.Set(options.quality);
  target->SetItem(quality);
  if (exif) {
    Pixova::MetaDataItem item(Pixova::ItemExif);
    item.Set(*exif);
    target->SetItem(item);
  }
  Pixova::MetaDataItem frame(Pixova::ItemFrame);
  frame.Set(std::shared_ptr<Pixova::BitmapData>(std::move(rgb)));
  target->SetItem(frame);
  target->Detach();
  return 0;
}

}  // namespace pixova_cli
