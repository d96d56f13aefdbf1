/*
 * Keeps one recorded Exception per thread id in a map that all threads share behind a single
 * mutex. The map exists only while the count from Initialize is above zero. Every recording and
 * lookup checks for the map and does nothing without it, and a Release at zero is ignored.
 */
#include "pixova/ErrorHandling/ExceptionManager.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "pixova/ErrorHandling/ApplicationExceptions.h"

namespace Pixova {
namespace {

struct ManagerState {
  std::mutex mutex;
  int references = 0;
  std::unique_ptr<std::map<ThreadId, Exception>> records;
};

ManagerState& State() {
  static ManagerState state;
  return state;
}

}  // namespace

ThreadId CurrentThreadId() {
  // This is the Linux kernel thread id from gettid, not a std::thread id.
  return static_cast<ThreadId>(::syscall(SYS_gettid));
}

void ExceptionManager::Initialize() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (state.references++ == 0) state.records = std::make_unique<std::map<ThreadId, Exception>>();
}

void ExceptionManager::Release() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (state.references == 0) return;
  if (--state.references == 0) state.records.reset();
}

bool ExceptionManager::IsInitialized() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  return state.records != nullptr;
}

void ExceptionManager::PushException(ThreadId thread, const Exception& exception) {
  // Clearing first, under its own lock, means that a failed copy below leaves the thread with no
  // record rather than an older one.
  ClearException(thread);
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.records) return;
  try {
    // The copy is made as the root Exception, which still carries the original class name and type
    // number.
    state.records->insert_or_assign(thread, Exception(exception));
  } catch (const std::bad_alloc&) {
    // Nothing is recorded when the copy cannot be made; the exception is still thrown.
  }
}

void ExceptionManager::ClearException(ThreadId thread) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (state.records) state.records->erase(thread);
}

void ExceptionManager::PushStdException(ThreadId thread) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // An existing record is kept, because it is the more precise cause.
  if (!state.records || state.records->count(thread)) return;
  try {
    state.records->insert_or_assign(thread, Exception(UnexpectedException()));
  } catch (const std::bad_alloc&) {
  }
}

std::optional<Exception> ExceptionManager::RecordedException(ThreadId thread) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.records) return std::nullopt;
  const auto found = state.records->find(thread);
  if (found == state.records->end()) return std::nullopt;
  return found->second;
}

}  // namespace Pixova
