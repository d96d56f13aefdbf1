#pragma once

#include <exception>

#include "pixova/ErrorHandling/ExceptionManager.h"

namespace Pixova {

// Raises in the calling thread what a worker thread failed with, recorded for the calling
// thread as Raise records it.
[[noreturn]] inline void RaiseWorkerFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& exception) {
    ExceptionManager::PushException(CurrentThreadId(), exception);
    throw;
  }
}

}  // namespace Pixova
