/*
 * Implements pixova rotate, which turns or flips a JPEG with the lossless transform using the
 * numeric code given with --code, and writes the result through WriteOutputFile.
 */
#include <charconv>
#include <cstdio>
#include <string>

#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/jpeg/LosslessJpegTransform.h"
#include "pixova/metadata/stream/FileStream.h"
#include "platform/com/MemoryStream.h"

namespace pixova_cli {

int RunRotate(std::span<const std::string_view> args) {
  // -1 marks an absent or unparsable code, so a negative value, a wrong argument count or partly
  // numeric text such as "3x" ends in the usage message; no upper bound is checked here.
  int code = -1;
  if (args.size() == 4 && args[2] == "--code") {
    const auto [end, error] =
        std::from_chars(args[3].data(), args[3].data() + args[3].size(), code);
    if (error != std::errc() || end != args[3].data() + args[3].size()) code = -1;
  }
  if (code < 0) {
    std::fprintf(stderr, "usage: pixova rotate IN.jpg OUT.jpg --code N\n");
    return 2;
  }
  const std::string input(args[0]);
  const std::string output(args[1]);
  const auto source = CheckInput(input);

  Pixova::LosslessJpegTransform transform;
  transform.Open(source.Get());
  transform.SetMode(Pixova::LosslessJpegTransform::kModeFlipRotate);
  transform.SetFlipRotate(code);
  // The output file is written only once the whole result exists.
  auto result = com::MakeObject<com::MemoryStream>();
  // Nothing is written until the whole transform is in the memory stream, so a throw here leaves
  // the output file untouched.
  transform.ApplyTransform(result.Get());
  const std::vector<std::uint8_t> bytes = result->Data();

  WriteOutputFile(output, bytes);
  return 0;
}

}  // namespace pixova_cli
