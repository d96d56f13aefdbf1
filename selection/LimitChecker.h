#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "selection/ImageFacts.h"
#include "selection/SelectionHost.h"

namespace upload {
class ItemHolder;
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
  LimitChecker(SelectionHost& host, IImageFacts& facts) : host_(host), facts_(facts) {}

  // `count` and `total` describe the upload list before the item joins it. A failure shows
  // its message unless `quiet` or SilentMode, and fires Progress "ERROR" with its code;
  // failures for a folder entry or an unreadable size show nothing and fire nothing.
  bool Check(upload::ItemHolder& item, bool quiet, std::int32_t count, std::int64_t total);

  bool IsTooLarge(upload::ItemHolder& item);
  bool IsTooSmall(upload::ItemHolder& item);
  bool DimensionsTooLarge(upload::ItemHolder& item);
  bool DimensionsTooSmall(upload::ItemHolder& item);
  bool IsIncorrect(upload::ItemHolder& item);

  // The item's size in bytes; empty while it cannot be read.
  static std::optional<std::int64_t> KnownSize(upload::ItemHolder& item);

 private:
  struct Limits;
  Limits ReadLimits();
  std::u16string Compose(std::u16string_view textProperty, upload::ItemHolder& item,
                         std::optional<std::int64_t> limitBytes, std::int32_t limitCount,
                         const ImageSize* size, const Limits* limits);
  bool Fail(upload::ItemHolder& item, bool quiet, const std::u16string& message, LimitCode code,
            std::int64_t value, std::int64_t maximum);

  SelectionHost& host_;
  IImageFacts& facts_;
};

}  // namespace selection
