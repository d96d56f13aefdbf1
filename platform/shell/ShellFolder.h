#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/Stream.h"
#include "platform/shell/Pidl.h"

namespace shell {

// Attribute bits of shell items.
inline constexpr std::uint32_t SFGAO_LINK = 0x00010000;
inline constexpr std::uint32_t SFGAO_SHARE = 0x00020000;
inline constexpr std::uint32_t SFGAO_READONLY = 0x00040000;
inline constexpr std::uint32_t SFGAO_HIDDEN = 0x00080000;
inline constexpr std::uint32_t SFGAO_STREAM = 0x00400000;
inline constexpr std::uint32_t SFGAO_REMOVABLE = 0x02000000;
inline constexpr std::uint32_t SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr std::uint32_t SFGAO_FOLDER = 0x20000000;
inline constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000;
inline constexpr std::uint32_t SFGAO_HASSUBFOLDER = 0x80000000;

// What an enumeration lists.
inline constexpr std::uint32_t SHCONTF_FOLDERS = 0x20;
inline constexpr std::uint32_t SHCONTF_NONFOLDERS = 0x40;
inline constexpr std::uint32_t SHCONTF_INCLUDEHIDDEN = 0x80;

// Special folder numbers.
inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_RECENT = 8;
inline constexpr int CSIDL_BITBUCKET = 10;
inline constexpr int CSIDL_MYMUSIC = 13;
inline constexpr int CSIDL_MYVIDEO = 14;
inline constexpr int CSIDL_DRIVES = 17;
inline constexpr int CSIDL_NETWORK = 18;
inline constexpr int CSIDL_MYPICTURES = 39;

// One child found by an enumeration.
struct ShellItem {
  Pidl pidl;
  std::filesystem::path path;  // empty for a virtual item
  bool folder = false;
  bool hidden = false;
};

// The namespace: the desktop holds the entries of the user's desktop folder, then "Home",
// "Documents", "Computer" (the file system root and the mounted volumes), "Network" and
// "Trash". Item names of the first level: those words, or ":" and a desktop entry's name;
// "Computer", "Network" and "Recent" hold their items by absolute path; below that, an item
// is named by its file name, bytes as the file system has them.
class ShellFolder final {
 public:
  // The first-level names of the virtual items.
  static constexpr std::string_view kHome = "Home";
  static constexpr std::string_view kDocuments = "Documents";
  static constexpr std::string_view kNetwork = "Network";
  static constexpr std::string_view kTrash = "Trash";
  static constexpr std::string_view kRecent = "Recent";
  static constexpr char kDesktopEntryMark = ':';

  // The attributes among `mask` that the item has; 0 for an item that does not exist.
  static std::uint32_t GetAttributes(const Pidl& item, std::uint32_t mask);
  // The item's file-system path (SHGetPathFromIDList); nullopt for virtual items.
  static std::optional<std::filesystem::path> GetPath(const Pidl& item);
  // The item of a file-system path as the namespace names it from its own folders: under
  // "Documents" or "Home" when it lies there, else under "Computer".
  static Pidl PidlOfUserPath(const std::filesystem::path& path);
  // What the desktop shows the user for the item; names that are not UTF-8 show U+FFFD
  // for each bad byte.
  static std::u16string GetDisplayName(const Pidl& item);
  // The children of a folder: sub-folders, then files, each group by name. Hidden items
  // (a leading "." or a name in the folder's ".hidden" file) only with
  // SHCONTF_INCLUDEHIDDEN. Only regular files, links to them and links that lead nowhere are
  // files; devices, pipes and sockets are left out. A folder that cannot be read gives what
  // was read before the failure.
  static std::vector<ShellItem> Enumerate(const Pidl& folder, std::uint32_t flags);
  // Whether the item is a folder that holds at least one folder (hidden ones count).
  static bool HasSubfolders(const Pidl& item);
  // An existing folder's absolute path, as ParseDisplayName of the desktop reads it.
  static std::optional<Pidl> ParseDisplayName(std::u16string_view text);
  // The location of a special folder; nullopt when this system has none.
  static std::optional<Pidl> GetSpecialFolderLocation(int csidl);

  // Binds a stream item to a read stream positioned at its start.
  static com::HRESULT BindToStream(const Pidl& item, com::ComPtr<com::IStream>* stream);
  // The item's type from the shared MIME database, read once for both of its names.
  struct FileType {
    std::u16string name;   // shown to the visitor ("JPEG image", "Folder")
    std::string mimeName;  // "image/jpeg", "inode/directory"; empty when not a file or folder
  };
  // Both names empty when the item does not exist; a virtual folder (Computer, Trash) has
  // the name of a folder and no MIME name.
  static FileType GetFileType(const Pidl& item);
  static std::u16string GetTypeName(const Pidl& item) { return GetFileType(item).name; }
  static std::string GetMimeTypeName(const Pidl& item) { return GetFileType(item).mimeName; }
};

}  // namespace shell
