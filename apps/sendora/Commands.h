#pragma once

#include <span>
#include <string_view>

namespace sendora_cli {

// One subcommand of the `sendora` program: its arguments after the command name.
// Returns the process exit status.
using CommandFunction = int (*)(std::span<const std::string_view> args);

struct Command {
  std::string_view name;
  std::string_view summary;
  CommandFunction run;
};

int RunDemo(std::span<const std::string_view> args);
int RunUpload(std::span<const std::string_view> args);
int RunProperties(std::span<const std::string_view> args);
int RunServe(std::span<const std::string_view> args);
int RunRegister(std::span<const std::string_view> args);
int RunUnregister(std::span<const std::string_view> args);
int RunWindow(std::span<const std::string_view> args);

}  // namespace sendora_cli
