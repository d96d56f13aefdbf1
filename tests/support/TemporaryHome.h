#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/shell/MountTable.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

// A user's home in a fresh temporary folder for the lifetime of the object: HOME,
// XDG_CONFIG_HOME and XDG_DATA_HOME point into it, and user-dirs.dirs names its Desktop,
// Documents, Pictures and Music folders (Videos is left out: "no location"). The mount table
// is read from a file of the test's own, empty at first.
class TemporaryHome {
 public:
  TemporaryHome() {
    namespace fs = std::filesystem;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    home_ = temp_.Path() / "home";
    for (const char* folder :
         {"Desktop", "Documents", "Pictures", "Music", ".config", ".local/share"}) {
      fs::create_directories(home_ / folder);
    }
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    WriteFile(home_ / ".config/user-dirs.dirs",
              "# written by the test\n"
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
              "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
              "XDG_MUSIC_DIR=\"" +
                  (home_ / "Music").string() + "\"\n");
    mount_table_ = temp_.Path() / "mountinfo";
    WriteFile(mount_table_, "");
    shell::MountTable::SetFile(mount_table_);
  }
  ~TemporaryHome() {
    shell::MountTable::SetFile({});
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& Home() const { return home_; }
  // A folder outside the home, for paths the namespace reaches through "Computer".
  std::filesystem::path Outside() const { return temp_.Path(); }
  const std::filesystem::path& MountTableFile() const { return mount_table_; }

  // One line of mountinfo for a volume mounted at `mountPoint` from `source`.
  static std::string MountLine(int id, const std::string& mountPoint, const std::string& source,
                               const std::string& type = "ext4") {
    return std::to_string(id) + " 1 8:" + std::to_string(id) + " / " + mountPoint +
           " rw,relatime shared:1 - " + type + " " + source + " rw\n";
  }

 private:
  TempFolder temp_;
  std::filesystem::path home_;
  std::filesystem::path mount_table_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testsupport
