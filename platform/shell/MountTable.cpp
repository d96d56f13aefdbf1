/*
 * Reads the Linux mountinfo table and keeps the entries a user would call drives. Volumes reads
 * the whole file named by File and passes the text to Parse. Parse splits each line into words and
 * finds the "-" that follows the variable optional fields. It then filters each entry by mount
 * root, mount point, type and source, and sets the removable flag from the mount folder or from
 * sysfs. The chosen file is shared state behind a mutex, so SetFile can run while another thread
 * reads the table.
 */
#include "platform/shell/MountTable.h"

#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKernelTable = "/proc/self/mountinfo";

// Guards g_file; File returns a copy taken under the lock.
std::mutex g_file_mutex;
fs::path g_file;

// These types count as network shares whatever their source.
constexpr std::array<std::string_view, 8> kNetworkTypes = {"nfs",  "nfs4",       "cifs",  "smbfs",
                                                           "smb3", "fuse.sshfs", "sshfs", "davfs"};

// Folders of the system itself, whatever is mounted there.
constexpr std::array<std::string_view, 6> kSystemFolders = {"/proc", "/sys",  "/dev",
                                                            "/run",  "/boot", "/snap"};

// Matches the folder itself or anything below it on a part boundary: "/media/usb" is under
// "/media", "/mediax" is not.
bool Under(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// mountinfo writes space, tab, newline and backslash as octal escapes.
std::string Unescape(std::string_view text) {
  // Handles sequences like "my\040disk", which becomes "my disk". A backslash not followed by
  // three octal digits is kept as it stands.
  const auto octal = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '7';
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Only the first line is read; an unreadable file gives an empty string.
std::string ReadSmallFile(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The kernel's removable flag of the disk holding device `majorMinor`.
bool IsRemovableDevice(const std::string& majorMinor) {
  const fs::path device = fs::path("/sys/dev/block") / majorMinor;
  // Tries the device's own folder first, then its parent, which for a partition is the whole disk.
  // The first value found decides.
  for (const fs::path& flag : {device / "removable", device / ".." / "removable"}) {
    const std::string value = ReadSmallFile(flag);
    if (!value.empty()) return value == "1";
  }
  return false;
}

}  // namespace

std::vector<MountTable::Volume> MountTable::Parse(const std::string& text) {
  std::vector<Volume> volumes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    // id, parent, major:minor, root, mount point, options, optional fields..., "-", type,
    // source, super options.
    std::size_t dash = 6;
    while (dash < words.size() && words[dash] != "-") ++dash;
    // The first six fields are fixed. With no "-" found, dash equals the word count and the line
    // is skipped, as it is when type or source is missing after the dash.
    if (words.size() < 7 || dash + 2 >= words.size()) continue;
    Volume volume;
    volume.mountPoint = Unescape(words[4]);
    volume.type = words[dash + 1];
    volume.source = Unescape(words[dash + 2]);
    const std::string mountPoint = volume.mountPoint.string();
    // A bind mount of part of a file system (a container's /etc/hosts) is no volume.
    if (words[3] != "/" || mountPoint == "/" || mountPoint.empty() || mountPoint[0] != '/') {
      continue;
    }
    // Media folders are kept even inside a system folder: /run/media lies under /run.
    const bool media =
        Under(mountPoint, "/media") || Under(mountPoint, "/run/media") || Under(mountPoint, "/mnt");
    bool system = false;
    for (std::string_view folder : kSystemFolders) system = system || Under(mountPoint, folder);
    if (system && !media) continue;
    for (std::string_view type : kNetworkTypes)
      volume.network = volume.network || volume.type == type;
    // Only /dev sources count as block devices, and squashfs images are excluded even then.
    const bool block = volume.source.starts_with("/dev/") && volume.type != "squashfs";
    if (!block && !volume.network && !media) continue;
    // Mounts under /mnt are not removable by folder alone; only the sysfs flag of device
    // major:minor (words[2]) can make them so.
    volume.removable = Under(mountPoint, "/media") || Under(mountPoint, "/run/media") ||
                       (block && IsRemovableDevice(words[2]));
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<MountTable::Volume> MountTable::Volumes() {
  std::ifstream in(File());
  // A file that cannot be opened gives empty text and so no volumes.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Parse(text);
}

fs::path MountTable::File() {
  const std::lock_guard lock(g_file_mutex);
  // An empty g_file means the kernel's own table.
  return g_file.empty() ? fs::path(kKernelTable) : g_file;
}

void MountTable::SetFile(fs::path file) {
  const std::lock_guard lock(g_file_mutex);
  g_file = std::move(file);
}

}  // namespace shell
