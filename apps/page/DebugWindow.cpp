/*
 * Shows HTML in a view that deletes itself on close, backed by a profile it creates and deletes
 * itself. The window title follows the page's title.
 */
#include "apps/page/DebugWindow.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace page {

namespace {
constexpr QSize kWindowSize(640, 480);
}

DebugWindow::DebugWindow(const QString& html) : profile_(new QWebEngineProfile()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("SendoraDebugWindow"));
  setPage(new QWebEnginePage(profile_, this));
  resize(kWindowSize);
  setHtml(html, QUrl(QStringLiteral("about:blank")));
  connect(page(), &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
}

DebugWindow::~DebugWindow() {
  // The page must go before its profile.
  delete page();
  // The profile has no Qt parent, so the destructor frees it, after the page that uses it.
  delete profile_;
}

}  // namespace page
