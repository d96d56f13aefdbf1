/*
 * Makes multipart boundaries from secure random bytes: FillRandom fills a buffer from getrandom,
 * and Next turns the last byte into a hyphen count and the others into hexadecimal digits.
 */
#include "upload/Boundary.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace upload {
namespace {

constexpr std::size_t kLeadingHyphens = 20;
constexpr std::size_t kMoreHyphens = 11;  // 0 to 10 more
constexpr std::size_t kRandomBytes = 16;  // 32 hexadecimal digits

void FillRandom(std::uint8_t* bytes, std::size_t size) {
  // getrandom may return fewer bytes than asked or be interrupted, so the loop retries EINTR and
  // advances past partial reads.
  while (size > 0) {
    const ssize_t got = ::getrandom(bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Pixova::Raise(Pixova::UnexpectedException(u"No random source for the boundary."));
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string Boundary::Next() {
  std::uint8_t random[kRandomBytes + 1];
  FillRandom(random, sizeof random);
  // The extra byte picks 0 to 10 more hyphens: a byte of 200 gives 200 % 11 = 2, so 22 hyphens.
  std::string boundary(kLeadingHyphens + random[kRandomBytes] % kMoreHyphens, '-');
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < kRandomBytes; ++i) {
    boundary += kHex[random[i] >> 4];
    boundary += kHex[random[i] & 0x0F];
  }
  return boundary;
}

}  // namespace upload
