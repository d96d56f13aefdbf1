/*
 * Maps the shell namespace onto the local POSIX file system. An item is a list of names, and
 * GetPath turns the first name (a virtual word or a ':'-marked desktop entry) and the rest into a
 * path. The other methods build on that path: Enumerate lists folders with readdir through
 * ListFolder, GetAttributes stats the path, BindToStream opens it and GetFileType asks Qt's MIME
 * database. User folders, the mount table, GVfs mounts and the recently used list supply the
 * virtual folders. Nothing is kept between calls apart from the two MIME databases, held as
 * function statics.
 */
#include "platform/shell/ShellFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMimeDatabase>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <memory>
#include <set>

#include "platform/com/InPlaceFileStream.h"
#include "platform/com/Unicode.h"
#include "platform/shell/MountTable.h"
#include "platform/shell/ShellLink.h"
#include "platform/shell/UserDirectories.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

// Names shown for the empty item list and for the "/" entry under Computer.
constexpr std::u16string_view kDesktopName = u"Desktop";
constexpr std::u16string_view kRootName = u"File System";
constexpr std::string_view kHiddenList = ".hidden";
// A folder with more entries than this is taken to hold sub-folders without reading on.
constexpr int kSubfolderScanLimit = 2000;

QString QtPath(const fs::path& path) {
  return QString::fromStdString(path.string());
}

QMimeType MimeTypeOf(const Pidl& item) {
  // Virtual items and paths that stat cannot reach give an invalid type, which GetFileType then
  // tells apart.
  const auto path = ShellFolder::GetPath(item);
  if (!path) return {};
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) return {};
  // Built on the first call and kept for the life of the process.
  static const QMimeDatabase database;
  // The name and the first bytes decide together, as a file manager does.
  return database.mimeTypeForFile(QtPath(*path), QMimeDatabase::MatchDefault);
}

struct DirCloser {
  // Lets DirHandle close the folder on every return, including the early ones in HasSubfolders and
  // ListFolder.
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Names a folder's ".hidden" file lists, one a line.
std::set<std::string> HiddenNames(const fs::path& folder) {
  // A missing or unreadable .hidden file gives an empty set. Empty lines are skipped and any other
  // line is matched whole, so trailing spaces or a carriage return become part of the name.
  std::set<std::string> names;
  std::ifstream in(folder / kHiddenList);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

bool IsHiddenName(const std::string& name, const std::set<std::string>& listed) {
  return (!name.empty() && name.front() == '.') || listed.contains(name);
}

enum class EntryKind { Folder, File, Other };

// What the entry `name` of `folder` is, following links; a link that leads nowhere (or in a
// loop) is a file. Only links and entries of an unknown type cost a look at the file.
EntryKind KindOf(const fs::path& folder, const std::string& name, unsigned char type) {
  // d_type settles most entries without a stat, and devices, pipes and sockets are Other at once.
  // Links and DT_UNKNOWN (left by file systems that do not fill d_type) need the stat below.
  if (type == DT_DIR) return EntryKind::Folder;
  if (type == DT_REG) return EntryKind::File;
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryKind::Other;
  const fs::path path = folder / name;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
  }
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? EntryKind::File
                                                                    : EntryKind::Other;
}

// By name without regard to ASCII case, then by bytes, so the order is stable. One pass over
// the two names: a large folder's sort makes this comparison a great many times.
bool NameLess(const std::string& x, const std::string& y) {
  // Only ASCII letters fold; bytes of 128 and up compare as they are.
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  const std::size_t common = std::min(x.size(), y.size());
  int byBytes = 0;
  for (std::size_t i = 0; i < common; ++i) {
    const auto l = static_cast<unsigned char>(x[i]);
    const auto r = static_cast<unsigned char>(y[i]);
    if (lower(l) != lower(r)) return lower(l) < lower(r);
    // Keeps only the first difference in case, which decides only when the names are equal apart
    // from ASCII case. Example: "Abc" and "abc" fold equal, and 'A' (65) is below 'a' (97), so
    // "Abc" sorts first.
    if (byBytes == 0 && l != r) byBytes = l < r ? -1 : 1;
  }
  // A name that is a case-blind prefix of the other sorts first, so "ab" comes before "ABC".
  if (x.size() != y.size()) return x.size() < y.size();
  return byBytes < 0;
}

struct Entry {
  std::string name;
  EntryKind kind;
  bool hidden;
};

// The entries of a file-system folder in name order, each named by `nameOf(entry name)`
// under `folder`.
template <class NameOf>
void ListFolder(const fs::path& path, const Pidl& folder, std::uint32_t flags, NameOf nameOf,
                std::vector<ShellItem>& folders, std::vector<ShellItem>& files) {
  std::vector<Entry> entries;
  {
    // Scoped so the folder is closed before the sort. A folder that cannot be opened adds nothing.
    const DirHandle dir(::opendir(path.c_str()));
    if (!dir) return;
    const std::set<std::string> hidden = HiddenNames(path);
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const bool isHidden = IsHiddenName(name, hidden);
      // Hidden entries are dropped before KindOf, so they cost no stat.
      if (!(flags & SHCONTF_INCLUDEHIDDEN) && isHidden) continue;
      const EntryKind kind = KindOf(path, name, entry->d_type);
      if ((kind == EntryKind::Folder && (flags & SHCONTF_FOLDERS)) ||
          (kind == EntryKind::File && (flags & SHCONTF_NONFOLDERS))) {
        entries.push_back({std::move(name), kind, isHidden});
      }
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return NameLess(a.name, b.name); });
  for (const Entry& entry : entries) {
    const bool isFolder = entry.kind == EntryKind::Folder;
    (isFolder ? folders : files)
        .push_back({folder.Child(nameOf(entry.name)), path / entry.name, isFolder, entry.hidden});
  }
}

