/*
 * Builds the message, result code and identity (a name and a number) for each application
 * exception and hands them to the base constructor. Most classes take optional name or detail
 * texts and pick a template by whether those are empty: a set text fills the template's %s
 * placeholders through FormatText, and an empty one selects a fixed fallback sentence. The three
 * helpers in the anonymous namespace hold the choices shared by several classes, so classes built
 * from the same helper give matching wording.
 */
#include "pixova/ErrorHandling/ApplicationExceptions.h"

namespace Pixova {
namespace {

// Two result codes shared by several constructors below; the other constructors pass their codes
// inline.
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);

// An empty `name` returns a copy of `withoutName`; otherwise `name` is the only argument for
// `withName`. For example, Named(u"Red", u"'%s' palette is not presented or empty.", ...) yields
// "'Red' palette is not presented or empty.".
std::u16string Named(std::u16string_view name, std::u16string_view withName,
                     std::u16string_view withoutName) {
  return name.empty() ? std::u16string(withoutName) : FormatText(withName, {name});
}

// When both texts are set, both appear. When only one is set, that one goes in the parentheses, so
// ("x", "") gives "Argument is out of range (x)." and ("", "too big") gives "Argument is out of
// range (too big).". When neither is set, the plain sentence is used.
std::u16string OutOfRangeText(std::u16string_view name, std::u16string_view detail) {
  if (!name.empty() && !detail.empty()) {
    return FormatText(u"Argument '%s' is out of range (%s).", {name, detail});
  }
  const std::u16string_view only = name.empty() ? detail : name;
  return Named(only, u"Argument is out of range (%s).", u"Argument is out of range.");
}

// An empty name drops the value and both bounds even when they are given, leaving only the short
// sentence.
std::u16string OutOfRangeInterval(std::u16string_view name, std::u16string_view value,
                                  std::u16string_view lower, std::u16string_view upper) {
  if (name.empty()) return u"Argument is out of range.";
  return FormatText(
      u"Argument '%s' is out of range. Current value is %s, but correct interval for the "
      u"argument is [%s, %s].",
      {name, value, lower, upper});
}

}  // namespace

CompressionTypeException::CompressionTypeException(Location where)
    : ApplicationException({u"CompressionTypeException", 25}, kInvalidArg,
                           u"Compression type is not applicable.", where) {}

// The palette name is optional; the empty default gives the unnamed sentence.
PaletteException::PaletteException(std::u16string_view name, Location where)
    : ApplicationException({u"PaletteException", 26}, -55,
                           Named(name, u"'%s' palette is not presented or empty.",
                                 u"Palette is not presented or empty."),
                           where) {}

LzwException::LzwException(Location where)
    : ApplicationException({u"LzwException", 27}, -4120, u"Lzw compression method is not enabled.",
                           where) {}

UnsupportedPixelFormatException::UnsupportedPixelFormatException(std::u16string_view detail,
                                                                 Location where)
    : ApplicationException({u"UnsupportedPixelFormatException", 28}, -22,
                           Named(detail, u"The specified pixel format is not supported (%s).",
                                 u"The specified pixel format is not supported."),
                           where) {}

OutOfRangeException::OutOfRangeException(std::u16string_view name, Location where)
    : ApplicationException({u"OutOfRangeException", 29}, -5616,
                           Named(name, u"'%s' is out of range.", u"Object is out of range."),
                           where) {}

// The template is chosen by whether `detail` is empty. kSupportContact always fills the first %s,
// and `detail` fills the second one only in the longer template.
UnexpectedException::UnexpectedException(std::u16string_view detail, Location where)
    : ApplicationException(
          {u"UnexpectedException", 30}, static_cast<HRESULT>(0x8000FFFF),
          FormatText(detail.empty() ? u"Some unexpected error occured. If you see this message, "
                                      u"please contact %s."
                                    : u"Some unexpected error occured. If you see this message, "
                                      u"please contact %s. Additional info: %s",
                     {kSupportContact, detail}),
          where) {}

// The message is built in steps inside a lambda so it is ready before the base constructor runs.
// An empty name drops `detail` too. Name "w" with detail "negative" gives "Argument has an
// unappropriate value (w)", then "... (w) (negative)", then the final period.
ArgumentException::ArgumentException(std::u16string_view name, std::u16string_view detail,
                                     Location where)
    : ApplicationException(
          {u"ArgumentException", 31}, kInvalidArg,
          [&] {
            if (name.empty()) return std::u16string(u"Argument has an unappropriate value.");
            std::u16string text = FormatText(u"Argument has an unappropriate value (%s).", {name});
            if (!detail.empty()) text = FormatText(u"%s (%s)", {text, detail});
            return FormatText(u"%s.", {text});
          }(),
          where) {}

