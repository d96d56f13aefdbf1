#pragma once

#include <cstdint>
#include <optional>

#include "pixova/ErrorHandling/Exception.h"

namespace Pixova {

using ThreadId = std::uint32_t;

// The operating system's id of the calling thread.
ThreadId CurrentThreadId();

// Keeps the last failure of every thread, so that a failure swallowed higher up can still
// be looked up. Exists between the first Initialize and the last Release; while it does
// not, recording does nothing.
class ExceptionManager final {
 public:
  static void Initialize();
  static void Release();
  static bool IsInitialized();

  // Replaces the thread's record by a copy of `exception` (made as the root class).
  static void PushException(ThreadId thread, const Exception& exception);
  static void ClearException(ThreadId thread);
  // Records an UnexpectedException unless the thread already has a record, which is
  // the more precise cause.
  static void PushStdException(ThreadId thread);
  // A copy of the thread's record, if any.
  static std::optional<Exception> RecordedException(ThreadId thread);
};

}  // namespace Pixova
