/*
 * Reads and stores the desktop send address as one text value under a fixed key in the current
 * user's registry hive, and decides whether a text is an absolute http or https address with a
 * host. Read and write failures become a line on standard error and an empty or false result
 * instead of an exception.
 */
#include "apps/sendora/DesktopAddress.h"

#include <QUrl>
#include <cstdio>
#include <exception>

#include "platform/registry/RegistryHive.h"

namespace sendora_cli {
namespace {

constexpr std::u16string_view kKey = u"Software\\Tarvix\\Sendora3\\Desktop";
constexpr std::u16string_view kValue = u"Action";

}  // namespace

bool DesktopAddress::IsUsable(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
         !url.host().isEmpty();
}

std::optional<QString> DesktopAddress::Remembered() {
  try {
    const auto hive = registry::RegistryHive::Read(registry::Hive::CurrentUser);
    const std::optional<std::u16string> text = hive.GetText(kKey, kValue);
    // A stored value that is no longer usable is treated as if nothing was remembered.
    if (text && IsUsable(QString::fromStdU16String(*text))) {
      return QString::fromStdU16String(*text);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sendora window: the address to send to cannot be read: %s\n",
                 error.what());
  }
  return std::nullopt;
}

bool DesktopAddress::Remember(const QString& address) {
  try {
    // SetValue and Commit both run inside the try, so a failure in either returns false.
    auto hive = registry::RegistryHive::Change(registry::Hive::CurrentUser);
    hive.SetValue(kKey, kValue, address.toStdU16String());
    hive.Commit();
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sendora window: the address to send to cannot be remembered: %s\n",
                 error.what());
    return false;
  }
}

}  // namespace sendora_cli
