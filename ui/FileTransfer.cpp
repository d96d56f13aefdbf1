/*
 * Converts between file lists, pictures and the desktop's clipboard data. Outgoing files become
 * file URLs, plus a copied-files entry when they are meant for the clipboard. Incoming data yields
 * its local files, or a picture copied row by row into the panes' preview layout. DesktopClipboard
 * joins these helpers to the application clipboard.
 */
#include "ui/FileTransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QList>
#include <QUrl>
#include <cstring>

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
    // URLs that are not local files are skipped rather than failing the whole list.
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  }
  return files;
}

std::optional<selection::Preview> PixelsOf(const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  // 32 bits a pixel in memory order blue, green, red, alpha on the little-endian machines
  // the control runs on, as the panes' previews.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  selection::Preview pixels;
  pixels.size = {rgb.width(), rgb.height()};
  pixels.originalSize = pixels.size;
  // Four bytes a pixel with no row padding: a 3×2 picture needs 24 bytes, and each row copies 12
  // from its scan line.
  const auto rowBytes = static_cast<std::size_t>(rgb.width()) * 4;
  pixels.pixels.resize(rowBytes * static_cast<std::size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    std::memcpy(pixels.pixels.data() + rowBytes * static_cast<std::size_t>(y), rgb.constScanLine(y),
                rowBytes);
  }
  return pixels;
}

void DesktopClipboard::PutFiles(const std::vector<std::filesystem::path>& files) {
  // The clipboard takes ownership of the data, hence the release.
  QApplication::clipboard()->setMimeData(MakeFileMimeData(files, true).release());
}

std::vector<std::filesystem::path> DesktopClipboard::Files() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data ? FilesOf(*data) : std::vector<std::filesystem::path>{};
}

std::optional<selection::Preview> DesktopClipboard::Picture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  // An empty clipboard, or one without an image, yields no picture.
  if (!data || !data->hasImage()) return std::nullopt;
  return PixelsOf(qvariant_cast<QImage>(data->imageData()));
}

}  // namespace ui
