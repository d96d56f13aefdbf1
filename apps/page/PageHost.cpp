#include "apps/page/PageHost.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "apps/page/BridgeScheme.h"
#include "apps/page/BridgeSchemeHandler.h"
#include "apps/page/DebugWindow.h"

namespace page {
namespace {

// How long the host waits for the page to answer a question outside a call.
constexpr int kPageAnswerTimeoutMs = 5000;

QString OriginOf(const QUrl& address) {
  if (address.scheme() == u"file") return QStringLiteral("file://");
  QString origin = address.scheme() + QStringLiteral("://") + address.host();
  if (address.port() != -1) origin += u':' + QString::number(address.port());
  return origin;
}

QString BridgeScriptSource() {
  QFile file(QStringLiteral(":/sendora/bridge.js"));
  file.open(QIODevice::ReadOnly);
  return QString::fromUtf8(file.readAll());
}

}  // namespace

PageHost::PageHost(const QString& profileName)
    : profile_(profileName.isEmpty() ? new QWebEngineProfile()
                                     : new QWebEngineProfile(profileName)),
      page_(new QWebEnginePage(profile_)),
      view_(std::make_unique<QWebEngineView>()) {
  scheme_handler_ = new BridgeSchemeHandler(*this);
  profile_->installUrlSchemeHandler(kBridgeScheme, scheme_handler_);
  profile_->installUrlSchemeHandler(kLocalBridgeScheme, scheme_handler_);
  cookies_ = new PageCookies(*profile_->cookieStore(), this);

  QWebEngineScript bridge;
  bridge.setName(QStringLiteral("sendora-bridge"));
  bridge.setSourceCode(BridgeScriptSource());
  bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bridge.setWorldId(QWebEngineScript::MainWorld);
  // Frames run no bridge: only the page itself embeds controls.
  bridge.setRunsOnSubFrames(false);
  profile_->scripts()->insert(bridge);

  view_->setPage(page_);
  // A new top-level document is on its way: the one moment an open is taken. Not cleared
  // when a load ends: the end of a load that another one replaced can come after the new
  // one's start, and would refuse the new page its controls.
  connect(page_, &QWebEnginePage::loadStarted, this, [this] { open_expected_ = true; });
}

PageHost::~PageHost() {
  document_.reset();
  for (const auto& window : debug_windows_) delete window.data();
  view_.reset();
  // The page must go before its profile.
  delete page_;
  profile_->removeUrlSchemeHandler(scheme_handler_);
  delete profile_;
}

QList<DebugWindow*> PageHost::DebugWindows() const {
  QList<DebugWindow*> open;
  for (const auto& window : debug_windows_) {
    if (window) open.append(window.data());
  }
  return open;
}

void PageHost::Load(const QUrl& address) {
  page_->load(address);
}

bool PageHost::IsPageOrigin(const QUrl& initiator) const {
  // Files are all one origin, "file://": a frame of another file passes here, and the
  // document token keeps it out.
  return initiator.isValid() && OriginOf(initiator) == OriginOf(page_->url());
}

QJsonObject PageHost::Answer(const QJsonObject& request) {
  const QString token = request.value("doc").toString();
  if (request.value("op").toString() == u"open") {
    // Only the view's new document opens: its bridge asks before any script of its own runs,
    // so before it can have frames. Any later open (a frame of the same origin, the page
    // itself again) changes nothing.
    if (!open_expected_) return {{"ok", false}, {"error", QStringLiteral("Not a new page")}};
    open_expected_ = false;
    // A new document replaces the one before it, with all its controls.
    document_.reset();
    document_ = std::make_unique<PageDocument>(*this, token);
    return {{"ok", true}};
  }
  if (!document_ || document_->Token() != token) {
    return {{"ok", false}, {"error", QStringLiteral("The page has gone")}};
  }
  return document_->Answer(request);
}

void PageHost::AfterAnswer() {
  if (document_) document_->DeliverHeldEvents();
}

QVariant PageHost::RunAndWait(const QString& script) {
  QEventLoop loop;
  QVariant result;
  QPointer<QEventLoop> waiting(&loop);
  page_->runJavaScript(script, [&result, waiting](const QVariant& value) {
    if (!waiting) return;
    result = value;
    waiting->quit();
  });
  QTimer::singleShot(kPageAnswerTimeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

void PageHost::ShowDebugPage(const QString& html) {
  auto* window = new DebugWindow(html);
  debug_windows_.append(window);
  window->show();
  emit debugWindowOpened(window);
}

}  // namespace page
