/*
 * Runs the command named by argv[1] with the remaining arguments while a Pixova::LibraryScope is
 * alive, through the program's runner when it has one. When help is asked for, no command is given
 * or the name matches no command, it prints the command list instead.
 */
#include "apps/common/CommandLine.h"

#include <cstdio>
#include <vector>

#include "pixova/Common/Library.h"

namespace command_line {
namespace {

int Usage(const Program& program, std::FILE* out) {
  // A string_view need not end in a null, so each one is printed with an explicit length through
  // %.*s. The names are padded to nameWidth so the summaries line up.
  std::fprintf(out, "usage: %.*s COMMAND [ARGS...]\n\ncommands:\n",
               static_cast<int>(program.name.size()), program.name.data());
  for (const Command& command : program.commands) {
    std::fprintf(out, "  %-*.*s %.*s\n", program.nameWidth, static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.summary.size()),
                 command.summary.data());
  }
  // The stream decides the status: usage asked for on stdout gives 0, usage printed after a
  // mistake on stderr gives 2.
  return out == stderr ? 2 : 0;
}

}  // namespace

int Run(const Program& program, int argc, char** argv) {
  if (argc < 2) return Usage(program, stderr);
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Usage(program, stdout);
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const Command& command : program.commands) {
    if (command.name == name) {
      Pixova::LibraryScope library;
      return program.runner ? program.runner(command.run, args) : command.run(args);
    }
  }
  // argv[1] ends in a null, so it is printed with a plain %s.
  std::fprintf(stderr, "%.*s: unknown command '%s'\n", static_cast<int>(program.name.size()),
               program.name.data(), argv[1]);
  return Usage(program, stderr);
}

}  // namespace command_line
