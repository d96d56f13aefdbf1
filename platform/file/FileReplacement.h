#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace file {

// Writes a file so that its old content stays whole until the new content is complete and
// on disk: the data go to a temporary file beside the target, which is flushed, closed and
// renamed over the target only by Commit. A full disk or a file size limit therefore fails
// the write and leaves the old file as it was. A new file (no target yet) is renamed into
// place without waiting for the disk: there is no old content to keep. The result keeps the
// target's permissions (a new file gets what the umask allows). A target that exists but is
// not a regular file (a pipe, a device) is written in place: a rename would put a file where
// it stood.
//
// Failures are errno values (0 = success), so that each layer raises its own kind of error.
class FileReplacement final {
 public:
  FileReplacement() = default;
  // Abandons an uncommitted replacement.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts replacing `target` (UTF-8). Through a symbolic link the file it names is
  // replaced, not the link. A file that does not exist yet is created with `newFileMode`
  // less the umask.
  int Open(const std::string& target, mode_t newFileMode = 0666);

  // The descriptor to write the new content to; -1 before Open and after the end.
  int Descriptor() const { return fd_; }
  // Writes all of `data`, going on after interrupted and partial writes.
  int Write(const void* data, std::size_t size);

  // Makes the new content the file's: flush (when an existing file is replaced), checked
  // close, rename, flush of the folder (likewise). After a failure the target is unchanged
  // and the temporary file is gone.
  int Commit();
  // Drops the new content; the target stays as it was.
  void Abandon();

  // The file that is replaced, after links are followed.
  const std::string& Target() const { return target_; }
  // Whether the target is written in place (not a regular file).
  bool InPlace() const { return temporary_.empty(); }

 private:
  int fd_ = -1;
  std::string target_;
  std::string temporary_;
  bool keep_mode_ = false;
  mode_t mode_ = 0;
};

// Replaces `target` with `size` bytes from `data` in one go.
int ReplaceFileContent(const std::string& target, const void* data, std::size_t size,
                       mode_t newFileMode = 0666);

}  // namespace file
