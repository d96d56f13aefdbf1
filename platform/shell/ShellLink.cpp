#include "platform/shell/ShellLink.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <string>
#include <string_view>

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDesktopSuffix = ".desktop";
constexpr std::string_view kFileScheme = "file://";
// A .desktop file larger than this is not a link description.
constexpr std::uintmax_t kMaxDesktopFileBytes = 64 * 1024;

bool IsSymbolicLink(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// The target of a `.desktop` file of type Link with a local URL.
std::optional<fs::path> DesktopLinkTarget(const fs::path& path) {
  const std::string name = path.filename().string();
  if (!name.ends_with(kDesktopSuffix)) return std::nullopt;
  std::error_code error;
  if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMaxDesktopFileBytes) {
    return std::nullopt;
  }
  std::ifstream in(path);
  std::string line;
  bool entry = false;
  bool link = false;
  std::optional<fs::path> target;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      entry = line == "[Desktop Entry]";
      continue;
    }
    if (!entry) continue;
    if (line == "Type=Link") link = true;
    if (line.starts_with("URL=")) {
      const std::string_view url = std::string_view(line).substr(4);
      if (!url.starts_with(kFileScheme)) continue;
      std::string_view rest = url.substr(kFileScheme.size());
      // "file://localhost/..." and "file:///..." name this machine.
      if (rest.starts_with("localhost/")) rest.remove_prefix(9);
      if (!rest.starts_with("/")) continue;
      // A NUL would end the name where the system reads it: another file than the one named.
      const auto decoded = PercentDecode(rest);
      if (decoded && decoded->find('\0') == std::string::npos) {
        target = fs::path(*decoded).lexically_normal();
      }
    }
  }
  return link ? target : std::nullopt;
}

}  // namespace

bool ShellLink::IsLink(const fs::path& path) {
  return IsSymbolicLink(path) || DesktopLinkTarget(path).has_value();
}

std::optional<fs::path> ShellLink::Target(const fs::path& path) {
  if (IsSymbolicLink(path)) {
    std::error_code error;
    // canonical follows the whole chain and reports a loop (ELOOP) instead of spinning.
    fs::path target = fs::canonical(path, error);
    if (error) return std::nullopt;
    return target;
  }
  return DesktopLinkTarget(path);
}

}  // namespace shell
