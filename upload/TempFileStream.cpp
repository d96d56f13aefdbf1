/*
 * Builds a multipart request body in a temporary file and serves it back as a read-only IStream.
 * Each Add method appends under mutex_. Small writes gather in pending_ up to 256 KiB before a
 * pwrite at flushed_, so size_ equals flushed_ plus pending_'s length. A held large stream leaves
 * a gap in the file, and Read fills that gap from StreamedParts. Finish appends the closing line,
 * flushes and rewinds, and Read uses each part's end mark to name the part in its progress notice.
 */
#include "upload/TempFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <source_location>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/ErrorHandling/Win32Error.h"
#include "platform/com/Unicode.h"
#include "upload/UploadCallback.h"
#include "upload/UploadTempFolder.h"

namespace upload {

namespace {

// Files and streams are copied through a buffer of this size, whatever their length.
constexpr std::size_t kCopyChunk = 1 << 20;
// Small parts are gathered up to this size before they go to the file.
constexpr std::size_t kWriteBuffer = 256 * 1024;

// Runs a writer operation: library exceptions pass unchanged, anything else becomes an
// UnexpectedException located at the operation. The location is only built on failure.
template <class Body>
void Guarded(Body&& body, std::source_location where = std::source_location::current()) {
  try {
    body();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    Pixova::PassLibraryExceptions([&] { std::rethrow_exception(failure); },
                                  Pixova::Location(where));
  }
}

}  // namespace

TempFileStream::TempFileStream() {
  // mkostemps replaces the six X's in place and keeps the 4-character .tmp suffix. path_ is set
  // only once the file exists, and the destructor unlinks it.
  std::string pattern = (GetUploadTempFolder() / "SN3XXXXXX.tmp").string();
  fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
  if (fd_ < 0) {
    Pixova::Raise(Pixova::FileSystemException(com::E_FAIL, u"Unable to create temporary file."));
  }
  path_ = pattern;
}

TempFileStream::~TempFileStream() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
}

std::uint64_t TempFileStream::Size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void TempFileStream::WriteAll(const void* data, std::size_t length) {
  // Callers hold mutex_. With 200 KiB gathered, a 100 KiB write first flushes the 200 KiB and is
  // then gathered itself. A write of 256 KiB or more goes straight to the file after that flush,
  // so the byte order is kept.
  if (pending_.size() + length > kWriteBuffer) Flush();
  if (length < kWriteBuffer) {
    if (pending_.capacity() < kWriteBuffer) pending_.reserve(kWriteBuffer);
    pending_.append(static_cast<const char*>(data), length);
  } else {
    WriteToFile(data, length);
  }
  size_ += length;
}

void TempFileStream::Flush() {
  if (pending_.empty()) return;
  WriteToFile(pending_.data(), pending_.size());
  pending_.clear();
}

void TempFileStream::WriteToFile(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    // Each write lands at flushed_, the end of the file's share of the body, so a gap left for a
    // held stream stays unwritten. A write of 0 bytes counts as a failure, so the loop cannot
    // spin.
    const ssize_t written = ::pwrite(fd_, bytes, length, static_cast<off_t>(flushed_));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      Pixova::Raise(Pixova::FileWriteException(com::Utf8ToUtf16(path_.string())));
    }
    flushed_ += static_cast<std::uint64_t>(written);
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void TempFileStream::AddDataFromBuffer(const void* data, std::size_t length,
                                       std::u16string_view markName, bool makeMark,
                                       ItemHolder* item) {
  Guarded([&] {
    if (!data && length > 0) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pv"));
    if (length == 0) return;
    std::lock_guard lock(mutex_);
    WriteAll(data, length);
    // The mark's end offset is the body length after this write, gathered bytes included. An empty
    // write adds no mark.
    if (makeMark) marks_.push_back({std::u16string(markName), size_, item});
  });
}

void TempFileStream::AddStringValue(std::u16string_view name, std::u16string_view value,
                                    ItemHolder* item) {
  Guarded([&] {
    // Size() is read before AddDataFromBuffer takes mutex_, which is not recursive. A zero size
    // tells the encoder that this part opens the body.
    const std::string part = Encoder().TextPart(name, value, Size() == 0);
    AddDataFromBuffer(part.data(), part.size(), name, true, item);
  });
}

void TempFileStream::AddFileHeader(std::u16string_view fieldName, std::u16string_view fileName,
                                   std::u16string_view contentType) {
  const std::string header =
      Encoder().FilePartHeader(fieldName, fileName, contentType, Size() == 0);
  AddDataFromBuffer(header.data(), header.size(), {}, false, nullptr);
}

