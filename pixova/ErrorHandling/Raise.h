#pragma once

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/Unicode.h"

namespace Pixova {

// Records `exception` for the calling thread, then throws it:
//   Raise(ArgumentNullPointerException(u"pItem"));
template <class E>
[[noreturn]] void Raise(const E& exception) {
  static_assert(std::is_base_of_v<Exception, E>);
  ExceptionManager::PushException(CurrentThreadId(), exception);
  throw exception;
}

// Records `exception` for the calling thread as Raise does, but hands it back instead of
// throwing, for code that must carry it across C frames (libpng's callbacks) first. Keeps
// the exception's own type: a pointer made from a base reference would slice it.
template <class E>
std::exception_ptr Recorded(const E& exception) {
  static_assert(std::is_base_of_v<Exception, E>);
  ExceptionManager::PushException(CurrentThreadId(), exception);
  return std::make_exception_ptr(exception);
}

// Runs `body` and lets library exceptions pass unchanged, keeping them as the thread's
// record even when clean-up on the way out recorded something else. A failed allocation
// becomes a MemoryException, anything else foreign an UnexpectedException, raised at `where`.
template <class Body>
decltype(auto) PassLibraryExceptions(Body&& body, Location where = {}) {
  try {
    return std::forward<Body>(body)();
  } catch (const Exception& failure) {
    const Exception copy = failure;
    ExceptionManager::ClearException(CurrentThreadId());
    ExceptionManager::PushException(CurrentThreadId(), copy);
    throw;
  } catch (const std::bad_alloc&) {
    ExceptionManager::PushStdException(CurrentThreadId());
    Raise(MemoryException(where));
  } catch (const std::exception& failure) {
    ExceptionManager::PushStdException(CurrentThreadId());
    Raise(UnexpectedException(com::Utf8ToUtf16(failure.what()), where));
  } catch (...) {
    ExceptionManager::PushStdException(CurrentThreadId());
    Raise(UnexpectedException({}, where));
  }
}

// For entry points that must not let anything out (script methods, message handlers,
// thread functions): runs `body`, and on any failure records it for the thread and
// returns false.
template <class Body>
bool CatchAll(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    ExceptionManager::PushStdException(CurrentThreadId());
    return false;
  }
}

}  // namespace Pixova
