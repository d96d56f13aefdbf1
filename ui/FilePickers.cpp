#include "ui/FilePickers.h"

#include <QCheckBox>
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
  if (!request.initialFolder.empty()) dialog.setDirectory(QtPath(request.initialFolder));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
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
  if (!request.initialFolder.empty()) {
    const std::filesystem::path folder = request.initialFolder;
    dialog.setDirectory(QtPath(folder.parent_path()));
    dialog.selectFile(QtPath(folder));
  }
  auto* include = new QCheckBox(QString::fromStdU16String(request.includeSubfoldersText), &dialog);
  include->setObjectName(QLatin1String(kIncludeSubfoldersName));
  include->setChecked(false);
  // Qt's own dialog lays itself out on a grid; the box goes on a row of its own below it.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    grid->addWidget(include, grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Sendora::FolderPick{FilePath(dialog.selectedFiles().front()), include->isChecked()};
}

}  // namespace ui
