#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {

// The library allocator: pixels, palettes and library texts come from here. A failure
// raises MemoryException.
void* AllocMemory(std::size_t bytes);
void FreeMemory(void* memory) noexcept;

struct MemoryDeleter {
  void operator()(void* memory) const noexcept { FreeMemory(memory); }
};

// An owning buffer of `T` from the library allocator.
template <class T>
class MemPtr {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MemPtr() = default;
  explicit MemPtr(std::size_t count) { AllocateCount(count); }

  // Frees the current buffer and allocates `count` zero-filled elements.
  void AllocateCount(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) Raise(MemoryException());
    AllocateSize(count * sizeof(T));
  }
  void AllocateSize(std::size_t bytes) {
    data_.reset();
    size_ = 0;
    if (bytes == 0) return;
    data_.reset(static_cast<T*>(AllocMemory(bytes)));
    std::memset(data_.get(), 0, bytes);
    size_ = bytes;
  }
  void Free() {
    data_.reset();
    size_ = 0;
  }

  T* Get() const { return data_.get(); }
  T& operator[](std::size_t index) const { return data_.get()[index]; }
  std::size_t SizeInBytes() const { return size_; }
  std::size_t Count() const { return size_ / sizeof(T); }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::unique_ptr<T, MemoryDeleter> data_;
  std::size_t size_ = 0;
};

}  // namespace Pixova
