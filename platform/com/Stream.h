#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/Unknown.h"

namespace com {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

enum StatFlags : std::uint32_t { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };

struct StreamStat {
  std::u16string name;  // empty when the stream has none or STATFLAG_NONAME was given
  std::uint64_t size = 0;
};

// A seekable byte stream. Every operation reports failure through its result; `done`
// receives the count actually transferred and may be null.
class IStream : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT Read(void* buffer, std::size_t count, std::size_t* done) = 0;
  virtual HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) = 0;
  virtual HRESULT Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* position) = 0;
  virtual HRESULT SetSize(std::uint64_t size) = 0;
  virtual HRESULT Stat(StreamStat* stat, std::uint32_t flags) = 0;

 protected:
  ~IStream() = default;
};

}  // namespace com
