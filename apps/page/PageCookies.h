#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QUrl>

class QWebEngineCookieStore;

namespace page {

// The cookies of a browser profile as a page's document would send them, HttpOnly ones too:
// the browser engine keeps them in its own process, so the host mirrors its cookie store.
class PageCookies final : public QObject {
  Q_OBJECT

 public:
  explicit PageCookies(QWebEngineCookieStore& store, QObject* parent = nullptr);

  // "name=value; name=value" of the cookies a request to `address` carries, longer paths
  // first; empty when there are none.
  QString CookieTextFor(const QUrl& address) const;

 private:
  void Add(const QNetworkCookie& cookie);
  void Remove(const QNetworkCookie& cookie);

  QList<QNetworkCookie> cookies_;
};

}  // namespace page
