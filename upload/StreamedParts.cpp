/*
 * Keeps a request body's large streams in body order, with the range each fills, and serves reads
 * of those ranges by seeking and reading the streams themselves. TempFileStream asks SpanAt where
 * a position's bytes come from and calls Read for a held stream's bytes. Once any stream fails,
 * every later Read returns nothing.
 */
#include "upload/StreamedParts.h"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

#include "platform/com/MemoryStream.h"

namespace upload {

namespace {

constexpr std::size_t kFewestHeld = 16;
constexpr std::size_t kMostHeld = 1024;

// A quarter of the soft descriptor limit, kept within 16 to 1024. A limit of 1024 gives 256, and
// one of 40 gives 10, raised to 16. A limit that cannot be read, or is unlimited, gives 1024.
std::size_t HeldLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMostHeld;
  }
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), kFewestHeld,
                                 kMostHeld);
}

}  // namespace

StreamedParts::StreamedParts() : most_held_(HeldLimit()) {}

bool StreamedParts::Add(com::IStream* source, std::uint64_t offset, std::uint64_t length) {
  if (!source || length < kSmallest || parts_.size() >= most_held_ ||
      dynamic_cast<com::MemoryStream*>(source) != nullptr) {
    return false;
  }
  // The part starts with at 0, so the caller must have sought the stream to its beginning. Parts
  // must arrive in body order, because IndexAt's binary search needs them sorted.
  parts_.push_back({com::ComPtr<com::IStream>(source), offset, length, 0});
  return true;
}

std::size_t StreamedParts::IndexAt(std::uint64_t position) const {
  // With parts [100, 200) and [500, 600), position 200 finds the second part, because the first
  // ends at 200. Position 300 finds the second part as well, and SpanAt then reports file bytes up
  // to 500.
  const auto found = std::upper_bound(
      parts_.begin(), parts_.end(), position,
      [](std::uint64_t at, const Part& part) { return at < part.offset + part.length; });
  return static_cast<std::size_t>(found - parts_.begin());
}

StreamedParts::Span StreamedParts::SpanAt(std::uint64_t position) const {
  const std::size_t index = IndexAt(position);
  if (index == parts_.size()) return {false, std::numeric_limits<std::uint64_t>::max()};
  const Part& part = parts_[index];
  if (part.offset > position) return {false, part.offset};
  return {true, part.offset + part.length};
}

std::size_t StreamedParts::Read(std::uint64_t position, void* buffer, std::size_t count) {
  const std::size_t index = IndexAt(position);
  if (failed_ || index == parts_.size()) return 0;
  Part* part = &parts_[index];
  // A read that starts before its part, or runs past the part's end, returns 0 without touching
  // the stream.
  if (part->offset > position || position + count > part->offset + part->length) return 0;
  const std::uint64_t from = position - part->offset;
  // A body read again from the top (a redirect, an authentication) starts its streams again.
  if (part->at != from) {
    if (com::Failed(
            part->source->Seek(static_cast<std::int64_t>(from), com::SeekOrigin::Begin, nullptr))) {
      failed_ = true;
      return 0;
    }
    part->at = from;
  }
  auto* bytes = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    std::size_t done = 0;
    if (com::Failed(part->source->Read(bytes + got, count - got, &done)) || done == 0 ||
        done > count - got) {
      failed_ = true;
      break;
    }
    got += done;
    part->at += done;
  }
  return got;
}

}  // namespace upload
