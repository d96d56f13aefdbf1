/*
 * Converts UTF-16 text to the bytes of a Windows code page number and names its web charset,
 * through one table that maps each known number to an iconv encoding and a charset name.
 * ConvertToCodePage looks the number up and lets iconv convert. When the number is unknown, is
 * UTF-8, or iconv refuses the text, it falls back to EncodeUtf8Lenient instead. Each conversion
 * opens and closes its own iconv handle, so calls share no state.
 */
#include "platform/text/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace text {

namespace {

// One row of the table; both names point to static strings.
struct CodePageEntry {
  std::uint32_t codePage;
  const char* iconvName;
  const char* charsetName;
};

// Code pages that pages ask for, with glibc's encoding and the web charset name.
constexpr CodePageEntry kCodePages[] = {
    {437, "CP437", "IBM437"},
    {850, "CP850", "ibm850"},
    {852, "CP852", "ibm852"},
    {866, "CP866", "cp866"},
    {874, "CP874", "windows-874"},
    {932, "CP932", "shift_jis"},
    {936, "CP936", "gb2312"},
    {949, "CP949", "ks_c_5601-1987"},
    {950, "BIG5", "big5"},
    {1200, "UTF-16LE", "unicode"},
    {1201, "UTF-16BE", "unicodeFFFE"},
    {1250, "CP1250", "windows-1250"},
    {1251, "CP1251", "windows-1251"},
    {1252, "CP1252", "windows-1252"},
    {1253, "CP1253", "windows-1253"},
    {1254, "CP1254", "windows-1254"},
    {1255, "CP1255", "windows-1255"},
    {1256, "CP1256", "windows-1256"},
    {1257, "CP1257", "windows-1257"},
    {1258, "CP1258", "windows-1258"},
    {10000, "MACINTOSH", "macintosh"},
    {20127, "ASCII", "us-ascii"},
    {20866, "KOI8-R", "koi8-r"},
    {21866, "KOI8-U", "koi8-u"},
    {28591, "ISO-8859-1", "iso-8859-1"},
    {28592, "ISO-8859-2", "iso-8859-2"},
    {28593, "ISO-8859-3", "iso-8859-3"},
    {28594, "ISO-8859-4", "iso-8859-4"},
    {28595, "ISO-8859-5", "iso-8859-5"},
    {28596, "ISO-8859-6", "iso-8859-6"},
    {28597, "ISO-8859-7", "iso-8859-7"},
    {28598, "ISO-8859-8", "iso-8859-8"},
    {28599, "ISO-8859-9", "iso-8859-9"},
    {28603, "ISO-8859-13", "iso-8859-13"},
    {28605, "ISO-8859-15", "iso-8859-15"},
    {50220, "ISO-2022-JP", "iso-2022-jp"},
    {51932, "EUC-JP", "euc-jp"},
    {51949, "EUC-KR", "euc-kr"},
    {54936, "GB18030", "GB18030"},
    {65000, "UTF-7", "utf-7"},
    {65001, "UTF-8", "utf-8"},
};

// Linear search in which the first row with the number wins; an unknown number gives null.
const CodePageEntry* Find(std::uint32_t codePage) {
  const auto* found = std::find_if(std::begin(kCodePages), std::end(kCodePages),
                                   [&](const CodePageEntry& e) { return e.codePage == codePage; });
  return found == std::end(kCodePages) ? nullptr : found;
}

// Lets unique_ptr close the iconv handle on every return path of Convert.
struct IconvCloser {
  void operator()(iconv_t handle) const { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// The conversion, or none when iconv cannot represent every character.
std::optional<std::string> Convert(std::u16string_view text, const char* encoding) {
  // Converts from UTF-16LE bytes built below, so the input byte order does not depend on the
  // machine's.
  iconv_t raw = iconv_open(encoding, "UTF-16LE");
  // iconv_open signals an unsupported encoding with (iconv_t)-1, not null.
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  IconvHandle handle(raw);

  std::string input;
  input.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // Low byte, then high byte of each unit: u'Ж' (0x0416) becomes 0x16, 0x04.
    input.push_back(static_cast<char>(unit & 0xFF));
    input.push_back(static_cast<char>(unit >> 8));
  }
  std::string output;
  std::array<char, 4096> chunk;
  char* in = input.data();
  std::size_t inLeft = input.size();
  for (;;) {
    char* out = chunk.data();
    std::size_t outLeft = chunk.size();
    // A null input pointer is iconv's reset-and-flush call; here it is reached only for empty
    // input.
    const std::size_t result = iconv(handle.get(), inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
    // Keeps whatever iconv wrote before it stopped, including a chunk it filled before reporting
    // E2BIG.
    output.append(chunk.data(), chunk.size() - outLeft);
    if (result != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) {
        // Flush the shift state of stateful encodings.
        out = chunk.data();
        outLeft = chunk.size();
        if (iconv(handle.get(), nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
          return std::nullopt;
        output.append(chunk.data(), chunk.size() - outLeft);
        return output;
      }
      continue;
    }
    // E2BIG only means the 4096-byte chunk is full, so the loop goes on from where iconv stopped.
    // Any other error, such as a character the encoding lacks (EILSEQ), gives nullopt.
    if (errno != E2BIG) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> IconvEncoding(std::uint32_t codePage) {
  const CodePageEntry* entry = Find(codePage);
  if (!entry) return std::nullopt;
  return std::string(entry->iconvName);
}

std::string GetCharsetName(std::uint32_t codePage) {
  const CodePageEntry* entry = Find(codePage);
  return entry ? entry->charsetName : "UTF-8";
}

std::string ConvertToCodePage(std::u16string_view text, std::uint32_t codePage) {
  if (text.empty()) return {};
  // UTF-8 goes straight to the lenient encoder, so unpaired surrogates are kept instead of making
  // iconv fail.
  if (codePage != kCodePageUtf8) {
    if (const CodePageEntry* entry = Find(codePage)) {
      if (auto converted = Convert(text, entry->iconvName)) return std::move(*converted);
    }
  }
  // Unknown code pages and text that iconv refuses both end here: "Ж" asked for in 1252 comes out
  // as the UTF-8 bytes D0 96.
  return EncodeUtf8Lenient(text);
}

std::string EncodeUtf8Lenient(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // Only a high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600, written as four bytes.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // An unpaired surrogate such as 0xD800 falls in the three-byte range and becomes ED A0 80.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace text
