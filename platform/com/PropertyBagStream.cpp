/*
 * Saves a property bag to a stream and loads it back in a fixed little-endian layout: a four-byte
 * signature, a 32-bit entry count, then each entry as its name and a typed value. Text is a 32-bit
 * count of UTF-16 units followed by each unit as 16 bits. A value is its 16-bit variant type
 * followed by a payload whose size the type decides. Writer keeps the first failure and ignores
 * writes after it, so saving checks once at the end, while Reader reports each short read as empty
 * so that loading stops at the first one.
 */
#include "platform/com/PropertyBagStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <type_traits>

namespace com {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'S', 'P', 'B', '1'};
// Far beyond any control's entries and texts; a larger count is corrupt data, not a bag.
constexpr std::uint32_t kMaxEntries = 65536;
// Caps a text's unit count before Text reserves room for it, so a corrupt count cannot ask for an
// unbounded allocation.
constexpr std::uint32_t kMaxTextUnits = 16 * 1024 * 1024;

class Writer {
 public:
  explicit Writer(IStream& stream) : stream_(stream) {}

  template <class T>
  void Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::array<std::uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), &value, sizeof(T));
    // Bytes are always put in little-endian order, whatever the host, so data written on one byte
    // order loads on the other.
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
    Bytes(bytes.data(), bytes.size());
  }
  void Text(std::u16string_view text) {
    Put(static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) Put(static_cast<std::uint16_t>(c));
  }
  void Bytes(const void* data, std::size_t size) {
    if (Failed(result_)) return;
    std::size_t done = 0;
    result_ = stream_.Write(data, size, &done);
    // A write that reports success but moves fewer bytes than asked counts as a full medium.
    if (Succeeded(result_) && done != size) result_ = STG_E_MEDIUMFULL;
  }
  HRESULT Result() const { return result_; }

 private:
  IStream& stream_;
  HRESULT result_ = S_OK;
};

class Reader {
 public:
  explicit Reader(IStream& stream) : stream_(stream) {}

  template <class T>
  std::optional<T> Get() {
    std::array<std::uint8_t, sizeof(T)> bytes;
    if (!Bytes(bytes.data(), bytes.size())) return std::nullopt;
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
  }
  std::optional<std::u16string> Text() {
    const auto units = Get<std::uint32_t>();
    if (!units || *units > kMaxTextUnits) return std::nullopt;
    std::u16string text;
    text.reserve(*units);
    for (std::uint32_t i = 0; i < *units; ++i) {
      const auto unit = Get<std::uint16_t>();
      if (!unit) return std::nullopt;
      text.push_back(static_cast<char16_t>(*unit));
    }
    return text;
  }
  bool Bytes(void* data, std::size_t size) {
    std::size_t done = 0;
    // A short read at the end of the stream, which succeeds with S_FALSE, fails here because the
    // count must match exactly.
    return Succeeded(stream_.Read(data, size, &done)) && done == size;
  }

 private:
  IStream& stream_;
};

