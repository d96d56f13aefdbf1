#pragma once

#include <atomic>
#include <cstdint>

namespace Sendora {

// Counts the module's live objects and server locks, for DllCanUnloadNow. A class holds one
// as a member; LockServer holds the count up directly.
class ModuleReference final {
 public:
  ModuleReference() { ++Count(); }
  ~ModuleReference() { --Count(); }
  ModuleReference(const ModuleReference&) : ModuleReference() {}
  ModuleReference& operator=(const ModuleReference&) = default;

  static std::atomic<std::int32_t>& Count() {
    static std::atomic<std::int32_t> count{0};
    return count;
  }
};

}  // namespace Sendora