// Goes through ArgumentException's protected constructor, so this class's own identity, code and
// text replace the base's, and the base's own message builder never runs.
ArgumentNullPointerException::ArgumentNullPointerException(std::u16string_view name, Location where)
    : ArgumentException(
          {u"ArgumentNullPointerException", 32}, static_cast<HRESULT>(0x80004003),
          Named(name, u"Argument is null pointer (%s).", u"Argument is null pointer."), where) {}

// Passes an empty detail, so OutOfRangeText falls to the name-only form, or to the plain sentence
// when the name is empty too.
ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::u16string_view name, Location where)
    : ArgumentException({u"ArgumentOutOfRangeException", 33}, kInvalidArg, OutOfRangeText(name, {}),
                        where) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::u16string_view name,
                                                         std::u16string_view detail, Location where)
    : ArgumentException({u"ArgumentOutOfRangeException", 33}, kInvalidArg,
                        OutOfRangeText(name, detail), where) {}

// Each int32 is widened to int64 before ToText. ("q", 7, 0, 5) gives "Argument 'q' is out of
// range. Current value is 7, but correct interval for the argument is [0, 5].".
ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::u16string_view name,
                                                         std::int32_t value, std::int32_t lower,
                                                         std::int32_t upper, Location where)
    : ArgumentException(
          {u"ArgumentOutOfRangeException", 33}, kInvalidArg,
          OutOfRangeInterval(name, ToText(std::int64_t{value}), ToText(std::int64_t{lower}),
                             ToText(std::int64_t{upper})),
          where) {}

// Unlike the integer overload, each double goes through ToText with a second argument of 2.
ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::u16string_view name, double value,
                                                         double lower, double upper, Location where)
    : ArgumentException(
          {u"ArgumentOutOfRangeException", 33}, kInvalidArg,
          OutOfRangeInterval(name, ToText(value, 2), ToText(lower, 2), ToText(upper, 2)), where) {}

// `extra` is appended after one space even when the name is empty. For example, ("", "Call Open
// first.") gives "The object is not initialized. Call Open first.".
NotInitializedException::NotInitializedException(std::u16string_view name,
                                                 std::u16string_view extra, Location where)
    : ApplicationException(
          {u"NotInitializedException", 34}, -15,
          [&] {
            std::u16string text =
                Named(name, u"%s is not initialized.", u"The object is not initialized.");
            if (!extra.empty()) text = FormatText(u"%s %s", {text, extra});
            return text;
          }(),
          where) {}

// There are three cases. An empty variable drops the type as well, a variable without a type names
// only the variable, and when both are set the message names both.
InvalidTypeCastException::InvalidTypeCastException(std::u16string_view variable,
                                                   std::u16string_view type, Location where)
    : ApplicationException(
          {u"InvalidTypeCastException", 35}, -4126,
          [&] {
            if (variable.empty()) return std::u16string(u"Invalid type cast operation.");
            if (type.empty()) return FormatText(u"Unable to cast variable %s.", {variable});
            return FormatText(u"Unable to cast variable %s to type %s.", {variable, type});
          }(),
          where) {}

TimeOutException::TimeOutException(Location where)
    : ApplicationException({u"TimeOutException", 36}, -18, u"Timeout is exceeded.", where) {}

AbortedException::AbortedException(Location where)
    : ApplicationException({u"AbortedException", 37}, -6, u"Operation is aborted.", where) {}

// A non-empty text is passed as the argument of a lone %s template rather than used as the
// template itself. An empty text gets the fixed sentence.
JpegMarkerException::JpegMarkerException(std::u16string_view text, Location where)
    : MediaProviderException({u"JpegMarkerException", 39}, kFail,
                             text.empty()
                                 ? std::u16string(u"Error occured during processing JPEG-marker.")
                                 : FormatText(u"%s", {text}),
                             where) {}

MediaUnsupportedException::MediaUnsupportedException(Location where)
    : MediaProviderException({u"MediaUnsupportedException", 41}, -10,
                             u"The media format is not supported.", where) {}

MediaCorruptedException::MediaCorruptedException(Location where)
    : MediaProviderException({u"MediaCorruptedException", 42}, -4115,
                             u"Unable to open media due to damage.", where) {}

// The three metadata exceptions below share one result code; only their identity and text tell
// them apart.
MetaDataReadingNotAllowedException::MetaDataReadingNotAllowedException(Location where)
    : MetaDataException({u"MetaDataReadingNotAllowedException", 45}, -5623,
                        u"Read operation is not allowed.", where) {}

MetaDataWritingNotAllowedException::MetaDataWritingNotAllowedException(Location where)
    : MetaDataException({u"MetaDataWritingNotAllowedException", 46}, -5623,
                        u"Write operation is not allowed.", where) {}

MultiFrameException::MultiFrameException(Location where)
    : MetaDataException({u"MultiFrameException", 47}, -5623,
                        u"Too many frames try to be saved to media format.", where) {}

}  // namespace Pixova