// Naming for folders below the first level, where items are named by their file names.
std::string Same(const std::string& name) {
  return name;
}

std::optional<fs::path> DesktopFolder() {
  return UserDirectories::Find(UserDirectories::Kind::Desktop);
}

// Paths of the GVfs mounts of this user.
std::vector<fs::path> NetworkShares() {
  std::vector<fs::path> shares;
  // Iterating with an error code means a missing gvfs folder yields nothing instead of throwing,
  // and an error partway through ends the walk.
  const fs::path gvfs = fs::path("/run/user") / std::to_string(::getuid()) / "gvfs";
  std::error_code error;
  for (fs::directory_iterator it(gvfs, error), end; !error && it != end; it.increment(error)) {
    shares.push_back(it->path());
  }
  // Only the GVfs entries are sorted. Network volumes from the mount table follow in its order,
  // with no check for duplicates.
  std::sort(shares.begin(), shares.end());
  for (const auto& volume : MountTable::Volumes()) {
    if (volume.network) shares.push_back(volume.mountPoint);
  }
  return shares;
}

// The local files of the recently used list that still exist.
std::vector<fs::path> RecentFiles() {
  std::vector<fs::path> files;
  std::ifstream in(UserDirectories::RecentFileList());
  // A missing list reads as empty text and gives no files.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  constexpr std::string_view kHref = "href=\"file://";
  for (std::size_t at = text.find(kHref); at != std::string::npos; at = text.find(kHref, at + 1)) {
    const std::size_t start = at + kHref.size();
    const std::size_t end = text.find('"', start);
    // An href with no closing quote ends the scan.
    if (end == std::string::npos) break;
    // QUrl undoes the percent-encoding, and QFile::encodeName turns the result into local
    // file-name bytes.
    const QUrl url =
        QUrl::fromEncoded(QByteArray::fromStdString("file://" + text.substr(start, end - start)));
    const std::string path =
        url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString() : std::string();
    std::error_code error;
    // Keeps only absolute paths of existing regular files (links followed), each once, in the
    // list's order.
    if (!path.empty() && path.front() == '/' && fs::is_regular_file(path, error) &&
        std::find(files.begin(), files.end(), fs::path(path)) == files.end()) {
      files.emplace_back(path);
    }
  }
  return files;
}

// The pointer refers into `volumes`, so that vector must outlive it; GetAttributes holds it in a
// local for this reason.
const MountTable::Volume* FindVolume(const std::vector<MountTable::Volume>& volumes,
                                     const fs::path& mountPoint) {
  for (const auto& volume : volumes) {
    if (volume.mountPoint == mountPoint) return &volume;
  }
  return nullptr;
}

