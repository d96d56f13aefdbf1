#include "ui/panes/PaneTransfer.h"

#include <QList>
#include <QUrl>

namespace ui {
namespace {

const QString kCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

}  // namespace

std::unique_ptr<QMimeData> MakeFileMimeData(const std::vector<std::filesystem::path>& files,
                                            bool forClipboard) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const auto& file : files)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
  data->setUrls(urls);
  if (forClipboard) {
    // Always "copy": taking a file off the upload list must never let a file manager move
    // the visitor's file away.
    QByteArray copied = "copy";
    for (const QUrl& url : urls) copied += '\n' + url.toEncoded();
    data->setData(kCopiedFilesFormat, copied);
  }
  return data;
}

std::vector<std::filesystem::path> FilesOf(const QMimeData& data) {
  std::vector<std::filesystem::path> files;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  }
  return files;
}

}  // namespace ui
