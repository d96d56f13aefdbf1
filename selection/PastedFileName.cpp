#include "selection/PastedFileName.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/com/Unicode.h"

namespace selection {
namespace {

constexpr int kLastSuffix = 999;

// Replaces every `placeholder` from left to right; inserted text is not searched again.
void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

std::optional<std::filesystem::path> MakePastedFileName(std::u16string_view nameTemplate,
                                                        const std::filesystem::path& folder,
                                                        const std::tm& localTime) {
  char date[16];
  char time[16];
  if (std::strftime(date, sizeof date, "%Y-%m-%d", &localTime) == 0 ||
      std::strftime(time, sizeof time, "%H-%M-%S", &localTime) == 0) {
    return std::nullopt;
  }
  std::string base = com::Utf16ToUtf8(nameTemplate);
  ReplaceAll(base, "[Time]", time);
  ReplaceAll(base, "[Date]", date);
  // The page chooses the template; a name that leaves the folder would let it overwrite
  // (the caller deletes what is there first) any file of the visitor's.
  if (base.find_first_of(std::string_view("/\0", 2)) != std::string::npos || base == "." ||
      base == "..") {
    return std::nullopt;
  }
  const std::filesystem::path first = folder / (base + ".jpg");
  if (!Exists(first)) return first;
  for (int n = 1; n <= kLastSuffix; ++n) {
    const std::filesystem::path candidate = folder / (base + "_" + std::to_string(n) + ".jpg");
    if (!Exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace selection
