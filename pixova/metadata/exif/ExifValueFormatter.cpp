/*
 * Turns an EXIF entry into display text. Format picks a name table by directory and tag. When that
 * yields an empty string it falls back to the ASCII text or to Values, which prints every value as
 * a number. Lookup answers "unknown" for an unlisted value, so a tag that has a table never falls
 * back to raw numbers. Tags without a table, and wrong-typed entries in the GPS cases, come back
 * empty and take the fallback.
 */
#include "pixova/metadata/exif/ExifValueFormatter.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/exif/ExifData.h"
#include "platform/com/Unicode.h"

namespace Pixova {
namespace {

using Names = std::initializer_list<std::pair<std::uint32_t, std::u16string_view>>;

constexpr std::u16string_view kUnknown = u"unknown";

// A linear scan that returns the first key equal to value. An unlisted value gives "unknown"
// rather than an empty string.
std::u16string Lookup(Names names, std::uint32_t value) {
  for (const auto& [key, name] : names) {
    if (key == value) return std::u16string(name);
  }
  return std::u16string(kUnknown);
}

std::u16string Ascii(const ExifEntry& entry) {
  return com::Utf8ToUtf16(entry.Text());
}

// snprintf truncates anything longer than 127 characters to fit the buffer, and the result is
// converted from UTF-8.
template <class... Args>
std::u16string Printf(const char* format, Args... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return com::Utf8ToUtf16(buffer);
}

double Degrees(UnsignedRational value) {
  return value.numerator == 0 || value.denominator == 0
             ? 0.0
             : double(value.numerator) / value.denominator;
}

// Shared by tag 296 of the primary directory and tag 41488 of the Exif directory.
constexpr Names kResolutionUnits = {
    {2, u"inches"}, {3, u"centimeter"}, {4, u"milimeter"}, {5, u"micrometer"}};
// Keys are character codes, compared against the single character of an ASCII value.
constexpr Names kDirections = {{'M', u"magnetic direction"}, {'T', u"true direction"}};

}  // namespace

std::u16string ExifValueFormatter::Format(const ExifData& data, ExifIfd ifd, std::uint16_t tag,
                                          const ExifEntry& entry) {
  std::u16string text;
  switch (ifd) {
    case ExifIfd::Primary:
    case ExifIfd::Thumbnail:
      // Only integer-typed values get names here, and only the first value is looked at. ASCII and
      // rational entries go straight to the fallback.
      if (entry.type != ExifDataType::Ascii && entry.type != ExifDataType::Rational &&
          entry.type != ExifDataType::SRational) {
        text = TagToString(tag, entry.UnsignedAt(0));
      }
      break;
    case ExifIfd::Exif:
      text = Exif22TagsToString(tag, entry);
      break;
    case ExifIfd::Gps:
      text = GpsTagToString(data, tag, entry);
      break;
    case ExifIfd::Interoperability:
      break;
  }
  // An empty result means no name applies: ASCII is shown up to its first 0, anything else as
  // numbers.
  if (!text.empty()) return text;
  if (entry.type == ExifDataType::Ascii) return Ascii(entry);
  return Values(entry);
}

// Returns empty for any tag not listed, which sends Format to its fallback.
std::u16string ExifValueFormatter::TagToString(std::uint16_t tag, std::uint32_t value) {
  switch (tag) {
    case 259:
      return Lookup({{1, u"none"}, {6, u"jpeg"}}, value);
    case 262:
      return Lookup({{0, u"min is white"},
                     {1, u"min is black"},
                     {2, u"RGB"},
                     {3, u"palette"},
                     {5, u"Cmyk"},
                     {6, u"YCbCr"},
                     {8, u"CIE Lab"},
                     {10, u"ITU Lab"}},
                    value);
    case 274:
      return Lookup({{0, u"undefined"},
                     {1, u"normal"},
                     {2, u"flip horizontal"},
                     {3, u"rotate 180"},
                     {4, u"flip vertical"},
                     {5, u"transpose"},
                     {6, u"rotate 90"},
                     {8, u"rotate 270"}},
                    value);
    case 284:
      return Lookup({{1, u"chunky"}, {2, u"planar"}}, value);
    case 296:
      return Lookup(kResolutionUnits, value);
    case 531:
      return Lookup({{1, u"centered"}, {2, u"co-sited"}}, value);
    default:
      return {};
  }
}

std::u16string ExifValueFormatter::Exif22TagsToString(std::uint16_t tag, const ExifEntry& entry) {
  if (tag == 36864 || tag == 40960) {  // ExifVersion, FlashPixVersion: "0220"
    std::u16string text;
    // Each byte becomes one UTF-16 code unit, including any zero bytes, since the text is not cut
    // at a terminator.
    for (std::uint8_t byte : entry.data) text.push_back(static_cast<char16_t>(byte));
    return text;
  }
  // FileSource and SceneType are single UNDEFINED bytes in real files; the other named
  // values are SHORT.
  auto value = [&] {
    const bool byteValue = (tag == 41728 || tag == 41729) && entry.type != ExifDataType::Short;
    if (!byteValue && entry.type != ExifDataType::Short) {
      Raise(UnexpectedException(u"Value of the EXIF tag is not of SHORT type."));
    }
    return entry.UnsignedAt(0);
  };
  switch (tag) {
    case 34850:
      return Lookup({{0, u"not defined"},
                     {1, u"manual"},
                     {2, u"normal"},
                     {3, u"aperture priority"},
                     {4, u"shutter priority"},
                     {5, u"creative (biased toward depth of field)"},
                     {6, u"action (biased toward fast shutter speed)"},
                     {7, u"portrait"},
                     {8, u"landscape"}},
                    value());
    case 37383:
      return Lookup({{0, u"unknown"},
                     {1, u"average"},
                     {2, u"center weighted average"},
                     {3, u"spot"},
                     {4, u"multi spot"},
                     {5, u"pattern"},
                     {6, u"partial"}},
                    value());
    case 37384:
      return Lookup({{1, u"daylight"},
                     {2, u"fluorescent"},
                     {3, u"tungsten"},
                     {17, u"standart light A"},
                     {18, u"standart light B"},
                     {19, u"standart light C"},
                     {20, u"D55"},
                     {21, u"D65"},
                     {22, u"D75"}},
                    value());
    case 37385:
      // Only the low three bits are tested: 0x19 gives "flash fired" and 0x18 gives "flash did not
      // fire".
      return (value() & 7) != 0 ? u"flash fired" : u"flash did not fire";
    case 40961:
      return Lookup({{1, u"sRGB"}, {65535, u"uncalibrated"}}, value());
    case 41488:
      return Lookup(kResolutionUnits, value());
    case 41495:
      return Lookup({{1, u"not defined"},
                     {2, u"one-chip color area sensor"},
                     {3, u"two-chip color area sensor"},
                     {4, u"three-chip color area sensor"},
                     {5, u"color sequential area sensor"},
                     {7, u"trilinear sensor"},
                     {8, u"color sequential linear sensor"}},
                    value());
    case 41728:
      return Lookup({{3, u"digital still camera"}}, value());
    case 41729:
      return Lookup({{1, u"a directly photographed image"}}, value());
    case 41985:
      return Lookup({{0, u"normal process"}, {1, u"custom process"}}, value());
    case 41986:
      return Lookup({{0, u"auto exposure"}, {1, u"manual exposure"}, {2, u"auto bracket"}},
                    value());
    case 41987:
      return Lookup({{0, u"auto white balance"}, {1, u"manual white balance"}}, value());
    case 41990:
      return Lookup({{0, u"standard"}, {1, u"landscape"}, {2, u"portrait"}, {3, u"night scene"}},
                    value());
    case 41991:
      return Lookup({{0, u"none"},
                     {1, u"low gain up"},
                     {2, u"high gain up"},
                     {3, u"low gain down"},
                     {4, u"high gain down"}},
                    value());
    case 41992:
    case 41994:
      return Lookup({{0, u"normal"}, {1, u"soft"}, {2, u"hard"}}, value());
    case 41993:
      return Lookup({{0, u"normal"}, {1, u"low saturation"}, {2, u"high saturation"}}, value());
    case 41996:
      return Lookup({{1, u"macro"}, {2, u"close view"}, {3, u"distant view"}}, value());
    default:
      return {};
  }
}

std::u16string ExifValueFormatter::GpsTagToString(const ExifData& data, std::uint16_t tag,
                                                  const ExifEntry& entry) {
  switch (tag) {
    case 2:
    case 4:
    case 20:
    case 22: {
      // A coordinate needs three rationals; anything else falls back to plain values. The
      // reference letter comes from the tag one below. For example 51/1, 30/1, 0/1 with reference
      // "N" prints "51.00/30.00/0.00N". A missing or non-ASCII reference adds nothing.
      if (entry.type != ExifDataType::Rational || entry.count < 3) return {};
      const ExifEntry* reference =
          data.FindEntry(ExifIfd::Gps, static_cast<std::uint16_t>(tag - 1));
      const std::string ref =
          reference && reference->type == ExifDataType::Ascii ? std::string(reference->Text()) : "";
      return Printf("%.2f/%.2f/%.2f%s", Degrees(entry.RationalAt(0)), Degrees(entry.RationalAt(1)),
                    Degrees(entry.RationalAt(2)), ref.c_str());
    }
    case 5:
      // An ASCII value falls back to its text. Any value other than 0 reads "unknown".
      if (entry.type == ExifDataType::Ascii) return {};
      return Lookup({{0, u"sea level"}}, entry.UnsignedAt(0));
    default:
      break;
  }
  // Names apply only to ASCII values that are exactly one character and listed. Longer or unlisted
  // text is returned as it stands. A non-ASCII entry returns empty, so Format prints its numbers
  // instead.
  auto named = [&](Names names) -> std::u16string {
    if (entry.type != ExifDataType::Ascii) return {};
    const std::string_view text = entry.Text();
    if (text.size() == 1) {
      for (const auto& [key, name] : names) {
        if (key == static_cast<std::uint8_t>(text[0])) return std::u16string(name);
      }
    }
    return Ascii(entry);
  };
  switch (tag) {
    case 9:
      return named({{'A', u"measurement in progress"}, {'V', u"measurement interoperability"}});
    case 12:
      return named({{'K', u"Km/h"}, {'M', u"M/h"}, {'N', u"Knots"}});
    case 14:
    case 16:
    case 23:
      return named(kDirections);
    case 25:
      return named({{'K', u"kilometers"}, {'M', u"miles"}, {'N', u"knots"}});
    default:
      return {};
  }
}

// Prints count values separated by blanks, e.g. two rationals 72/1 give "72/1 72/1". Values past
// the end of data read as 0. SLONG values are reinterpreted as signed, and every other
// non-rational type prints unsigned.
std::u16string ExifValueFormatter::Values(const ExifEntry& entry) {
  std::u16string text;
  for (std::uint32_t i = 0; i < entry.count; ++i) {
    if (i != 0) text.push_back(u' ');
    switch (entry.type) {
      case ExifDataType::Rational: {
        const UnsignedRational value = entry.RationalAt(i);
        text += Printf("%u/%u", value.numerator, value.denominator);
        break;
      }
      case ExifDataType::SRational: {
        const Rational value = entry.SignedRationalAt(i);
        text += Printf("%d/%d", value.numerator, value.denominator);
        break;
      }
      case ExifDataType::SLong:
        text += Printf("%d", static_cast<std::int32_t>(entry.UnsignedAt(i)));
        break;
      default:
        text += Printf("%u", entry.UnsignedAt(i));
        break;
    }
  }
  return text;
}

}  // namespace Pixova
