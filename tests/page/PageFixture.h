#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "apps/page/PageHost.h"
#include "tests/support/TestSupport.h"
#include "upload/testing/Receiver.h"

namespace pagetest {

inline QString Json(const QJsonArray& values) {
  return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

// One value as a script literal.
inline QString Js(const QJsonValue& value) {
  return Json({value}).mid(1).chopped(1);
}

// Waits in the event loop until `done` holds or `limitMs` passes.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QTest::qWait(20);
  }
  return true;
}

// A page host with an empty registry (the host registers the shipped module itself) and a
// receiver that serves the test pages and stores what is posted to it.
class PageFixture : public ::testing::Test {
 protected:
  static constexpr int kAnswerLimitMs = 30000;

  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    upload::testing::ReceiverOptions options;
    options.dir = folder_ / "received";
    options.pagesDir = PagesDir();
    Configure(options);
    receiver_ = std::make_unique<upload::testing::Receiver>(options);
    receiver_->Start();
    host_ = std::make_unique<page::PageHost>(QString());
    host_->View().resize(800, 600);
    host_->View().show();
  }

  void TearDown() override {
    host_.reset();
    receiver_->Stop();
  }

  // A fixture that needs another receiver changes its options here.
  virtual void Configure(upload::testing::ReceiverOptions&) const {}

  virtual std::filesystem::path PagesDir() const {
    return std::filesystem::path(SENDORA_SOURCE_DIR) / "tests" / "data" / "pages";
  }

  QString Address(const QString& page) const {
    return QString::fromStdString(receiver_->BaseUrl()) + u'/' + page;
  }

  // Loads a page and waits until its controls exist.
  bool Open(const QString& page, std::size_t controls = 1) {
    return OpenAt(QUrl(Address(page)), controls);
  }
  bool OpenAt(const QUrl& address, std::size_t controls = 1) {
    const QString before = host_->Document() ? host_->Document()->Token() : QString();
    QSignalSpy loaded(&host_->Page(), &QWebEnginePage::loadFinished);
    host_->Load(address);
    if (!loaded.wait(30000) || !loaded.takeFirst().at(0).toBool()) return false;
    // The new page's document, not the one before it.
    return WaitFor([&] {
      return host_->Document() && host_->Document()->Token() != before &&
             host_->Document()->Controls().size() >= controls;
    });
  }

  // The value of a script expression, through JSON so that types survive; `undefined` gives
  // an empty text. The host's own wait gives up after a few seconds with an empty answer, which
  // a busy machine can reach and a test could not tell from `undefined`: this one waits as long
  // as a page load may take and fails the test when no answer comes.
  QString Eval(const QString& expression) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    host_->Page().runJavaScript(QStringLiteral("JSON.stringify(%1)").arg(expression),
                                [answer](const QVariant& value) { *answer = value; });
    if (!WaitFor([&] { return answer->has_value(); }, kAnswerLimitMs)) {
      ADD_FAILURE() << "The page did not answer " << expression.toStdString();
      return QStringLiteral("<no answer>");
    }
    return (*answer)->toString();
  }

  // Answers the file dialog with `file` as a visitor would: by choosing its entry in the list
  // once the dialog has read the folder (typing the name would not do: in a dialog that takes
  // several files, quotes in the line split it into names). Anything else that turns up modal,
  // such as Qt's "file not found" box, is closed and counted, and the dialog is given up on
  // after `limitMs`, so that a failure fails the test instead of hanging it.
  void PickWhenAsked(const std::filesystem::path& file, int limitMs = 20000) {
    auto* timer = new QTimer(host_.get());
    auto* clock = new QElapsedTimer();
    clock->start();
    QObject::connect(timer, &QTimer::destroyed, [clock] { delete clock; });
    const QString name = QString::fromStdString(file.filename().string());
    const QString folder = QString::fromStdString(file.parent_path().string());
    // Each call answers one dialog: a timer left running would answer the next one too.
    QObject::connect(timer, &QTimer::timeout, [this, timer, name, folder, clock, limitMs] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        ++unexpected_modals_;
        modal->close();
        return;
      }
      if (clock->elapsed() > limitMs) {
        timer->stop();
        timer->deleteLater();
        dialog->reject();
        return;
      }
      if (dialog->directory().absolutePath() != folder) {
        dialog->setDirectory(folder);
        return;
      }
      auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
      if (!list || !list->model()) return;
      const QModelIndexList found =
          list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, name,
                               1, Qt::MatchExactly);
      if (found.isEmpty()) return;
      list->selectionModel()->select(
          found.front(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      timer->stop();
      timer->deleteLater();
      // Through QDialog: the file dialog keeps its own accept protected.
      static_cast<QDialog*>(dialog)->accept();
    });
    timer->start(50);
  }

  testsupport::TempFolder folder_;
  std::unique_ptr<upload::testing::Receiver> receiver_;
  std::unique_ptr<page::PageHost> host_;
  // Modal windows other than the file dialog that PickWhenAsked had to close.
  int unexpected_modals_ = 0;
};

}  // namespace pagetest
