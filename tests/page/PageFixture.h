#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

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
    QSignalSpy loaded(&host_->Page(), &QWebEnginePage::loadFinished);
    host_->Load(QUrl(Address(page)));
    if (!loaded.wait(30000) || !loaded.takeFirst().at(0).toBool()) return false;
    return WaitFor(
        [&] { return host_->Document() && host_->Document()->Controls().size() >= controls; });
  }

  // The value of a script expression, through JSON so that types survive.
  QString Eval(const QString& expression) {
    return host_->RunAndWait(QStringLiteral("JSON.stringify(%1)").arg(expression)).toString();
  }

  testsupport::TempFolder folder_;
  std::unique_ptr<upload::testing::Receiver> receiver_;
  std::unique_ptr<page::PageHost> host_;
};

}  // namespace pagetest
