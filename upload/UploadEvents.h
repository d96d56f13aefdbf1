#pragma once

#include <cstdint>
#include <string_view>

namespace upload {

// The control's two upload events as the upload engine raises them, on the window thread.
// During an upload `valueMax` carries the current count and `value` the total (bytes can
// exceed 32 bits, so both are 64-bit here).
class UploadEvents {
 public:
  virtual void FireProgress(std::u16string_view status, std::int32_t progressValue,
                            std::int64_t valueMax, std::int64_t value,
                            std::u16string_view statusText) = 0;
  // -1 (go on) unless a handler answered 0 (cancel) or another value.
  virtual std::int32_t FireBeforeUpload() = 0;

 protected:
  ~UploadEvents() = default;
};

}  // namespace upload
