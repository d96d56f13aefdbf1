#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "selection/ImageFacts.h"
#include "selection/SelectionHost.h"

namespace upload {
class FileRecord;
}

namespace selection {

// Progress "ERROR" codes of the limit checks.
enum class LimitCode : std::int32_t {
  MaxFileSize = 6,
  MaxFileCount = 7,
  MaxTotalFileSize = 8,
  DimensionsTooLarge = 9,
  DimensionsTooSmall = 10,
  MinFileSize = 13,
};

// The checks a file passes before it joins the upload list, and the silent tests that mark
// an incorrect file. Sizes are compared on all 64 bits: a file of 4 GiB is larger than any
// limit, not the few bytes its low 32 bits would say.
class LimitChecker final {
 public:
  // The limit properties as they stand, for many tests in a row (a view drawing its items).
  struct Limits {
    std::int32_t maxFileCount = 0;
    std::int32_t minFileSize = 0;
    std::int32_t maxFileSize = 0;
    std::int32_t maxTotalFileSize = 0;
    std::int32_t maxImageWidth = 0;
    std::int32_t maxImageHeight = 0;
    std::int32_t minImageWidth = 0;
    std::int32_t minImageHeight = 0;

    bool AnyDimension() const {
      return maxImageWidth > 0 || maxImageHeight > 0 || minImageWidth > 0 || minImageHeight > 0;
    }
    bool TooLarge(const ImageSize& size) const {
      return (maxImageWidth > 0 && size.width > maxImageWidth) ||
             (maxImageHeight > 0 && size.height > maxImageHeight);
    }
    bool TooSmall(const ImageSize& size) const {
      return (minImageWidth > 0 && size.width < minImageWidth) ||
             (minImageHeight > 0 && size.height < minImageHeight);
    }
  };

  LimitChecker(SelectionHost& host, IImageFacts& facts) : host_(host), facts_(facts) {}

  // While one exists, the messages of failed checks go into `messages` instead of a box
  // each, for a command that checks many files and shows one box naming every refusal. The
  // events are fired as always.
  class Gathering final {
   public:
    Gathering(LimitChecker& checker, std::vector<std::u16string>& messages)
        : checker_(checker), outer_(checker.gathered_) {
      checker_.gathered_ = &messages;
    }
    ~Gathering() { checker_.gathered_ = outer_; }
    Gathering(const Gathering&) = delete;
    Gathering& operator=(const Gathering&) = delete;

   private:
    LimitChecker& checker_;
    std::vector<std::u16string>* outer_;
  };

  Limits ReadLimits();

  // `count` and `total` describe the upload list before the file joins it. A failure shows
  // its message unless `quiet` or SilentMode, and fires Progress "ERROR" with its code;
  // failures for a folder entry or an unreadable size show nothing and fire nothing.
  bool Check(upload::FileRecord& file, bool quiet, std::int32_t count, std::int64_t total) {
    return Check(file, quiet, ReadLimits(), count, total);
  }
  // With limits read before; `count` and `total` are only looked at when MaxFileCount or
  // MaxTotalFileSize is set.
  bool Check(upload::FileRecord& file, bool quiet, const Limits& limits, std::int32_t count,
             std::int64_t total);

  // The silent tests, with the limits read now or with limits read before.
  bool IsTooLarge(upload::FileRecord& file) { return IsTooLarge(file, ReadLimits()); }
  bool IsTooSmall(upload::FileRecord& file) { return IsTooSmall(file, ReadLimits()); }
  bool DimensionsTooLarge(upload::FileRecord& file) {
    return DimensionsTooLarge(file, ReadLimits());
  }
  bool DimensionsTooSmall(upload::FileRecord& file) {
    return DimensionsTooSmall(file, ReadLimits());
  }
  bool IsIncorrect(upload::FileRecord& file) { return IsIncorrect(file, ReadLimits()); }
  bool IsIncorrect(upload::FileRecord& file, const Limits& limits);
  static bool IsTooLarge(upload::FileRecord& file, const Limits& limits);
  static bool IsTooSmall(upload::FileRecord& file, const Limits& limits);
  bool DimensionsTooLarge(upload::FileRecord& file, const Limits& limits);
  bool DimensionsTooSmall(upload::FileRecord& file, const Limits& limits);

  // The file's size in bytes; empty while it cannot be read.
  static std::optional<std::int64_t> KnownSize(upload::FileRecord& file);

 private:
  std::u16string Compose(std::u16string_view textProperty, upload::FileRecord& file,
                         std::optional<std::int64_t> limitBytes, std::int32_t limitCount,
                         const ImageSize* size, const Limits* limits);
  bool Fail(upload::FileRecord& file, bool quiet, const std::u16string& message, LimitCode code,
            std::int64_t value, std::int64_t maximum);

  SelectionHost& host_;
  IImageFacts& facts_;
  std::vector<std::u16string>* gathered_ = nullptr;
};

}  // namespace selection
