#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/Stream.h"

namespace upload {

// The large streams of a request body, which are not copied into its temporary file: their
// place in the file is left empty, and reads of it are served from the streams themselves
// while the body is sent. A copy would write every byte of them to disk and read it back
// (a gigabyte for a package of large photos), and a file of many gigabytes would need as
// much room in the temporary folder.
class StreamedParts {
 public:
  // Smaller streams are copied: their bytes cost less than keeping the stream open.
  static constexpr std::uint64_t kSmallest = 1 << 20;

  // Where the bytes of the body from a position on come from, up to `end`.
  struct Span {
    bool streamed = false;  // from a held stream, else from the file
    std::uint64_t end = 0;  // UINT64_MAX for the file after the last held stream
  };

  // Reads the process's descriptor limit.
  StreamedParts();

  // Holds `source` for the `length` bytes at `offset` of the body; the stream's own bytes
  // start at its beginning. The stream is the body's from now on: nobody else may move it.
  // A held file keeps its descriptor open, so at most a quarter of the process's descriptor
  // limit (16 to 1024) are held: past that, and for a stream held in memory (its bytes are
  // paid for already, and holding it until the body is sent would hold as many as the
  // package's thumbnails), this returns false and the caller copies the stream instead.
  bool Add(com::IStream* source, std::uint64_t offset, std::uint64_t length);

  Span SpanAt(std::uint64_t position) const;

  // Reads `count` bytes at `position` of the body, all of them within one held stream, and
  // returns how many it read: fewer only when the stream failed or ended before its length.
  // The body can no longer be sent whole then, and later reads of held streams give nothing.
  std::size_t Read(std::uint64_t position, void* buffer, std::size_t count);

  bool Failed() const { return failed_; }

 private:
  struct Part {
    com::ComPtr<com::IStream> source;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t at = 0;  // where the stream stands, from its beginning
  };

  // The first part that ends after `position`, or parts_.size().
  std::size_t IndexAt(std::uint64_t position) const;

  const std::size_t most_held_;
  std::vector<Part> parts_;  // in the order of the body
  bool failed_ = false;
};

}  // namespace upload
