#pragma once

#include <span>
#include <string_view>

namespace sendora_cli {

// The subcommands of the program: their arguments after the command name. Each returns the
// process exit status.
int RunDemo(std::span<const std::string_view> args);
int RunUpload(std::span<const std::string_view> args);
int RunProperties(std::span<const std::string_view> args);
int RunServe(std::span<const std::string_view> args);
int RunRegister(std::span<const std::string_view> args);
int RunUnregister(std::span<const std::string_view> args);
int RunWindow(std::span<const std::string_view> args);

}  // namespace sendora_cli
