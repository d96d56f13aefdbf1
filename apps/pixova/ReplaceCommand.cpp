/*
 * Implements pixova replace, which pastes a decoded picture into a JPEG at a given position
 * through the lossless JPEG transform, so the rest of the JPEG is not re-encoded. The arguments
 * are checked first. Then the JPEG is opened and its decoded pixel format read, and the patch is
 * decoded and converted to that format when it differs. The transformed JPEG is built in memory
 * before WriteOutputFile puts it on disk.
 */
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/ColorSpaceManager.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "pixova/metadata/stream/FileStream.h"
#include "platform/com/MemoryStream.h"

namespace pixova_cli {
namespace {

struct Point {
  std::int64_t x, y;
};

// "X,Y" with two whole numbers.
std::optional<Point> ParsePoint(std::string_view text) {
  // Splits at the first comma; each side must be a non-empty, fully consumed decimal number, so
  // "10,-4" gives {10, -4} while "10,", "1.5,2" and "1,2,3" give nothing.
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  Point point{};
  const auto parse = [](std::string_view part, std::int64_t& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size() && !part.empty();
  };
  if (!parse(text.substr(0, comma), point.x) || !parse(text.substr(comma + 1), point.y)) {
    return std::nullopt;
  }
  return point;
}

}  // namespace

int RunReplace(std::span<const std::string_view> args) {
  // The point is parsed only when there are exactly five arguments and the fourth is --at; any
  // other shape reaches the usage message the same way as a bad point.
  const std::optional<Point> at =
      args.size() == 5 && args[3] == "--at" ? ParsePoint(args[4]) : std::nullopt;
  if (!at) {
    std::fprintf(stderr, "usage: pixova replace IN.jpg PATCH OUT.jpg --at X,Y\n");
    return 2;
  }
  const std::string input(args[0]);
  const std::string patchFile(args[1]);
  const std::string output(args[2]);
  const auto source = CheckInput(input);

  // The patch is converted to what the JPEG decodes to; the transform takes nothing else.
  const Pixova::PixelFormat format =
      Pixova::MetaData::CreateRead(source.Get())->GetDecoder()->GetPixelFormat();
  const std::unique_ptr<Pixova::MetaData> patchDecoder = OpenInput(patchFile);
  // The patch file goes through the same folder and format checks as the JPEG, and its frame item
  // yields the decoded bitmap.
  Pixova::MetaDataItem frame(Pixova::ItemFrame);
  patchDecoder->GetItem(frame);
  std::shared_ptr<Pixova::BitmapData> patch = frame.Get<std::shared_ptr<Pixova::BitmapData>>();
  // Conversion happens only on a mismatch; the converted bitmap takes the shared pointer's place,
  // so the decoded original is released once nothing else holds it.
  if (patch->GetPixelFormat() != format) {
    Pixova::ColorSpaceManager colors;
    patch = colors.TransformBitmapData(*patch, format);
  }

  Pixova::LosslessJpegTransform transform;
  transform.Open(source.Get());
  transform.SetMode(Pixova::LosslessJpegTransform::kModeReplace);
  transform.SetReplacementBitmap(patch);
  transform.SetReplacementOffset(at->x, at->y);
  // The result is collected in memory, so an exception from ApplyTransform ends the command before
  // WriteOutputFile is reached and the output file is left as it was.
  auto result = com::MakeObject<com::MemoryStream>();
  transform.ApplyTransform(result.Get());
  WriteOutputFile(output, result->Data());
  return 0;
}

}  // namespace pixova_cli
