/*
 * Reads and writes binary registry values and turns every failure into a Pixova exception carrying
 * E_FAIL and one of two fixed messages. A read opens the hive with Read, checks that the key
 * exists, then fetches the value and requires it to hold bytes; the hive is open only for that
 * call. A write opens the hive with Change, which takes its lock, creates the key, sets the value
 * and commits. The lock ends when the local hive is destroyed.
 */
#include "platform/registry/RegistryWorks.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "pixova/ErrorHandling/Raise.h"
#include "platform/com/HResult.h"

namespace registry {
namespace {

constexpr std::u16string_view kKeyError = u"Unable to open registry key.";
constexpr std::u16string_view kValueError = u"Unable to read registry value.";
constexpr std::u16string_view kSizeError = u"The size of data to read must be greater than 0.";

// All failures here share E_FAIL, so only the message tells a missing key from a bad value.
[[noreturn]] void Fail(std::u16string_view message, Pixova::Location where = {}) {
  Pixova::Raise(Pixova::Exception(com::E_FAIL, message, where));
}

// The key's hive, read; a hive file that cannot be read is a key that cannot be opened.
RegistryHive OpenForQuery(Hive hive, std::u16string_view key) {
  // Held in an optional because RegistryHive has no default constructor and no move assignment, so
  // it must be built in place inside the try.
  std::optional<RegistryHive> opened;
  try {
    opened.emplace(RegistryHive::Read(hive));
  } catch (const std::exception&) {
    // Any std::exception from reading the hive file is reported like a missing key.
    Fail(kKeyError);
  }
  if (!opened->KeyExists(key)) Fail(kKeyError);
  return std::move(*opened);
}

// The returned reference points into `holder`, so each caller keeps its own holder alive while it
// uses the bytes. A missing value and a text or number value both fail with kValueError.
const std::vector<std::uint8_t>& BinaryValue(const RegistryHive& opened, std::u16string_view key,
                                             std::u16string_view name,
                                             std::optional<RegistryValue>& holder) {
  holder = opened.GetValue(key, name);
  const auto* bytes = holder ? std::get_if<std::vector<std::uint8_t>>(&*holder) : nullptr;
  if (!bytes) Fail(kValueError);
  return *bytes;
}

}  // namespace

void RegistryWorks::GetRegDataSize(Hive hive, std::u16string_view key, std::u16string_view name,
                                   std::uint32_t* size) {
  // Arguments are checked before the hive file is opened.
  if (!size) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pSize"));
  const RegistryHive opened = OpenForQuery(hive, key);
  std::optional<RegistryValue> holder;
  *size = static_cast<std::uint32_t>(BinaryValue(opened, key, name, holder).size());
}

void RegistryWorks::ReadRegData(std::uint32_t size, Hive hive, std::u16string_view key,
                                std::u16string_view name, std::uint8_t* data) {
  if (!data) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pData"));
  if (size == 0) Pixova::Raise(Pixova::ArgumentException(u"uintDataSize", kSizeError));
  // This opens the hive a second time; the size read earlier may be stale if another process wrote
  // in between, and the copy below is bounded either way.
  const RegistryHive opened = OpenForQuery(hive, key);
  std::optional<RegistryValue> holder;
  const std::vector<std::uint8_t>& bytes = BinaryValue(opened, key, name, holder);
  // Copies the smaller of the two sizes. A 10-byte value read with size 4 fills 4 bytes; read with
  // size 16, it fills 10 and leaves the rest of `data` untouched.
  std::copy_n(bytes.begin(), std::min<std::size_t>(size, bytes.size()), data);
}

void RegistryWorks::WriteRegData(const std::uint8_t* data, Hive hive, std::u16string_view key,
                                 std::u16string_view name, std::uint32_t size) {
  if (!data) Pixova::Raise(Pixova::ArgumentNullPointerException(u"pData"));
  if (size == 0) Pixova::Raise(Pixova::ArgumentException(u"uintDataSize", kSizeError));
  // Two try blocks keep the messages apart: opening or creating the key fails as kKeyError,
  // storing or committing fails as kValueError.
  std::optional<RegistryHive> opened;
  try {
    opened.emplace(RegistryHive::Change(hive));
    opened->CreateKey(key);
  } catch (const std::exception&) {
    Fail(kKeyError);
  }
  try {
    opened->SetValue(key, name, std::vector<std::uint8_t>(data, data + size));
    // Without Commit the value exists only in memory and is lost when `opened` is destroyed. The
    // std::system_error that Commit raises is caught above as a std::exception.
    opened->Commit();
  } catch (const std::exception&) {
    // The words are the ones callers have always matched on.
    Fail(kValueError);
  }
}

}  // namespace registry
