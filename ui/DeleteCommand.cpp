/*
 * Moves the chosen files to the desktop trash once the visitor says yes, one file at a time. It
 * counts the files that went and gathers the names of those that did not into a single warning.
 * Both questions are modal message boxes over the owner, run through ExecKeepingFocus. Each box is
 * held by a QPointer, so the delete after the question only touches a box that still exists.
 */
#include "ui/DeleteCommand.h"
#include "ui/ModalDialog.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

namespace ui {
namespace {

QString NameOf(const std::filesystem::path& file) {
  return QFile::decodeName(QByteArray::fromStdString(file.filename().string()));
}

// Asks before anything moves; the owner may go while the question is open.
bool Confirm(QWidget* owner, const std::vector<std::filesystem::path>& files) {
  QPointer<QMessageBox> box = new QMessageBox(owner);
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(QStringLiteral("Move to Trash"));
  box->setText(files.size() == 1 ? QStringLiteral("Move \"%1\" to the Trash?").arg(NameOf(files[0]))
                                 : QStringLiteral("Move these %1 files to the Trash?")
                                       .arg(static_cast<qulonglong>(files.size())));
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::Yes);
  // Any answer but Yes counts as no, including closing the box.
  const bool yes = ExecKeepingFocus(*box) == QMessageBox::Yes;
  delete box.data();
  return yes;
}

}  // namespace

int DeleteCommand::MoveToTrash(const std::vector<std::filesystem::path>& files) {
  // An empty list asks nothing and reports zero moved.
  if (files.empty() || !Confirm(owner_, files)) return 0;
  int moved = 0;
  QStringList failed;
  for (const auto& file : files) {
    if (QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(file.string())))) {
      ++moved;
    } else {
      // A failure does not stop the loop; later files are still tried.
      failed << NameOf(file);
    }
  }
  if (!failed.isEmpty()) {
    QPointer<QMessageBox> box = new QMessageBox(owner_);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Move to Trash"));
    box->setText(QStringLiteral("These files could not be moved to the Trash:\n%1")
                     .arg(failed.join(QLatin1Char('\n'))));
    box->setStandardButtons(QMessageBox::Ok);
    ExecKeepingFocus(*box);
    delete box.data();
  }
  return moved;
}

}  // namespace ui
