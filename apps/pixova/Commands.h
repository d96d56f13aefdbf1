#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "apps/common/CommandLine.h"
#include "platform/com/Unknown.h"

namespace Pixova {
class FileStream;
class MetaData;
}  // namespace Pixova

namespace pixova_cli {

// The subcommands of the program: their arguments after the command name. Each returns the
// process exit status.
int RunInfo(std::span<const std::string_view> args);
int RunDecode(std::span<const std::string_view> args);
int RunThumbnail(std::span<const std::string_view> args);
int RunRotate(std::span<const std::string_view> args);
int RunExif(std::span<const std::string_view> args);
int RunReplace(std::span<const std::string_view> args);
int RunConvert(std::span<const std::string_view> args);

// Writes a finished result in one go, so a failed command leaves no half-written file.
void WriteOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A failure the program explains in its own words: "pixova: " and the text (status 1).
class PlainFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A folder where a file is expected is a PlainFailure.
void RefuseFolder(const std::string& path);
// Opens an input file for reading and makes sure it holds a picture the library reads:
// a folder or a file in no known format is a PlainFailure.
com::ComPtr<Pixova::FileStream> CheckInput(const std::string& path);
// The same, with a decoder attached.
std::unique_ptr<Pixova::MetaData> OpenInput(const std::string& path);

// Runs `body`; a failure prints one line naming the exception's class and message on
// standard error and gives status 1.
int ReportFailures(command_line::CommandFunction body, std::span<const std::string_view> args);

}  // namespace pixova_cli
