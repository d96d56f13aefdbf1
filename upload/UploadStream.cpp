/*
 * Creates the temporary-file body stream, turns numbers into text parts, and measures a stream's
 * size from its status or by reading it through.
 */
#include "upload/UploadStream.h"

#include <algorithm>
#include <array>
#include <new>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/Unicode.h"
#include "upload/TempFileStream.h"

namespace upload {

com::ComPtr<UploadStream> UploadStream::CreateUploadStream(Type type) {
  // Only TempFile has an implementation; any other type gives a null pointer without raising.
  if (type != Type::TempFile) return {};
  try {
    return com::MakeObject<TempFileStream>();
  } catch (const std::bad_alloc&) {
    Pixova::Raise(Pixova::MemoryException());
  }
}

void UploadStream::AddRealValue(std::u16string_view name, double value, std::int32_t digits,
                                ItemHolder* item) {
  // A negative digit count becomes 0 and one above 100 becomes 100 before formatting.
  AddStringValue(name, com::Utf8ToUtf16(FormatReal(value, std::clamp(digits, 0, 100))), item);
}

void UploadStream::AddIntegerValue(std::u16string_view name, std::int64_t value, ItemHolder* item) {
  AddStringValue(name, com::Utf8ToUtf16(std::to_string(value)), item);
}

std::uint64_t GetStreamSize(com::IStream* stream) {
  if (!stream) return 0;
  com::StreamStat stat;
  if (com::Failed(stream->Stat(&stat, com::STATFLAG_NONAME))) return 0;
  // A nonzero status size is trusted. Otherwise the stream is read from the start in 4096-byte
  // chunks until a short read: 10000 bytes are read as 4096, 4096 and 1808.
  if (stat.size != 0) return stat.size;
  if (com::Failed(stream->Seek(0, com::SeekOrigin::Begin, nullptr))) return 0;
  std::array<char, 4096> chunk;
  std::uint64_t total = 0;
  for (;;) {
    std::size_t done = 0;
    if (com::Failed(stream->Read(chunk.data(), chunk.size(), &done))) return 0;
    total += done;
    if (done < chunk.size()) return total;
  }
}

}  // namespace upload
