#pragma once

#include <filesystem>
#include <optional>

namespace shell {

// Links of the desktop: symbolic links, and `.desktop` files of type Link whose URL is a
// `file:` address.
class ShellLink final {
 public:
  static bool IsLink(const std::filesystem::path& path);
  // Where the link leads, made absolute; nullopt when `path` is no link or its target cannot
  // be read. A symbolic link chain is followed to its end; a loop gives nullopt.
  static std::optional<std::filesystem::path> Target(const std::filesystem::path& path);
};

}  // namespace shell
