/*
 * Allocates with malloc, asking for one byte when zero are requested, and raises MemoryException
 * on failure.
 */
#include "pixova/MemoryManagement/Memory.h"

namespace Pixova {

void* AllocMemory(std::size_t bytes) {
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (!memory) Raise(MemoryException());
  return memory;
}

void FreeMemory(void* memory) noexcept {
  std::free(memory);
}

}  // namespace Pixova
