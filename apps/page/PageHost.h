#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <memory>

#include "apps/page/PageCookies.h"
#include "apps/page/PageDocument.h"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace page {

class BridgeSchemeHandler;
class DebugWindow;

// The browser that hosts the controls: a view over a persistent profile whose pages run the
// bridge script, the scheme the script reaches the controls through, and the page services.
class PageHost final : public QObject {
  Q_OBJECT

 public:
  // `profileName` names the profile's storage (cookies last between runs); an empty name
  // keeps everything in memory.
  explicit PageHost(const QString& profileName = QStringLiteral("sendora-page"));
  ~PageHost() override;

  QWebEngineView& View() { return *view_; }
  QWebEnginePage& Page() { return *page_; }
  PageCookies& Cookies() { return *cookies_; }
  // The document the view shows, once its bridge script has started.
  PageDocument* Document() { return document_.get(); }
  // The debug windows opened so far that are still open.
  QList<DebugWindow*> DebugWindows() const;

  void Load(const QUrl& address);

  // Whether a request from `initiator` comes from the page the view shows.
  bool IsPageOrigin(const QUrl& initiator) const;
  // One request of the bridge script, answered synchronously.
  QJsonObject Answer(const QJsonObject& request);
  void AfterAnswer();

  // Runs `script` in the page and waits for its result (a nested event loop), for answers
  // the controls need outside a call from script. Invalid when the page did not answer.
  QVariant RunAndWait(const QString& script);
  void ShowDebugPage(const QString& html);

 signals:
  void debugWindowOpened(DebugWindow* window);

 private:
  QWebEngineProfile* profile_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  std::unique_ptr<QWebEngineView> view_;
  BridgeSchemeHandler* scheme_handler_ = nullptr;
  PageCookies* cookies_ = nullptr;
  std::unique_ptr<PageDocument> document_;
  // Whether the view has begun loading a document whose bridge has not opened yet.
  bool open_expected_ = false;
  QList<QPointer<DebugWindow>> debug_windows_;
};

}  // namespace page
