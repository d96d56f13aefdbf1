#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/sendora/Commands.h"

namespace sendora_cli {

// The window lives in its own program beside this one: the other commands never load the
// window system's libraries.
int RunWindow(std::span<const std::string_view> args) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "sendora window: cannot find this program: %s\n", error.message().c_str());
    return 2;
  }
  const std::string program = (self.parent_path() / "sendora-window").string();
  std::vector<std::string> strings{program};
  for (std::string_view arg : args) strings.emplace_back(arg);
  std::vector<char*> argv;
  for (std::string& arg : strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "sendora window: cannot run %s: %s\n", program.c_str(),
               std::generic_category().message(errno).c_str());
  return 2;
}

}  // namespace sendora_cli
