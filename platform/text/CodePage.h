#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

constexpr std::uint32_t kCodePageUtf8 = 65001;

// The iconv encoding of a Windows code page number, or none when we do not know it.
std::optional<std::string> IconvEncoding(std::uint32_t codePage);

// The web charset name of a code page ("windows-1251", "utf-8"), or "UTF-8" when the
// code page is unknown.
std::string GetCharsetName(std::uint32_t codePage);

// `text` in the code page; as UTF-8 when the code page is unknown or cannot represent
// the text.
std::string ConvertToCodePage(std::u16string_view text, std::uint32_t codePage);

// UTF-8 that keeps every code unit: pairs become 4-byte sequences, an unpaired surrogate
// becomes its own 3-byte sequence.
std::string EncodeUtf8Lenient(std::u16string_view text);

}  // namespace text