void TempFileStream::AddFile(std::u16string_view fieldName, std::u16string_view path,
                             std::u16string_view contentType) {
  Guarded([&] {
    const std::string localPath = com::Utf16ToUtf8(path);
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Pixova::ThrowErrnoException(errno, path);
    // Closes the descriptor on every way out, including a raise.
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      Pixova::Raise(Pixova::FileSystemException(com::E_FAIL, path));
    }
    // The header is added before the lock is taken, because AddDataFromBuffer takes mutex_ itself.
    AddFileHeader(fieldName, path, contentType);
    std::vector<char> chunk(kCopyChunk);
    std::lock_guard lock(mutex_);
    for (;;) {
      const ssize_t got = ::read(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Pixova::Raise(Pixova::FileSystemException(com::E_FAIL, path));
      if (got == 0) break;
      WriteAll(chunk.data(), static_cast<std::size_t>(got));
    }
    marks_.push_back({std::u16string(fieldName), size_, nullptr});
  });
}

void TempFileStream::AddStream(std::u16string_view fieldName, std::u16string_view fileName,
                               std::u16string_view contentType, com::IStream* stream,
                               ItemHolder* item) {
  Guarded([&] {
    if (!stream) Pixova::Raise(Pixova::ArgumentNullPointerException(u"piStream"));
    const std::uint64_t total = GetStreamSize(stream);
    // The seek to the beginning is what StreamedParts assumes for a held stream, and the copy
    // below needs it to read the stream whole.
    if (com::Failed(stream->Seek(0, com::SeekOrigin::Begin, nullptr)))
      Pixova::Raise(Pixova::NotInitializedException(u"piStream"));
    AddFileHeader(fieldName, fileName, contentType);
    std::lock_guard lock(mutex_);
    // The gathered bytes are flushed first so they land before the gap. For example, with a header
    // ending at 5000 and a 3 MiB stream, the part holds [5000, 5000 + 3 MiB).
    if (streamed_.Add(stream, size_, total)) {
      // Its place in the file stays empty; reads take its bytes from the stream.
      Flush();
      // flushed_ moves past the gap without writing it, so the next part's pwrite lands after it.
      flushed_ += total;
      size_ += total;
      marks_.push_back({std::u16string(fieldName), size_, item});
      return;
    }
    // The buffer is at most 1 MiB, and empty for an empty stream, in which case the loop does not
    // run. A read error, a read of nothing before total bytes, or a count above what was asked
    // raises.
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(total, kCopyChunk)));
    for (std::uint64_t left = total; left > 0;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyChunk));
      std::size_t got = 0;
      if (com::Failed(stream->Read(chunk.data(), want, &got)) || got == 0 || got > want)
        Pixova::Raise(Pixova::NotInitializedException(u"piStream"));
      WriteAll(chunk.data(), got);
      left -= got;
    }
    marks_.push_back({std::u16string(fieldName), size_, item});
  });
}

void TempFileStream::Finish() {
  Guarded([&] {
    // The closing line is added only once; a second Finish only flushes and rewinds.
    if (!finished_) {
      const std::string closing = Encoder().ClosingLine(Size() == 0);
      AddDataFromBuffer(closing.data(), closing.size(), {}, false, nullptr);
    }
    finished_ = true;
    std::lock_guard lock(mutex_);
    Flush();
    read_position_ = 0;
    current_mark_ = 0;
  });
}

void TempFileStream::RaiseSourceFailure() const {
  std::lock_guard lock(mutex_);
  // Lets the sender raise for a held stream that failed, since Read itself only answered
  // STG_E_READFAULT.
  if (streamed_.Failed()) Pixova::Raise(Pixova::NotInitializedException(u"piStream"));
}

std::size_t TempFileStream::MarkIndexFor(std::uint64_t position) const {
  // With marks ending at 100, 300 and 900, position 300 gives index 1, the part that ends there,
  // and 301 gives 2. Any position past 900 gives 3, which equals marks_.size().
  std::size_t index = current_mark_;
  // Reads go forward; after a seek back the walk starts again from the first mark.
  if (index > marks_.size() || (index > 0 && marks_[index - 1].endOffset >= position)) index = 0;
  while (index < marks_.size() && marks_[index].endOffset < position) ++index;
  return index;
}

