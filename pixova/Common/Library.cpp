#include "pixova/Common/Library.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "pixova/Common/ColorProfile.h"
#include "pixova/Common/Thread.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/colorconversion/ColorLinkRegistry.h"

namespace Pixova {
namespace {

std::mutex library_mutex;
int library_users = 0;
std::atomic<bool> lzw_enabled{false};
std::atomic<unsigned long long> max_frame_pixels{kDefaultMaxFramePixels};

// How long the last stop waits for workers left to finish on their own. They were asked to
// abort; one that is still busy after this is left to the process's end.
constexpr std::chrono::seconds kDetachedWorkerGrace{5};

}  // namespace

void InitializeLibrary() {
  std::lock_guard lock(library_mutex);
  if (library_users++ > 0) return;
  ExceptionManager::Initialize();
  ColorLinkRegistry::Build();
  lzw_enabled = true;
}

void UninitializeLibrary() {
  std::lock_guard lock(library_mutex);
  if (library_users == 0 || --library_users > 0) return;
  // A detached worker still records its failures with the exception manager.
  Thread::WaitForDetachedWorkers(kDetachedWorkerGrace);
  RemoveTemporaryProfiles();
  ColorLinkRegistry::Release();
  ExceptionManager::Release();
}

void SetLzwEnabled(bool enabled) {
  lzw_enabled = enabled;
}

bool IsLzwEnabled() {
  return lzw_enabled;
}

void SetMaxFramePixels(unsigned long long pixels) {
  max_frame_pixels = pixels;
}

unsigned long long GetMaxFramePixels() {
  return max_frame_pixels;
}

}  // namespace Pixova
