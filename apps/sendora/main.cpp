#include <cstdio>
#include <string_view>
#include <vector>

#include "apps/sendora/Commands.h"
#include "pixova/Common/Library.h"

namespace {

using sendora_cli::Command;

constexpr Command kCommands[] = {
    {"demo", "show what the component does, end to end", sendora_cli::RunDemo},
    {"properties", "print the control's properties after applying --set NAME=VALUE",
     sendora_cli::RunProperties},
    {"upload", "upload files to a server, as the control's Send does", sendora_cli::RunUpload},
    {"serve", "run a receiving server on 127.0.0.1", sendora_cli::RunServe},
    {"window", "show the control in a window; --json prints events and reads commands",
     sendora_cli::RunWindow},
    {"register", "write the component's classes into the registry", sendora_cli::RunRegister},
    {"unregister", "remove the component's classes from the registry", sendora_cli::RunUnregister},
};

int Usage(std::FILE* out) {
  std::fprintf(out, "usage: sendora COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& command : kCommands) {
    std::fprintf(out, "  %-12.*s %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.summary.size()),
                 command.summary.data());
  }
  return out == stderr ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Usage(stdout);
  std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const auto& command : kCommands) {
    if (command.name == name) {
      Pixova::LibraryScope library;
      return command.run(args);
    }
  }
  std::fprintf(stderr, "sendora: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
