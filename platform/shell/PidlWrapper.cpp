/*
 * Connects shell items to the rest of the control. It reads an item's attributes, file path and
 * link target through ShellFolder and ShellLink, measures raw item-list bytes, and stores or loads
 * them as registry binary values. It also turns an item into a display-name path (GetDisplayNames
 * feeding EncodeDisplayNamePath) and back again (DecodeDisplayNamePath feeding
 * ResolveDisplayNamePath, which finds each level again by name). Shell failures are raised through
 * Pixova with the code kShellError.
 */
#include "platform/shell/PidlWrapper.h"

#include "pixova/ErrorHandling/Raise.h"
#include "platform/com/Unicode.h"
#include "platform/registry/RegistryWorks.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellLink.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLengthBytes = 2;

// Reads the two bytes at `at` as a little-endian count, so 0x0A, 0x01 give 0x010A = 266. The
// caller must keep at + 1 inside the vector; both loops below test at + kLengthBytes <= size
// first.
std::size_t ReadLength(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::size_t>(bytes[at]) | (static_cast<std::size_t>(bytes[at + 1]) << 8);
}

[[noreturn]] void ShellFailure(std::u16string message, Pixova::Location where = {}) {
  Pixova::Raise(Pixova::Exception(PidlWrapper::kShellError, message, where));
}

std::u16string PathText(const fs::path& path) {
  return com::Utf8ToUtf16(path.string());
}

}  // namespace

void PidlWrapper::GetAttributes(std::uint32_t* mask, const Pidl* pidl) {
  if (!pidl) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pidl"));
  if (!mask) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pulAttributes"));
  const std::uint32_t attributes = ShellFolder::GetAttributes(*pidl, *mask);
  // A zero result alone is not an error, since an existing item that has none of the asked bits
  // also gives 0. The item counts as unknown only when it also has no path, is not the desktop and
  // has no display name. A zero mask never raises.
  if (attributes == 0 && *mask != 0 && !ShellFolder::GetPath(*pidl) && !pidl->IsDesktop() &&
      ShellFolder::GetDisplayName(*pidl).empty()) {
    ShellFailure(u"Error while trying to get attributes.");
  }
  *mask &= attributes;
}

void PidlWrapper::GetFileName(fs::path* fileName, const Pidl* pidl, bool resolveLinks) {
  if (!fileName || !pidl) Pixova::Raise(Pixova::ArgumentNullPointerException(u"strFileName"));
  const auto path = ShellFolder::GetPath(*pidl);
  if (!path) ShellFailure(u"Specified PIDL doesn't refer to system file or folder name.");
  *fileName = *path;
  // The link's own path is stored first. GetLinkTargetPath then overwrites it with the target, or
  // raises and leaves the link path in place.
  if (resolveLinks && ShellLink::IsLink(*path)) GetLinkTargetPath(&*path, fileName);
}

void PidlWrapper::GetLinkTargetPath(const fs::path* linkFileName, fs::path* fileName) {
  if (!linkFileName) Pixova::Raise(Pixova::ArgumentException(u"strLinkFileName"));
  if (!fileName) Pixova::Raise(Pixova::ArgumentException(u"strFileName"));
  if (!ShellLink::IsLink(*linkFileName)) {
    ShellFailure(Pixova::FormatText(u"Error while trying to load information from file \"%s\"",
                                    {PathText(*linkFileName)}));
  }
  const auto target = ShellLink::Target(*linkFileName);
  if (!target) {
    ShellFailure(Pixova::FormatText(u"Error while trying to resolve link \"%s\"",
                                    {PathText(*linkFileName)}));
  }
  *fileName = *target;
}

// Walks the entries by their length fields. Example: bytes 04 00 61 62 00 00 give size 4 after the
// first entry, then a zero length at offset 4, so 6 is returned with the terminator counted.
std::size_t PidlWrapper::GetListSize(const std::vector<std::uint8_t>* list) {
  if (!list) return 0;
  std::size_t size = 0;
  while (size + kLengthBytes <= list->size()) {
    const std::size_t length = ReadLength(*list, size);
    if (length == 0) return size + kLengthBytes;
    size += length;
    if (size >= kMaxListBytes) return size;
  }
  // No terminator inside the bytes: only what is there counts.
  return std::min(size, list->size());
}

void PidlWrapper::SavePidlToRegistry(registry::Hive hive, std::u16string_view key,
                                     std::u16string_view name,
                                     const std::vector<std::uint8_t>* pidl) {
  if (!pidl) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pidl"));
  // GetListSize can report more than the vector holds, when a capped sum runs past its end. The
  // count is therefore clamped to the real size before the write reads from pidl->data().
  const std::size_t size = std::min(GetListSize(pidl), pidl->size());
  registry::RegistryWorks::WriteRegData(pidl->data(), hive, key, name,
                                        static_cast<std::uint32_t>(size));
}

