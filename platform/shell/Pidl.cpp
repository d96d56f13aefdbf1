#include "platform/shell/Pidl.h"

#include <algorithm>

namespace shell {

namespace {

constexpr std::size_t kLengthBytes = 2;
// The largest item a two-byte length can describe.
constexpr std::size_t kMaxItemBytes = 0xFFFF;

std::size_t ReadLength(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::size_t>(bytes[at]) | (static_cast<std::size_t>(bytes[at + 1]) << 8);
}

// Whether `text` is an absolute path already in the form lexically_normal gives (no empty,
// "." or ".." part before its end), so that its parts can be taken as they stand. Filling a
// folder pane makes a list for every entry, and normalising each path costs more than the
// rest of the list.
bool IsPlainAbsolute(std::string_view text) {
  if (text.empty() || text.front() != '/') return false;
  for (std::size_t at = 1; at < text.size();) {
    const std::size_t end = std::min(text.find('/', at), text.size());
    const std::string_view part = text.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

Pidl::Pidl() : bytes_(kLengthBytes, 0) {}

Pidl Pidl::FromPath(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  if (IsPlainAbsolute(text)) {
    Pidl pidl;
    pidl.bytes_.clear();
    // Every part but the root takes a slash's place, and a length beside it at most.
    const auto parts = static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
    pidl.bytes_.reserve(kComputer.size() + text.size() + kLengthBytes * (parts + 3));
    pidl.Append(kComputer);
    pidl.Append("/");
    for (std::size_t at = 1; at < text.size();) {
      const std::size_t end = std::min(text.find('/', at), text.size());
      pidl.Append(text.substr(at, end - at));
      at = end + 1;
    }
    pidl.bytes_.insert(pidl.bytes_.end(), kLengthBytes, 0);
    return pidl;
  }
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  absolute = absolute.lexically_normal();
  Pidl pidl;
  pidl.bytes_.clear();
  pidl.Append(kComputer);
  for (const auto& part : absolute) {
    const std::string name = part.string();
    // A trailing separator leaves an empty last part, which names nothing.
    if (!name.empty()) pidl.Append(name);
  }
  pidl.bytes_.insert(pidl.bytes_.end(), kLengthBytes, 0);
  return pidl;
}

std::optional<Pidl> Pidl::FromBytes(std::vector<std::uint8_t> bytes) {
  std::size_t at = 0;
  while (true) {
    if (at + kLengthBytes > bytes.size()) return std::nullopt;
    const std::size_t length = ReadLength(bytes, at);
    if (length == 0) break;
    if (length <= kLengthBytes || length > bytes.size() - at) return std::nullopt;
    at += length;
  }
  if (at + kLengthBytes != bytes.size()) return std::nullopt;
  Pidl pidl;
  pidl.bytes_ = std::move(bytes);
  return pidl;
}

Pidl Pidl::FromNames(const std::vector<std::string>& names) {
  Pidl pidl;
  pidl.bytes_.clear();
  for (const auto& name : names) {
    if (!name.empty()) pidl.Append(name);
  }
  pidl.bytes_.insert(pidl.bytes_.end(), kLengthBytes, 0);
  return pidl;
}

Pidl Pidl::Child(std::string_view name) const {
  if (name.empty()) return *this;
  Pidl child = *this;
  child.bytes_.resize(child.bytes_.size() - kLengthBytes);
  child.Append(name);
  child.bytes_.insert(child.bytes_.end(), kLengthBytes, 0);
  return child;
}

std::optional<Pidl> Pidl::Parent() const {
  std::vector<std::string> names = ItemNames();
  if (names.empty()) return std::nullopt;
  names.pop_back();
  return FromNames(names);
}

Pidl Pidl::Prefix(std::size_t count) const {
  std::vector<std::string> names = ItemNames();
  if (count < names.size()) names.resize(count);
  return FromNames(names);
}

bool Pidl::StartsWith(const Pidl& ancestor) const {
  // Items carry their own lengths, so a byte prefix ends on an item boundary.
  const std::size_t length = ancestor.bytes_.size() - kLengthBytes;
  return length <= bytes_.size() - kLengthBytes &&
         std::equal(ancestor.bytes_.begin(), ancestor.bytes_.begin() + length, bytes_.begin());
}

void Pidl::Append(std::string_view name) {
  const std::size_t length = std::min(name.size() + kLengthBytes, kMaxItemBytes);
  bytes_.push_back(static_cast<std::uint8_t>(length & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>(length >> 8));
  bytes_.insert(bytes_.end(), name.begin(), name.begin() + (length - kLengthBytes));
}

template <class Visit>
void Pidl::ForEachName(Visit visit) const {
  std::size_t at = 0;
  while (at + kLengthBytes <= bytes_.size()) {
    const std::size_t length = ReadLength(bytes_, at);
    if (length == 0) break;
    visit(std::string_view(reinterpret_cast<const char*>(bytes_.data() + at + kLengthBytes),
                           length - kLengthBytes));
    at += length;
  }
}

std::size_t Pidl::Depth() const {
  std::size_t depth = 0;
  ForEachName([&](std::string_view) { ++depth; });
  return depth;
}

std::vector<std::string> Pidl::ItemNames() const {
  std::vector<std::string> names;
  ForEachName([&](std::string_view name) { names.emplace_back(name); });
  return names;
}

std::optional<std::filesystem::path> Pidl::GetPath() const {
  const std::vector<std::string> names = ItemNames();
  if (names.empty() || names.front() != kComputer) return std::nullopt;
  std::filesystem::path path;
  for (std::size_t i = 1; i < names.size(); ++i) path /= names[i];
  if (path.empty()) return std::nullopt;
  return path;
}

std::string Pidl::GetLastName() const {
  std::string_view last;
  ForEachName([&](std::string_view name) { last = name; });
  return std::string(last);
}

}  // namespace shell
