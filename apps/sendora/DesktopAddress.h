#pragma once

#include <QString>
#include <optional>

namespace sendora_cli {

// The address a desktop user sends to from `sendora window`, where no page gives one:
// remembered for the user in their registry hive, from one run to the next.
class DesktopAddress final {
 public:
  // Whether `text` is an address files can be sent to: http or https, with a host.
  static bool IsUsable(const QString& text);

  // The remembered address; none when nothing usable was remembered.
  static std::optional<QString> Remembered();
  // Remembers `address`; false (and a line on standard error) when it cannot be stored.
  static bool Remember(const QString& address);
};

}  // namespace sendora_cli
