/*
 * Entry point of `sendora`: a table of subcommands, each with its one-line summary and the
 * function that runs it, handed with argv to command_line::Run.
 */
#include "apps/common/CommandLine.h"
#include "apps/sendora/Commands.h"

namespace {

using command_line::Command;

// The order of this table is the order of the entries, and each function takes the arguments after
// the command name.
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

// Where the summaries start, so that they stand in one column.
constexpr int kNameWidth = 12;

}  // namespace

int main(int argc, char** argv) {
  return command_line::Run({"sendora", kCommands, kNameWidth}, argc, argv);
}
