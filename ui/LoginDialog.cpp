/*
 * Builds a login dialog from a server's or proxy's prompt and runs it modally through Ask, which
 * turns the typed name and password into credentials. The explanation is rich text built from
 * escaped prompt fields. The dialog is made on the heap and watched by a QPointer, because its
 * parent may destroy it while it runs.
 */
#include "ui/LoginDialog.h"
#include "ui/ModalDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/InterfaceFont.h"

namespace ui {

namespace {

QString Explanation(const net::LoginPrompt& prompt) {
  // Escaped here because the label takes this text as rich text; the <br> and <b> added below are
  // the markup meant to be rendered.
  const QString realm = QString::fromStdU16String(prompt.realm).toHtmlEscaped();
  QString text = prompt.proxy
                     ? LoginDialog::tr("The proxy server asks for a user name and password.")
                     : LoginDialog::tr("The server %1 asks for a user name and password.")
                           .arg(QString::fromStdU16String(prompt.site).toHtmlEscaped());
  if (!realm.isEmpty())
    text += QStringLiteral("<br>") + LoginDialog::tr("The site says: %1").arg(realm);
  // A refused attempt is stated in bold under the rest of the explanation.
  if (prompt.refused) {
    text += QStringLiteral("<br><b>") +
            LoginDialog::tr("The user name or password was not accepted.") + QStringLiteral("</b>");
  }
  return text;
}

}  // namespace

LoginDialog::LoginDialog(const net::LoginPrompt& prompt, QWidget* parent)
    : QDialog(parent), user_(new QLineEdit(this)), password_(new QLineEdit(this)) {
  setFont(InterfaceFont());
  setWindowTitle(prompt.proxy ? tr("Proxy login") : tr("Login"));
  auto* explanation = new QLabel(Explanation(prompt), this);
  // The site's words are shown as text, never as markup of their own.
  explanation->setTextFormat(Qt::RichText);
  explanation->setWordWrap(true);
  password_->setEchoMode(QLineEdit::Password);
  password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
  auto* form = new QFormLayout;
  form->addRow(tr("&User name:"), user_);
  form->addRow(tr("&Password:"), password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Focus starts in the user name field, so typing can begin at once.
  user_->setFocus();
}

LoginDialog::~LoginDialog() {
  // The typed password goes with the dialog, not into freed memory as it stood.
  password_->setText(QString(password_->text().size(), QChar(u' ')));
  password_->clear();
}

std::optional<net::Credentials> LoginDialog::Ask(const net::LoginPrompt& prompt, QWidget* parent) {
  QPointer<LoginDialog> dialog = new LoginDialog(prompt, parent);
  const bool accepted = ExecKeepingFocus(*dialog) == QDialog::Accepted;
  // The owner may have gone while the dialog was open, and taken the dialog with it.
  if (!dialog) return std::nullopt;
  std::optional<net::Credentials> answer;
  if (accepted) {
    // Both fields are converted with toStdString, that is, to UTF-8.
    answer = net::Credentials(dialog->UserName().text().toStdString(),
                              dialog->Password().text().toStdString());
  }
  // Deleted explicitly because the dialog has a parent and would otherwise live until the parent
  // goes; the destructor then blanks the password field.
  delete dialog.data();
  return answer;
}

}  // namespace ui
