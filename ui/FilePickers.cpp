#include "ui/FilePickers.h"
#include "ui/ModalDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>

namespace ui {
namespace {

QString QtPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::filesystem::path FilePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// Without a folder of its own a dialog would open in the program's working folder, or where
// any dialog of the process was last, which may be another control's: the home folder instead.
void OpenIn(QFileDialog& dialog, const std::filesystem::path& folder) {
  dialog.setDirectory(IsFolder(folder) ? QtPath(folder) : QDir::homePath());
}

}  // namespace

std::optional<std::vector<std::filesystem::path>> FilePickers::PickFiles(
    QWidget* owner, const Sendora::FilePickRequest& request) {
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // The patterns of FileMask as one filter; Qt separates them by blanks.
  const QString patterns =
      QString::fromStdU16String(request.pattern).split(u';', Qt::SkipEmptyParts).join(u' ');
  dialog.setNameFilter(QStringLiteral(" (") + patterns + u')');
  OpenIn(dialog, request.initialFolder);
  if (ExecKeepingFocus(dialog) != QDialog::Accepted) return std::nullopt;
  std::vector<std::filesystem::path> chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(FilePath(file));
  return chosen;
}

std::optional<Sendora::FolderPick> FilePickers::PickFolder(
    QWidget* owner, const Sendora::FolderPickRequest& request) {
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (IsFolder(request.initialFolder)) {
    // In its parent, chosen.
    OpenIn(dialog, request.initialFolder.parent_path());
    dialog.selectFile(QtPath(request.initialFolder));
  } else {
    OpenIn(dialog, {});
  }
  auto* include = new QCheckBox(QString::fromStdU16String(request.includeSubfoldersText), &dialog);
  include->setObjectName(QLatin1String(kIncludeSubfoldersName));
  include->setChecked(false);
  // Qt's own dialog lays itself out on a grid; the box goes on a row of its own below it.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(include, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (ExecKeepingFocus(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return Sendora::FolderPick{FilePath(dialog.selectedFiles().front()), include->isChecked()};
}

}  // namespace ui