void PidlWrapper::GetPidlFromRegistry(registry::Hive hive, std::u16string_view key,
                                      std::u16string_view name,
                                      std::optional<std::vector<std::uint8_t>>* pidl) {
  if (!pidl) Pixova::Raise(Pixova::ArgumentNullPointerException(u"ppidl"));
  // Cleared first, so any exit without a full read leaves it empty. That includes exceptions of
  // other types, which pass through unchanged.
  pidl->reset();
  try {
    std::uint32_t size = 0;
    registry::RegistryWorks::GetRegDataSize(hive, key, name, &size);
    std::vector<std::uint8_t> block(size, 0);
    registry::RegistryWorks::ReadRegData(size, hive, key, name, block.data());
    *pidl = std::move(block);
  } catch (const Pixova::Exception&) {
    // The first error stays in the thread's record for the log.
    pidl->reset();
    const Pixova::UnexpectedException unexpected;
    throw unexpected;
  }
}

// Each entry takes 2 + 2 * (characters + 1) bytes: "Desktop" gives 2 + 2 * 8 = 18, written as 12
// 00. An empty name list gives only the two-byte terminator.
std::vector<std::uint8_t> PidlWrapper::EncodeDisplayNamePath(
    const std::vector<std::u16string>& names) {
  std::vector<std::uint8_t> bytes;
  for (const std::u16string& full : names) {
    const std::u16string_view name = std::u16string_view(full).substr(0, kMaxDisplayName);
    const std::size_t length = kLengthBytes + 2 * (name.size() + 1);
    bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(length >> 8));
    for (const char16_t c : name) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> PidlWrapper::MakeDisplayNamePath(const Pidl* pidl) {
  if (!pidl) return std::nullopt;
  return EncodeDisplayNamePath(GetDisplayNames(*pidl));
}

std::vector<std::u16string> PidlWrapper::GetDisplayNames(const Pidl& pidl) {
  // The desktop's name comes first (an empty Pidl), then one name per prefix, so an item two
  // levels deep yields three names.
  std::vector<std::u16string> names{ShellFolder::GetDisplayName(Pidl())};
  const std::size_t depth = pidl.Depth();
  for (std::size_t level = 1; level <= depth; ++level) {
    names.push_back(ShellFolder::GetDisplayName(pidl.Prefix(level)));
  }
  return names;
}

std::vector<std::u16string> PidlWrapper::DecodeDisplayNamePath(
    const std::vector<std::uint8_t>& list) {
  std::vector<std::u16string> names;
  std::size_t at = 0;
  while (at + kLengthBytes <= list.size() && names.size() < kMaxPathEntries) {
    const std::size_t length = ReadLength(list, at);
    // Stops at the terminator, or at an entry that is too short to hold a NUL (under 4 bytes), has
    // an odd length or runs past the end. The entries read before it are kept.
    if (length == 0 || length < kLengthBytes + 2 || length % 2 != 0 || length > list.size() - at) {
      break;
    }
    std::u16string name;
    // Reads characters in pairs up to the first NUL or the entry's end, so text after an embedded
    // NUL is dropped. A 4-byte entry gives an empty name.
    for (std::size_t i = at + kLengthBytes; i + 1 < at + length; i += 2) {
      const char16_t c = static_cast<char16_t>(list[i] | (list[i + 1] << 8));
      if (c == 0) break;
      name.push_back(c);
    }
    names.push_back(std::move(name));
    at += length;
  }
  return names;
}

std::optional<Pidl> PidlWrapper::ResolveDisplayNamePath(const std::vector<std::u16string>& names) {
  if (names.empty()) return std::nullopt;
  Pidl current;
  // A one-name list resolves to the desktop itself.
  const std::size_t count = std::min(names.size(), kMaxPathEntries);
  for (std::size_t i = 1; i < count; ++i) {
    const std::u16string& wanted = names[i];
    std::optional<Pidl> match;
    if (current.IsDesktop()) {
      for (const int special : {CSIDL_PERSONAL, CSIDL_MYPICTURES}) {
        const auto location = ShellFolder::GetSpecialFolderLocation(special);
        if (location && ShellFolder::GetDisplayName(*location) == wanted) {
          match = location;
          break;
        }
      }
    }
    if (!match) {
      // Without SHCONTF_INCLUDEHIDDEN, hidden folders never match. When two display names are
      // equal, Enumerate's name order decides which one wins.
      for (ShellItem& child : ShellFolder::Enumerate(current, SHCONTF_FOLDERS)) {
        if (ShellFolder::GetDisplayName(child.pidl) == wanted) {
          match = std::move(child.pidl);
          break;
        }
      }
    }
    if (!match) return std::nullopt;
    current = std::move(*match);
  }
  return current;
}

}  // namespace shell
