/*
 * Converts identifiers between their 128-bit fields and the braced hexadecimal text form, and
 * makes new random ones. Parse checks the layout and hands each hyphen-separated group to
 * ParseHex, and ToString writes the same layout back in upper case. A parsed value therefore
 * prints braced and upper case, whatever case or braces its text came in with.
 */
#include "platform/com/Guid.h"

#include <random>
#include <stdexcept>

namespace com {
namespace {

// Reads the whole view as hexadecimal in either case; empty text or any other character gives
// nullopt. Callers pass at most 12 digits, so the value fits.
std::optional<std::uint64_t> ParseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
  // Braces are optional: a 38-character braced form is trimmed to the 36 characters inside, and
  // any other text must already be 36 long.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, 36);
  }
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  const auto d1 = ParseHex(text.substr(0, 8));
  const auto d2 = ParseHex(text.substr(9, 4));
  const auto d3 = ParseHex(text.substr(14, 4));
  const auto d4a = ParseHex(text.substr(19, 4));
  const auto d4b = ParseHex(text.substr(24, 12));
  if (!d1 || !d2 || !d3 || !d4a || !d4b) return std::nullopt;
  Guid guid;
  guid.data1 = static_cast<std::uint32_t>(*d1);
  guid.data2 = static_cast<std::uint16_t>(*d2);
  guid.data3 = static_cast<std::uint16_t>(*d3);
  // The fourth group's 4 digits fill data4[0..1], high byte first, and the last 12 digits fill
  // data4[2..7]; text ending "-C000-000000000046" gives data4[0] 0xC0, data4[1] 0 and data4[7]
  // 0x46.
  guid.data4[0] = static_cast<std::uint8_t>(*d4a >> 8);
  guid.data4[1] = static_cast<std::uint8_t>(*d4a);
  for (int i = 0; i < 6; ++i) {
    guid.data4[2 + i] = static_cast<std::uint8_t>(*d4b >> (8 * (5 - i)));
  }
  return guid;
}

Guid Guid::Create() {
  // One engine per thread, seeded once, so concurrent callers share no state.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  const std::uint64_t high = engine();
  const std::uint64_t low = engine();
  Guid guid;
  guid.data1 = static_cast<std::uint32_t>(high >> 32);
  guid.data2 = static_cast<std::uint16_t>(high >> 16);
  // Keeps the low 12 bits and sets the version nibble to 4; data4[0] below gets its top two bits
  // forced to 10.
  guid.data3 = static_cast<std::uint16_t>((high & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) guid.data4[i] = static_cast<std::uint8_t>(low >> (8 * (7 - i)));
  guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);
  return guid;
}

std::string Guid::ToString() const {
  // Written by hand: every pane entry gets a guid, and a formatted print of each costs a
  // noticeable share of filling a large folder.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "{00000000-0000-0000-0000-000000000000}";
  const auto put = [&](std::size_t at, std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[at + i] = kDigits[value & 0xF];
  };
  put(1, data1, 8);
  put(10, data2, 4);
  put(15, data3, 4);
  put(20, data4[0], 2);
  put(22, data4[1], 2);
  for (int i = 0; i < 6; ++i) put(25 + 2 * i, data4[2 + i], 2);
  return text;
}

Guid ParseGuidLiteral(std::string_view text) {
  const auto guid = Guid::Parse(text);
  // The Iid functions call this from a function-local static, so a malformed literal throws on the
  // first call.
  if (!guid) throw std::invalid_argument("malformed GUID literal");
  return *guid;
}

}  // namespace com
