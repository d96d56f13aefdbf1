#include "pixova/Common/Library.h"

#include <atomic>
#include <mutex>

#include "pixova/Common/ColorProfile.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/colorconversion/ColorLinkRegistry.h"

namespace Pixova {
namespace {

std::mutex library_mutex;
int library_users = 0;
std::atomic<bool> lzw_enabled{false};
std::atomic<unsigned long long> max_frame_pixels{kDefaultMaxFramePixels};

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
