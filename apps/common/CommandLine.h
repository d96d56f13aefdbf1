#pragma once

#include <span>
#include <string_view>

namespace command_line {

// One subcommand of a program: its arguments after the command name. Returns the process
// exit status.
using CommandFunction = int (*)(std::span<const std::string_view> args);

struct Command {
  std::string_view name;
  // What the usage lists after the name: arguments, what it does; may run over lines.
  std::string_view summary;
  CommandFunction run;
};

// How a program runs a command it found, e.g. with its own report of failures.
using CommandRunner = int (*)(CommandFunction command, std::span<const std::string_view> args);

struct Program {
  std::string_view name;
  std::span<const Command> commands;
  // The column the summaries start at in the usage, counted from the command names.
  int nameWidth = 0;
  // Null runs the command as it is.
  CommandRunner runner = nullptr;
};

// The whole of main: runs the command named by argv[1] with the rest of the arguments and
// the imaging library started. "help", "-h" and "--help" print the usage (status 0); no
// command or an unknown one prints it on standard error (status 2).
int Run(const Program& program, int argc, char** argv);

}  // namespace command_line
