#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryHive.h"
#include "platform/shell/Pidl.h"

namespace shell {

// Helpers over item identifier lists that the control shares among its parts. Failures raise
// exceptions of the library's error tree.
//
// A display-name path has the shape of an item list: entries of a two-byte little-endian
// length (counting itself) and a UTF-16LE name with its terminating NUL, ended by a zero
// length. The first entry names the desktop; each further one the next level down.
class PidlWrapper final {
 public:
  // Code of the shell failures below.
  static constexpr std::int32_t kShellError = -4113;
  // Lists are summed no further than this many bytes.
  static constexpr std::size_t kMaxListBytes = 32000;
  // A stored list with fewer bytes holds no entry.
  static constexpr std::size_t kMinPresentBytes = 5;
  // Display names are cut to this many characters.
  static constexpr std::size_t kMaxDisplayName = 259;
  // A display-name path is read no further than this many entries.
  static constexpr std::size_t kMaxPathEntries = 1000;

  // `*mask` becomes `*mask` AND the item's attributes.
  static void GetAttributes(std::uint32_t* mask, const Pidl* pidl);
  // The item's file-system path; with `resolveLinks`, a link's target instead.
  static void GetFileName(std::filesystem::path* fileName, const Pidl* pidl, bool resolveLinks);
  static void GetLinkTargetPath(const std::filesystem::path* linkFileName,
                                std::filesystem::path* fileName);

  // Bytes up to and with the first zero length, stopping once the sum reaches kMaxListBytes;
  // 0 for no list.
  static std::size_t GetListSize(const std::vector<std::uint8_t>* list);
  static void SavePidlToRegistry(registry::Hive hive, std::u16string_view key,
                                 std::u16string_view name, const std::vector<std::uint8_t>* pidl);
  // Any failure leaves `*pidl` empty and raises UnexpectedException.
  static void GetPidlFromRegistry(registry::Hive hive, std::u16string_view key,
                                  std::u16string_view name,
                                  std::optional<std::vector<std::uint8_t>>* pidl);

  // The display-name path of an item; nullopt for a null list.
  static std::optional<std::vector<std::uint8_t>> MakeDisplayNamePath(const Pidl* pidl);
  // The display names of the desktop and of each level of the item.
  static std::vector<std::u16string> GetDisplayNames(const Pidl& pidl);
  static std::vector<std::uint8_t> EncodeDisplayNamePath(const std::vector<std::u16string>& names);
  // The names of a display-name path; a malformed tail is left out.
  static std::vector<std::u16string> DecodeDisplayNamePath(const std::vector<std::uint8_t>& list);
  // Walks from the desktop matching each name after the first (which stands for the desktop)
  // exactly, case included, among a folder's non-hidden sub-folders; on the desktop the
  // documents and pictures folders are tried first. Nullopt when a level has no match.
  static std::optional<Pidl> ResolveDisplayNamePath(const std::vector<std::u16string>& names);
};

}  // namespace shell
