#pragma once

#include <cstdint>

namespace selection {

// The upload list as the read-only properties UploadFileCount and TotalFileSize see it.
class IUploadListSummary {
 public:
  virtual std::int32_t UploadFileCount() const = 0;
  virtual std::int32_t TotalFileSize() const = 0;

 protected:
  ~IUploadListSummary() = default;
};

}  // namespace selection
