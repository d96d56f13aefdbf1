/*
 * Holds writes in a 1 MiB block before passing them to the file, and writes what is left on Close.
 */
#include "upload/testing/BlockFile.h"

namespace upload::testing {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

}  // namespace

bool BlockFile::Open(const std::filesystem::path& path) {
  const bool closed = Close();
  file_.open(path, std::ios::binary);
  held_.reserve(kBlockSize);
  return closed && file_.is_open();
}

bool BlockFile::Write(const char* data, std::size_t size) {
  held_.append(data, size);
  // Below a full block only the stream's earlier state is reported. At or past the block size the
  // held bytes are written.
  return held_.size() < kBlockSize ? static_cast<bool>(file_) : WriteHeld();
}

bool BlockFile::Close() {
  if (!file_.is_open()) return true;
  const bool written = WriteHeld();
  file_.close();
  return written && !file_.fail();
}

bool BlockFile::WriteHeld() {
  file_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
  held_.clear();
  return static_cast<bool>(file_);
}

}  // namespace upload::testing
