/*
 * Tests a file against the limit properties read from the host, in the order count, minimum size,
 * maximum size, image dimensions, total size, and stops at the first failure. A failure composes
 * its message from a text property with the placeholders filled in. Fail then shows the message,
 * gathers it or drops it, and fires the limit event. The silent tests reuse the same comparisons
 * but treat an unknown size or dimension as correct, where Check refuses a file whose size a set
 * size limit needs.
 */
#include "selection/LimitChecker.h"

#include <algorithm>
#include <limits>

#include "platform/com/Unicode.h"
#include "upload/FileRecord.h"

namespace selection {
namespace {

std::u16string Decimal(std::int64_t value) {
  return com::Utf8ToUtf16(std::to_string(value));
}

// The search resumes after the inserted value, so a file name that itself contains the placeholder
// is not replaced again.
void ReplaceAll(std::u16string& text, std::u16string_view placeholder, std::u16string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::u16string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// Kilobytes of 1024 bytes, at least 1.
std::int64_t KilobytesAtLeastOne(std::int64_t bytes) {
  // For example, 3072 bytes give 3, 1500 give 1, and 500 give 1 rather than 0.
  return std::max<std::int64_t>(1, bytes / 1024);
}

std::int32_t ClampToInt32(std::int64_t value) {
  // Event arguments are 32-bit: a sum of 5 GiB is reported as the largest int32.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

LimitChecker::Limits LimitChecker::ReadLimits() {
  Limits limits;
  limits.maxFileCount = host_.GetIntegerProperty(u"MaxFileCount");
  limits.minFileSize = host_.GetIntegerProperty(u"MinFileSize");
  limits.maxFileSize = host_.GetIntegerProperty(u"MaxFileSize");
  limits.maxTotalFileSize = host_.GetIntegerProperty(u"MaxTotalFileSize");
  limits.maxImageWidth = host_.GetIntegerProperty(u"MaxImageWidth");
  limits.maxImageHeight = host_.GetIntegerProperty(u"MaxImageHeight");
  limits.minImageWidth = host_.GetIntegerProperty(u"MinImageWidth");
  limits.minImageHeight = host_.GetIntegerProperty(u"MinImageHeight");
  return limits;
}

std::optional<std::int64_t> LimitChecker::KnownSize(upload::FileRecord& file) {
  if (!file.HasFileFacts()) return std::nullopt;
  const std::uint64_t size = file.GetFileSize();
  // Capped so that a huge unsigned size cannot turn negative.
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max()));
}

bool LimitChecker::Check(upload::FileRecord& file, bool quiet, const Limits& limits,
                         std::int32_t count, std::int64_t total) {
  // A folder entry is refused with no message and no event.
  if (file.IsFolder()) return false;

  // Widened before adding one. With MaxFileCount 10, a list of 9 passes and a list of 10 fails
  // with value 11.
  if (limits.maxFileCount > 0 && static_cast<std::int64_t>(count) + 1 > limits.maxFileCount) {
    return Fail(file, quiet,
                Compose(u"MessageMaxFileCountExceededText", file, std::nullopt, limits.maxFileCount,
                        nullptr, nullptr),
                LimitCode::MaxFileCount, static_cast<std::int64_t>(count) + 1, limits.maxFileCount);
  }

  const std::optional<std::int64_t> size = KnownSize(file);
  if (limits.minFileSize > 0) {
    // While the size is unread, any set size limit refuses the file silently.
    if (!size) return false;
    if (*size < limits.minFileSize) {
      return Fail(
          file, quiet,
          Compose(u"MessageMinFileSizeExceededText", file, limits.minFileSize, 0, nullptr, nullptr),
          LimitCode::MinFileSize, *size, limits.minFileSize);
    }
  }
  if (limits.maxFileSize > 0) {
    if (!size) return false;
    if (*size > limits.maxFileSize) {
      return Fail(
          file, quiet,
          Compose(u"MessageMaxFileSizeExceededText", file, limits.maxFileSize, 0, nullptr, nullptr),
          LimitCode::MaxFileSize, *size, limits.maxFileSize);
    }
  }

  if (limits.AnyDimension()) {
    ImageSize image = facts_.GetOriginalImageSize(file);
    // A width below 1 also zeroes the height, so the pair reads as unknown.
    if (image.width < 1) image.height = 0;
    // Not an image, or its size is unknown: the dimension limits do not apply, the total does.
    if (image.width >= 1 && image.height >= 1) {
      // Too large is tested first; the event carries width and height in place of value and
      // maximum.
      if (limits.TooLarge(image)) {
        return Fail(
            file, quiet,
            Compose(u"MessageDimensionsAreTooLargeText", file, std::nullopt, 0, &image, &limits),
            LimitCode::DimensionsTooLarge, image.width, image.height);
      }
      if (limits.TooSmall(image)) {
        return Fail(
            file, quiet,
            Compose(u"MessageDimensionsAreTooSmallText", file, std::nullopt, 0, &image, &limits),
            LimitCode::DimensionsTooSmall, image.width, image.height);
      }
    }
  }

  if (limits.maxTotalFileSize > 0) {
    if (!size) return false;
    // For example, with total 900, size 200 and MaxTotalFileSize 1000, the sum of 1100 fails and
    // the event reports 1100.
    const std::int64_t sum = total + *size;
    if (sum > limits.maxTotalFileSize) {
      return Fail(file, quiet,
                  Compose(u"MessageMaxTotalFileSizeExceededText", file, limits.maxTotalFileSize, 0,
                          nullptr, nullptr),
                  LimitCode::MaxTotalFileSize, sum, limits.maxTotalFileSize);
    }
  }
  return true;
}

std::u16string LimitChecker::Compose(std::u16string_view textProperty, upload::FileRecord& file,
                                     std::optional<std::int64_t> limitBytes,
                                     std::int32_t limitCount, const ImageSize* size,
                                     const Limits* limits) {
  std::u16string text = host_.GetTextProperty(textProperty);
  ReplaceAll(text, u"[Name]", file.GetFileName());
  // Dimension messages get the six image placeholders. Every other message gets [Limit], in
  // kilobytes for byte limits (MaxFileSize 2048 shows 2) and as the plain number for the file
  // count.
  if (size && limits) {
    ReplaceAll(text, u"[OriginalImageWidth]", Decimal(size->width));
    ReplaceAll(text, u"[OriginalImageHeight]", Decimal(size->height));
    ReplaceAll(text, u"[MaxImageWidth]", Decimal(limits->maxImageWidth));
    ReplaceAll(text, u"[MaxImageHeight]", Decimal(limits->maxImageHeight));
    ReplaceAll(text, u"[MinImageWidth]", Decimal(limits->minImageWidth));
    ReplaceAll(text, u"[MinImageHeight]", Decimal(limits->minImageHeight));
  } else {
    ReplaceAll(text, u"[Limit]",
               Decimal(limitBytes ? KilobytesAtLeastOne(*limitBytes) : limitCount));
  }
  return text;
}

bool LimitChecker::Fail(upload::FileRecord& file, bool quiet, const std::u16string& message,
                        LimitCode code, std::int64_t value, std::int64_t maximum) {
  // The message is held back by quiet or SilentMode, but the event below fires either way.
  if (!quiet && host_.GetIntegerProperty(u"SilentMode") == 0) {
    // Inside a Gathering the message joins its list instead of opening a box.
    if (gathered_) {
      gathered_->push_back(message);
    } else {
      host_.ShowMessageBox(message);
    }
  }
  host_.FireLimitProgress(ClampToInt32(value), ClampToInt32(maximum),
                          static_cast<std::int32_t>(code), file.GetFileName());
  // Always false, so a check can return the call directly.
  return false;
}

bool LimitChecker::IsTooLarge(upload::FileRecord& file, const Limits& limits) {
  // An unknown size does not count as incorrect here.
  if (file.IsFolder() || limits.maxFileSize <= 0) return false;
  const std::optional<std::int64_t> size = KnownSize(file);
  return size && *size > limits.maxFileSize;
}

bool LimitChecker::IsTooSmall(upload::FileRecord& file, const Limits& limits) {
  if (file.IsFolder() || limits.minFileSize <= 0) return false;
  const std::optional<std::int64_t> size = KnownSize(file);
  return size && *size < limits.minFileSize;
}

bool LimitChecker::DimensionsTooLarge(upload::FileRecord& file, const Limits& limits) {
  if (file.IsFolder()) return false;
  if (limits.maxImageWidth <= 0 && limits.maxImageHeight <= 0) return false;
  const ImageSize image = facts_.GetOriginalImageSize(file);
  // Unknown or missing dimensions count as within the limits.
  return image.width >= 1 && image.height >= 1 && limits.TooLarge(image);
}

bool LimitChecker::DimensionsTooSmall(upload::FileRecord& file, const Limits& limits) {
  if (file.IsFolder()) return false;
  if (limits.minImageWidth <= 0 && limits.minImageHeight <= 0) return false;
  const ImageSize image = facts_.GetOriginalImageSize(file);
  return image.width >= 1 && image.height >= 1 && limits.TooSmall(image);
}

bool LimitChecker::IsIncorrect(upload::FileRecord& file, const Limits& limits) {
  // Stops at the first test that finds the file incorrect.
  return IsTooLarge(file, limits) || IsTooSmall(file, limits) || DimensionsTooLarge(file, limits) ||
         DimensionsTooSmall(file, limits);
}

}  // namespace selection