std::optional<Variant> ReadValue(Reader& in) {
  const auto type = in.Get<std::uint16_t>();
  if (!type) return std::nullopt;
  switch (*type) {
    case VT_EMPTY:
      return Variant();
    case VT_NULL:
      return Variant(Variant::Null{});
    case VT_I2:
      if (auto v = in.Get<std::int16_t>()) return Variant(*v);
      return std::nullopt;
    case VT_I4:
      if (auto v = in.Get<std::int32_t>()) return Variant(*v);
      return std::nullopt;
    case VT_UI1:
      if (auto v = in.Get<std::uint8_t>()) return Variant(*v);
      return std::nullopt;
    case VT_UI4:
      if (auto v = in.Get<std::uint32_t>()) return Variant(*v);
      return std::nullopt;
    case VT_I8:
      if (auto v = in.Get<std::int64_t>()) return Variant(*v);
      return std::nullopt;
    case VT_R8:
      if (auto v = in.Get<double>()) return Variant(*v);
      return std::nullopt;
    case VT_BOOL:
      // Booleans are stored as a 16-bit variant boolean and rebuilt through FromVariantBool.
      if (auto v = in.Get<std::int16_t>()) return Variant::FromVariantBool(*v);
      return std::nullopt;
    case VT_BSTR: {
      const auto isNull = in.Get<std::uint8_t>();
      // The flag byte tells a null string (1) from an empty one (0, then a zero count); any other
      // flag is corrupt data.
      if (!isNull || *isNull > 1) return std::nullopt;
      if (*isNull) return Variant(Bstr());
      if (auto text = in.Text()) return Variant(Bstr(std::move(*text)));
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

HRESULT WriteValue(Writer& out, const Variant& value) {
  // The type code is written before the switch, so an unsupported type has already written it by
  // the time DISP_E_BADVARTYPE comes back.
  out.Put(static_cast<std::uint16_t>(value.Type()));
  switch (value.Type()) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_I2:
      out.Put(value.I2());
      break;
    case VT_I4:
      out.Put(value.I4());
      break;
    case VT_UI4:
      out.Put(value.UI4());
      break;
    case VT_I8:
      out.Put(value.I8());
      break;
    case VT_R8:
      out.Put(value.R8());
      break;
    case VT_BOOL:
      out.Put(value.Bool());
      break;
    case VT_UI1: {
      Variant byte;
      // The byte is read out through a conversion to a 32-bit integer and written as a single
      // byte, the size ReadValue reads for this type.
      value.ChangeType(VT_I4, byte);
      out.Put(static_cast<std::uint8_t>(byte.I4()));
      break;
    }
    case VT_BSTR:
      out.Put(static_cast<std::uint8_t>(value.String().IsNull() ? 1 : 0));
      if (!value.String().IsNull()) out.Text(value.String().View());
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

}  // namespace

const Guid& IPersistStream::Iid() {
  static const Guid iid = ParseGuidLiteral("{00000109-0000-0000-C000-000000000046}");
  return iid;
}

HRESULT SavePropertyBag(const PropertyBag& bag, IStream& stream) {
  for (const auto& [name, value] : bag.Entries()) {
    const VarType type = value.Type();
    // Interface values are rejected before any byte is written. Other unsupported types are found
    // only while writing, after the earlier entries are already in the stream.
    if (type == VT_DISPATCH || type == VT_UNKNOWN) return DISP_E_BADVARTYPE;
  }
  Writer out(stream);
  out.Bytes(kMagic.data(), kMagic.size());
  out.Put(static_cast<std::uint32_t>(bag.Entries().size()));
  for (const auto& [name, value] : bag.Entries()) {
    out.Text(name);
    if (const HRESULT hr = WriteValue(out, value); Failed(hr)) return hr;
  }
  // WriteValue does not see stream failures, so the Writer's stored result decides the outcome.
  return out.Result();
}

HRESULT LoadPropertyBag(IStream& stream, PropertyBag& bag) {
  Reader in(stream);
  std::array<std::uint8_t, 4> magic{};
  if (!in.Bytes(magic.data(), magic.size())) return STG_E_READFAULT;
  // A wrong signature is reported as another format, distinct from a truncated read.
  if (magic != kMagic) return STG_E_INVALIDHANDLE;
  const auto count = in.Get<std::uint32_t>();
  if (!count || *count > kMaxEntries) return STG_E_READFAULT;
  // Entries go into a separate bag that replaces `bag` only after every entry has been read, so
  // any failure leaves the caller's bag as it was. A name that appears twice in the data keeps its
  // first position and takes its last value.
  PropertyBag loaded;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto name = in.Text();
    if (!name) return STG_E_READFAULT;
    auto value = ReadValue(in);
    if (!value) return STG_E_READFAULT;
    loaded.Write(*name, std::move(*value));
  }
  bag = std::move(loaded);
  return S_OK;
}

}  // namespace com
