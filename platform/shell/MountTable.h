#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace shell {

// The volumes of the mount table that a user would call drives: block devices, network
// shares and whatever is mounted under /media, /run/media or /mnt. The file system root is
// not among them; "Computer" shows it on its own.
class MountTable final {
 public:
  struct Volume {
    std::filesystem::path mountPoint;
    std::string source;  // "/dev/sdb1", "server:/export"
    std::string type;    // "ext4", "nfs4"
    bool removable = false;
    bool network = false;

    bool operator==(const Volume&) const = default;
  };

  // The table read (`/proc/self/mountinfo` unless SetFile chose another).
  static std::vector<Volume> Volumes();
  // Parses mountinfo text; lines that do not parse are skipped.
  static std::vector<Volume> Parse(const std::string& text);
  static std::filesystem::path File();
  // Reads the table from `file` instead, for a program that keeps its own copy; an empty
  // path goes back to the kernel's table.
  static void SetFile(std::filesystem::path file);
};

}  // namespace shell