com::HRESULT TempFileStream::Read(void* buffer, std::size_t count, std::size_t* done) {
  if (done) *done = 0;
  if (!buffer) return com::E_POINTER;
  // An empty request answers S_FALSE with nothing read.
  if (count == 0) return com::S_FALSE;
  std::uint64_t position = 0;
  std::uint64_t size = 0;
  std::u16string fieldName;
  ItemHolder* item = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return com::E_FAIL;
    // At the end of the body the answer is S_OK with 0 bytes read, which ends the stream for the
    // reader.
    if (read_position_ >= size_) return com::S_OK;
    // Gathered bytes are written first so the file holds every position it serves. A write failure
    // answers STG_E_WRITEFAULT.
    if (!pending_.empty()) {
      try {
        Flush();
      } catch (const Pixova::Exception&) {
        return com::STG_E_WRITEFAULT;
      }
    }
    const StreamedParts::Span span = streamed_.SpanAt(read_position_);
    // A read stops where its source changes. At position 4000, with a held stream starting at
    // 5000, a 64 KiB request reads 1000 bytes from the file.
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, std::min(span.end, size_) - read_position_));
    std::size_t got = 0;
    if (span.streamed) {
      // What a failing stream gave is sent; the read after it fails.
      got = streamed_.Read(read_position_, buffer, n);
      if (got == 0) return com::STG_E_READFAULT;
    }
    while (!span.streamed && got < n) {
      const ssize_t r = ::pread(fd_, static_cast<char*>(buffer) + got, n - got,
                                static_cast<off_t>(read_position_ + got));
      if (r < 0 && errno == EINTR) continue;
      // A file that ends early (0 bytes read) is a read fault.
      if (r <= 0) return com::STG_E_READFAULT;
      got += static_cast<std::size_t>(r);
    }
    read_position_ += got;
    if (done) *done = got;
    current_mark_ = MarkIndexFor(read_position_);
    // In the closing line the last part is still the one being sent.
    if (!marks_.empty()) {
      const BodyPartMark& mark = marks_[std::min(current_mark_, marks_.size() - 1)];
      fieldName = mark.fieldName;
      item = mark.item;
    }
    // Copies are taken under the lock so the progress notice runs after the lock is released. A
    // callback that calls Size or Read then does not wait on a mutex_ its own thread holds.
    position = read_position_;
    size = size_;
  }
  if (UploadCallback* callback = Callback()) callback->OnProgress(position, size, fieldName, item);
  return com::S_OK;
}

com::HRESULT TempFileStream::Seek(std::int64_t offset, com::SeekOrigin origin,
                                  std::uint64_t* position) {
  std::lock_guard lock(mutex_);
  std::int64_t target = 0;
  switch (origin) {
    case com::SeekOrigin::Begin:
      target = offset;
      break;
    case com::SeekOrigin::Current:
      target = static_cast<std::int64_t>(read_position_) + offset;
      break;
    case com::SeekOrigin::End:
      target = static_cast<std::int64_t>(size_) + offset;
      break;
    default:
      return com::STG_E_INVALIDFUNCTION;
  }
  // A negative target moves nothing. A target past the end moves to the end and still answers
  // STG_E_INVALIDFUNCTION.
  if (target < 0) return com::STG_E_INVALIDFUNCTION;
  com::HRESULT result = com::S_OK;
  if (static_cast<std::uint64_t>(target) > size_) {
    target = static_cast<std::int64_t>(size_);
    result = com::STG_E_INVALIDFUNCTION;
  }
  read_position_ = static_cast<std::uint64_t>(target);
  // Only a return to 0 resets the mark walk; MarkIndexFor handles other seeks back.
  if (read_position_ == 0) current_mark_ = 0;
  if (position) *position = read_position_;
  return result;
}

com::HRESULT TempFileStream::Stat(com::StreamStat* stat, std::uint32_t flags) {
  if (!stat) return com::STG_E_INVALIDPOINTER;
  if (flags != com::STATFLAG_DEFAULT && flags != com::STATFLAG_NONAME)
    return com::STG_E_INVALIDFLAG;
  stat->name = flags == com::STATFLAG_DEFAULT ? u"TempFileStream" : u"";
  stat->size = Size();
  return com::S_OK;
}

// The body is built only through the Add methods, so writes through IStream are refused.
com::HRESULT TempFileStream::Write(const void*, std::size_t, std::size_t* done) {
  if (done) *done = 0;
  return com::E_NOTIMPL;
}

com::HRESULT TempFileStream::SetSize(std::uint64_t) {
  return com::E_NOTIMPL;
}

}  // namespace upload
