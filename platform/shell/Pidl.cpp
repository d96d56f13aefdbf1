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

}  // namespace

Pidl::Pidl() : bytes_(kLengthBytes, 0) {}

Pidl Pidl::FromPath(const std::filesystem::path& path) {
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

std::vector<std::string> Pidl::ItemNames() const {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at + kLengthBytes <= bytes_.size()) {
    const std::size_t length = ReadLength(bytes_, at);
    if (length == 0) break;
    names.emplace_back(reinterpret_cast<const char*>(bytes_.data() + at + kLengthBytes),
                       length - kLengthBytes);
    at += length;
  }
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
  const std::vector<std::string> names = ItemNames();
  return names.empty() ? std::string() : names.back();
}

}  // namespace shell
