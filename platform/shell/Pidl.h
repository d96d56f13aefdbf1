#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// An absolute item identifier list: the names of the items from the virtual desktop down to
// the item, each stored as a two-byte little-endian length (counting itself) and the UTF-8
// name, ended by a zero length. Two lists name the same item when their bytes are equal.
class Pidl {
 public:
  // The desktop itself: the empty list.
  Pidl();

  // The item of a file-system path, under "Computer". A relative path is made absolute.
  static Pidl FromPath(const std::filesystem::path& path);
  // The list held in `bytes`; nullopt when the bytes are not a well-formed list.
  static std::optional<Pidl> FromBytes(std::vector<std::uint8_t> bytes);
  // The list of these item names under the desktop; empty names are left out.
  static Pidl FromNames(const std::vector<std::string>& names);

  // This list with one more item; the name is cut to what a two-byte length can hold.
  Pidl Child(std::string_view name) const;
  // This list without its last item; nullopt for the desktop.
  std::optional<Pidl> Parent() const;
  // The first `count` items.
  Pidl Prefix(std::size_t count) const;
  std::size_t Depth() const;
  // Whether this list starts with every item of `ancestor` (a list starts with itself).
  bool StartsWith(const Pidl& ancestor) const;

  bool IsDesktop() const { return bytes_.size() <= 2; }
  std::vector<std::string> ItemNames() const;
  // The file-system path when the item lies under "Computer".
  std::optional<std::filesystem::path> GetPath() const;
  // The last item's name; empty for the desktop.
  std::string GetLastName() const;

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  bool operator==(const Pidl& other) const = default;

  // The name of the item under the desktop that holds the file system.
  static constexpr std::string_view kComputer = "Computer";

 private:
  void Append(std::string_view name);
  template <class Visit>
  void ForEachName(Visit visit) const;

  std::vector<std::uint8_t> bytes_;
};

}  // namespace shell
