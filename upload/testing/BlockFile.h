#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace upload::testing {

// A file written in large blocks. The server hands a body on a few kilobytes at a time, and
// writing each piece as it came cost the receiver more than receiving it.
class BlockFile final {
 public:
  BlockFile() = default;
  ~BlockFile() { Close(); }
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Closes the file open before, if any.
  bool Open(const std::filesystem::path& path);
  bool Write(const char* data, std::size_t size);
  // Writes what is held and closes; false when any write failed. Nothing open: true.
  bool Close();

 private:
  bool WriteHeld();

  std::ofstream file_;
  std::string held_;
};

}  // namespace upload::testing