std::uint32_t FileSystemAttributes(const fs::path& path, std::uint32_t mask) {
  struct stat info {};
  // Any other failed stat means the item is gone and gives 0, which GetAttributes reports as no
  // item.
  if (::stat(path.c_str(), &info) != 0) {
    // A link that leads nowhere is still an item of its folder.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    return SFGAO_FILESYSTEM | SFGAO_LINK | SFGAO_STREAM;
  }
  std::uint32_t attributes = SFGAO_FILESYSTEM;
  if (S_ISDIR(info.st_mode)) {
    attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    // HASSUBFOLDER, LINK and HIDDEN are looked up only when the mask asks for them, since each one
    // reads the disk again. The other bits are always computed and left for the caller to mask.
    if ((mask & SFGAO_HASSUBFOLDER) && ShellFolder::HasSubfolders(Pidl::FromPath(path))) {
      attributes |= SFGAO_HASSUBFOLDER;
    }
  } else {
    attributes |= SFGAO_STREAM;
  }
  if ((mask & SFGAO_LINK) && ShellLink::IsLink(path)) attributes |= SFGAO_LINK;
  // Uses access, so READONLY reflects whether this process may write the path, which can differ
  // from the mode bits.
  if (::access(path.c_str(), W_OK) != 0) attributes |= SFGAO_READONLY;
  if (mask & SFGAO_HIDDEN) {
    const std::string name = path.filename().string();
    if (IsHiddenName(name, HiddenNames(path.parent_path()))) attributes |= SFGAO_HIDDEN;
  }
  return attributes;
}

bool IsVirtualRoot(std::string_view name) {
  // Home and Documents are absent here because they map to real folders and take file-system
  // attributes.
  return name == Pidl::kComputer || name == ShellFolder::kNetwork || name == ShellFolder::kTrash ||
         name == ShellFolder::kRecent;
}

}  // namespace

