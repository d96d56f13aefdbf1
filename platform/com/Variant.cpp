/*
 * Implements the automation value's type tag, its string and interface accessors, and conversion
 * between types. ChangeType first reduces any convertible source to a double, with text going
 * through Trim, EqualsIgnoreCase and ParseNumber. It then narrows that double to the target with
 * ToInteger's rounding and range check, or renders it back as text with FormatNumber. Null,
 * dispatch and unknown values convert only to their own type.
 */
#include "platform/com/Variant.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/com/Dispatch.h"

namespace com {
namespace {

// Folds only ASCII A-Z, so "TRUE" matches "true" but other letters must match exactly.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Strips only space, tab, CR and LF from both ends and returns a view into the caller's text, so
// the result must not outlive it.
std::u16string_view Trim(std::u16string_view text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Parses a decimal number as automation does: optional blanks and sign, digits, an
// optional fraction and exponent. Anything else does not convert.
std::optional<double> ParseNumber(std::u16string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  std::string ascii;
  for (char16_t c : text) {
    // Non-ASCII text is rejected here, which also keeps the narrowing cast below lossless.
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  for (char c : ascii) {
    // Limiting the characters keeps strtod from accepting hex, "inf" or "nan" forms.
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  char* end = nullptr;
  const double value = std::strtod(ascii.c_str(), &end);
  // strtod must consume everything, so "1e" (stops after "1") and "1.2.3" (stops after "1.2")
  // fail. A non-finite result, such as from "1e999", also fails.
  if (end != ascii.c_str() + ascii.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Automation rounds fractions to the nearest even integer when narrowing.
HRESULT ToInteger(double value, double low, double high, std::int64_t& out) {
  // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
  // 4. The range check is on the rounded value, so 32767.4 fits VT_I2 while 32767.5 rounds to
  // 32768 and overflows.
  const double rounded = std::nearbyint(value);
  if (rounded < low || rounded > high) return DISP_E_OVERFLOW;
  out = static_cast<std::int64_t>(rounded);
  return S_OK;
}

std::u16string FormatNumber(double value) {
  char text[64];
  // Whole numbers below 1e15 in magnitude print without fraction or exponent (3.0 gives "3");
  // others use 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.15g", value);
  }
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

}  // namespace

VarType Variant::Type() const {
  // The case numbers are the positions of the alternatives in value_'s std::variant, so reordering
  // that list requires changing this mapping; index 11, the last, is std::int64_t.
  switch (value_.index()) {
    case 0:
      return VT_EMPTY;
    case 1:
      return VT_NULL;
    case 2:
      return VT_I2;
    case 3:
      return VT_I4;
    case 4:
      return VT_R8;
    case 5:
      return VT_BSTR;
    case 6:
      return VT_DISPATCH;
    case 7:
      return VT_BOOL;
    case 8:
      return VT_UNKNOWN;
    case 9:
      return VT_UI1;
    case 10:
      return VT_UI4;
    default:
      return VT_I8;
  }
}

const Bstr& Variant::String() const {
  // A non-string value yields this shared empty Bstr, so the returned reference is valid for any
  // Variant.
  static const Bstr kNull;
  auto p = std::get_if<Bstr>(&value_);
  return p ? *p : kNull;
}

ComPtr<IUnknown> Variant::Unknown() const {
  if (auto p = std::get_if<ComPtr<IUnknown>>(&value_)) return *p;
  // The IDispatch pointer is upcast rather than queried, and the ComPtr constructor adds the
  // reference the caller receives.
  if (auto p = std::get_if<ComPtr<IDispatch>>(&value_)) return ComPtr<IUnknown>(p->Get());
  return {};
}

HRESULT Variant::ChangeType(VarType target, Variant& out) const {
  const VarType source = Type();
  // Copying the same type is the only conversion that succeeds for VT_NULL, VT_DISPATCH and
  // VT_UNKNOWN.
  if (source == target) {
    out = *this;
    return S_OK;
  }
  if (source == VT_NULL || source == VT_DISPATCH || source == VT_UNKNOWN) {
    return DISP_E_TYPEMISMATCH;
  }

  // Every remaining source has a numeric reading, except text that does not parse.
  double number = 0;
  switch (source) {
    case VT_EMPTY:
      break;
    case VT_I2:
      number = I2();
      break;
    case VT_I4:
      number = I4();
      break;
    case VT_UI1:
      number = Get<std::uint8_t>();
      break;
    case VT_UI4:
      number = UI4();
      break;
    case VT_I8:
      number = static_cast<double>(I8());
      break;
    case VT_R8:
      number = R8();
      break;
    case VT_BOOL:
      // A true boolean holds -1, so it converts to -1 in every numeric target.
      number = Bool();
      break;
    case VT_BSTR: {
      const auto text = String().View();
      // Text is trimmed and compared without case first, so " TRUE " gives -1 and "12" gives 12;
      // out is left unchanged when nothing matches.
      if (EqualsIgnoreCase(Trim(text), u"true")) {
        number = -1;
      } else if (EqualsIgnoreCase(Trim(text), u"false")) {
        number = 0;
      } else if (auto parsed = ParseNumber(text)) {
        number = *parsed;
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }

  std::int64_t integer = 0;
  HRESULT hr = S_OK;
  switch (target) {
    case VT_EMPTY:
      // Any convertible source becomes empty; the number read above is discarded.
      out = Variant();
      return S_OK;
    case VT_I2:
      hr = ToInteger(number, -32768.0, 32767.0, integer);
      if (Succeeded(hr)) out = Variant(static_cast<std::int16_t>(integer));
      return hr;
    case VT_I4:
      hr = ToInteger(number, -2147483648.0, 2147483647.0, integer);
      if (Succeeded(hr)) out = Variant(static_cast<std::int32_t>(integer));
      return hr;
    case VT_UI1:
      hr = ToInteger(number, 0.0, 255.0, integer);
      if (Succeeded(hr)) out = Variant(static_cast<std::uint8_t>(integer));
      return hr;
    case VT_UI4:
      hr = ToInteger(number, 0.0, 4294967295.0, integer);
      if (Succeeded(hr)) out = Variant(static_cast<std::uint32_t>(integer));
      return hr;
    case VT_I8:
      // The upper bound is the largest double below 2^63; 2^63 itself does not fit std::int64_t.
      hr = ToInteger(number, -9223372036854775808.0, 9223372036854774784.0, integer);
      if (Succeeded(hr)) out = Variant(integer);
      return hr;
    case VT_R8:
      out = Variant(number);
      return S_OK;
    case VT_BOOL:
      // Any nonzero number, including one parsed from text such as "0.5", becomes true.
      out = Variant(number != 0);
      return S_OK;
    case VT_BSTR:
      // An empty source gives an empty string and a boolean gives "True"/"False" rather than
      // "-1"/"0"; every other source goes through FormatNumber.
      if (source == VT_EMPTY) {
        out = Variant(Bstr(u""));
      } else if (source == VT_BOOL) {
        out = Variant(Bstr(Bool() ? u"True" : u"False"));
      } else {
        out = Variant(Bstr(FormatNumber(number)));
      }
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace com
