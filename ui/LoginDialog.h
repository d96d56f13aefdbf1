#pragma once

#include <QDialog>
#include <optional>

#include "platform/net/RequestEvents.h"

class QLineEdit;

namespace ui {

// The dialog a server or a proxy that wants a login opens over the control: what asks, a
// user name and a hidden password, OK and Cancel. The password is never shown and leaves
// the dialog only through Ask.
class LoginDialog final : public QDialog {
 public:
  LoginDialog(const net::LoginPrompt& prompt, QWidget* parent);
  ~LoginDialog() override;

  // Runs the dialog modally; nothing when the visitor cancels.
  static std::optional<net::Credentials> Ask(const net::LoginPrompt& prompt, QWidget* parent);

  QLineEdit& UserName() const { return *user_; }
  QLineEdit& Password() const { return *password_; }

 private:
  QLineEdit* user_;
  QLineEdit* password_;
};

}  // namespace ui