std::optional<fs::path> ShellFolder::GetPath(const Pidl& item) {
  const std::vector<std::string> names = item.ItemNames();
  if (names.empty()) return std::nullopt;
  const std::string& head = names.front();
  fs::path path;
  std::size_t rest = 1;
  // Example: {"Computer", "/media/usb", "photos"} gives /media/usb/photos, with the absolute name
  // normalized lexically first.
  if (head == Pidl::kComputer || head == kNetwork || head == kRecent) {
    // These hold their items by absolute path.
    if (names.size() < 2 || names[1].empty() || names[1].front() != '/') return std::nullopt;
    path = fs::path(names[1]).lexically_normal();
    rest = 2;
  } else if (head == kHome) {
    path = UserDirectories::Home();
  } else if (head == kDocuments) {
    const auto documents = UserDirectories::Find(UserDirectories::Kind::Documents);
    if (!documents) return std::nullopt;
    path = *documents;
  } else if (head == kTrash) {
    // The Trash root itself has no path. Only items inside it map to the trash's files folder,
    // taking their names from index 1 on.
    if (names.size() < 2) return std::nullopt;
    path = UserDirectories::Trash() / "files";
    rest = 1;
  } else if (head.size() > 1 && head.front() == kDesktopEntryMark) {
    const auto desktop = DesktopFolder();
    if (!desktop) return std::nullopt;
    path = *desktop;
    const std::string name = head.substr(1);
    if (name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    path /= name;
  } else {
    return std::nullopt;
  }
  for (std::size_t i = rest; i < names.size(); ++i) {
    // A name never leaves its folder.
    if (names[i] == "." || names[i] == ".." || names[i].find('/') != std::string::npos) {
      return std::nullopt;
    }
    path /= names[i];
  }
  return path;
}

Pidl ShellFolder::PidlOfUserPath(const fs::path& path) {
  const fs::path normal = path.lexically_normal();
  // A path equal to the base comes back as ".", which nameList drops, leaving only the head. An
  // empty result or one starting with ".." means the path lies outside the base, and a relative
  // path against an absolute base gives such an empty result.
  const auto under = [&](const fs::path& base) -> std::optional<fs::path> {
    const fs::path relative = normal.lexically_relative(base.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return relative;
  };
  const auto nameList = [](std::string_view head, const fs::path& relative) {
    std::vector<std::string> names{std::string(head)};
    for (const auto& part : relative) {
      if (part != ".") names.push_back(part.string());
    }
    return Pidl::FromNames(names);
  };
  // Documents is tried before Home, so a path inside both is named under Documents. Example:
  // /home/u/Pictures with home /home/u gives {"Home", "Pictures"}.
  if (const auto documents = UserDirectories::Find(UserDirectories::Kind::Documents)) {
    if (const auto relative = under(*documents)) return nameList(kDocuments, *relative);
  }
  if (const auto relative = under(UserDirectories::Home())) return nameList(kHome, *relative);
  return Pidl::FromPath(normal);
}

std::u16string ShellFolder::GetDisplayName(const Pidl& item) {
  // Called for every entry of a folder: the depth and the last name are read without
  // splitting the whole list.
  const std::size_t depth = item.Depth();
  if (depth == 0) return std::u16string(kDesktopName);
  const std::string last = item.GetLastName();
  if (depth == 1) {
    // First-level desktop entries lose their ':' mark, while the virtual words show as they are.
    if (last.size() > 1 && last.front() == kDesktopEntryMark)
      return com::Utf8ToUtf16(last.substr(1));
    return com::Utf8ToUtf16(last);
  }
  // Names held by absolute path (children of Computer, Network and Recent) show their last
  // component, so "/media/usb" shows "usb".
  if (!last.empty() && last.front() == '/') {
    if (last == "/") return std::u16string(kRootName);
    return com::Utf8ToUtf16(fs::path(last).filename().string());
  }
  return com::Utf8ToUtf16(last);
}

std::vector<ShellItem> ShellFolder::Enumerate(const Pidl& folder, std::uint32_t flags) {
  std::vector<ShellItem> folders;
  std::vector<ShellItem> files;
  const std::vector<std::string> names = folder.ItemNames();
  // Virtual folders appear only when folders are asked for, and they ignore SHCONTF_INCLUDEHIDDEN.
  // Their path is empty where GetPath has none (Computer, Network, Trash).
  const auto addVirtual = [&](const Pidl& pidl) {
    if (flags & SHCONTF_FOLDERS)
      folders.push_back({pidl, GetPath(pidl).value_or(fs::path()), true});
  };
  // Desktop order is the desktop folder's own sorted sub-folders, then the virtual folders, then
  // every file. Recent is not listed here; it is reached through GetSpecialFolderLocation.
  if (names.empty()) {
    if (const auto desktop = DesktopFolder()) {
      ListFolder(
          *desktop, folder, flags, [](const std::string& name) { return kDesktopEntryMark + name; },
          folders, files);
    }
    addVirtual(Pidl::FromNames({std::string(kHome)}));
    // Documents is listed only when the system has that folder.
    if (GetPath(Pidl::FromNames({std::string(kDocuments)}))) {
      addVirtual(Pidl::FromNames({std::string(kDocuments)}));
    }
    addVirtual(Pidl::FromNames({std::string(Pidl::kComputer)}));
    addVirtual(Pidl::FromNames({std::string(kNetwork)}));
    addVirtual(Pidl::FromNames({std::string(kTrash)}));
  } else if (names.size() == 1 && names[0] == Pidl::kComputer) {
    // The root comes first, then each local mount point by its absolute path.
    addVirtual(folder.Child("/"));
    for (const auto& volume : MountTable::Volumes()) {
      if (!volume.network) addVirtual(folder.Child(volume.mountPoint.string()));
    }
  } else if (names.size() == 1 && names[0] == kNetwork) {
    for (const auto& share : NetworkShares()) addVirtual(folder.Child(share.string()));
  } else if (names.size() == 1 && names[0] == kRecent) {
    // Recent holds only files, taken as they are without the hidden filter.
    if (flags & SHCONTF_NONFOLDERS) {
      for (const auto& file : RecentFiles())
        files.push_back({folder.Child(file.string()), file, false});
    }
  } else if (names.size() == 1 && names[0] == kTrash) {
    // Trash children are named by their bare file names, and GetPath maps them back under the
    // trash's files folder.
    ListFolder(UserDirectories::Trash() / "files", folder, flags, Same, folders, files);
  } else if (const auto path = GetPath(folder)) {
    ListFolder(*path, folder, flags, Same, folders, files);
  }
  // Files go after all folders, and each group keeps its own order.
  folders.insert(folders.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  return folders;
}

bool ShellFolder::HasSubfolders(const Pidl& item) {
  const std::vector<std::string> names = item.ItemNames();
  // The desktop and the virtual roots are taken to have sub-folders without looking.
  if (names.empty() || (names.size() == 1 && IsVirtualRoot(names[0]))) return true;
  const auto path = GetPath(item);
  if (!path) return false;
  const DirHandle dir(::opendir(path->c_str()));
  if (!dir) return false;
  int seen = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Every entry counts toward the limit, files and hidden ones included, so a folder of 2001
    // plain files reports true.
    if (++seen > kSubfolderScanLimit) return true;
    if (KindOf(*path, name, entry->d_type) == EntryKind::Folder) return true;
  }
  return false;
}

std::uint32_t ShellFolder::GetAttributes(const Pidl& item, std::uint32_t mask) {
  const std::vector<std::string> names = item.ItemNames();
  if (names.empty()) return (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR) & mask;
  if (names.size() == 1 && IsVirtualRoot(names[0])) {
    // Virtual roots are folders but not file-system items, so they never carry FILESYSTEM, STREAM
    // or READONLY.
    return (SFGAO_FOLDER | SFGAO_HASSUBFOLDER) & mask;
  }
  const auto path = GetPath(item);
  if (!path) return 0;
  std::uint32_t attributes = FileSystemAttributes(*path, mask);
  if (attributes == 0) return 0;
  // Only direct children of Computer other than "/" are looked up as mount points for REMOVABLE
  // and SHARE. Every direct child of Network is marked as a share.
  if (names.size() == 2 && names[0] == Pidl::kComputer && names[1] != "/") {
    const std::vector<MountTable::Volume> volumes = MountTable::Volumes();
    if (const MountTable::Volume* volume = FindVolume(volumes, *path)) {
      if (volume->removable) attributes |= SFGAO_REMOVABLE;
      if (volume->network) attributes |= SFGAO_SHARE;
    }
  }
  if (names.size() == 2 && names[0] == kNetwork) attributes |= SFGAO_SHARE;
  return attributes & mask;
}

std::optional<Pidl> ShellFolder::ParseDisplayName(std::u16string_view text) {
  const std::string path = com::Utf16ToUtf8(text);
  // Relative text, files and missing paths give nullopt. stat follows links, so a link to a folder
  // is accepted.
  if (path.empty() || path.front() != '/') return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return Pidl::FromPath(path);
}

std::optional<Pidl> ShellFolder::GetSpecialFolderLocation(int csidl) {
  const auto userFolder = [](UserDirectories::Kind kind) -> std::optional<Pidl> {
    const auto path = UserDirectories::Find(kind);
    if (!path) return std::nullopt;
    return PidlOfUserPath(*path);
  };
  switch (csidl) {
    case CSIDL_DESKTOP:
      return Pidl();
    // Documents is returned as the virtual first-level item, not as a path, matching what
    // Enumerate lists on the desktop and what ResolveDisplayNamePath compares.
    case CSIDL_PERSONAL:
      if (!UserDirectories::Find(UserDirectories::Kind::Documents)) return std::nullopt;
      return Pidl::FromNames({std::string(kDocuments)});
    case CSIDL_MYMUSIC:
      // Music, Pictures and Videos are named through PidlOfUserPath, so they sit under Documents
      // or Home when they lie inside them.
      return userFolder(UserDirectories::Kind::Music);
    case CSIDL_MYPICTURES:
      return userFolder(UserDirectories::Kind::Pictures);
    case CSIDL_MYVIDEO:
      return userFolder(UserDirectories::Kind::Videos);
    case CSIDL_DRIVES:
      return Pidl::FromNames({std::string(Pidl::kComputer)});
    case CSIDL_NETWORK:
      return Pidl::FromNames({std::string(kNetwork)});
    case CSIDL_BITBUCKET:
      return Pidl::FromNames({std::string(kTrash)});
    case CSIDL_RECENT:
      return Pidl::FromNames({std::string(kRecent)});
    default:
      return std::nullopt;
  }
}

com::HRESULT ShellFolder::BindToStream(const Pidl& item, com::ComPtr<com::IStream>* stream) {
  // The out-pointer is cleared next, so every later failure leaves it null.
  if (stream == nullptr) return com::E_POINTER;
  *stream = nullptr;
  // The STREAM bit is set only when GetPath succeeded inside GetAttributes, so path holds a value
  // below. A dangling link also has the bit but fails to open.
  if ((GetAttributes(item, SFGAO_STREAM) & SFGAO_STREAM) == 0) return com::E_FAIL;
  const auto path = GetPath(item);
  auto opened = com::InPlaceFileStream::Open(path->string(), com::InPlaceFileStream::Mode::Read);
  if (!opened) return com::E_FAIL;
  // Seeks to the start so the caller gets the stream at offset 0, whatever Open left.
  if (com::Failed(opened->Seek(0, com::SeekOrigin::Begin, nullptr))) return com::E_FAIL;
  *stream = std::move(opened);
  return com::S_OK;
}

ShellFolder::FileType ShellFolder::GetFileType(const Pidl& item) {
  const QMimeType type = MimeTypeOf(item);
  if (!type.isValid()) {
    // Computer, Network, Trash and the like are folders to the visitor, like any other.
    const bool virtualFolder = !GetPath(item) && (GetAttributes(item, SFGAO_FOLDER) != 0);
    if (!virtualFolder) return {};
    // A second function-static database, separate from MimeTypeOf's.
    static const QMimeDatabase database;
    // The desktop also lands here, since it has no path and has the FOLDER bit. It gets the folder
    // type's description and an empty MIME name.
    return {database.mimeTypeForName(QStringLiteral("inode/directory")).comment().toStdU16String(),
            {}};
  }
  return {type.comment().toStdU16String(), type.name().toStdString()};
}

}  // namespace shell
