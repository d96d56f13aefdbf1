#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QUrl>

class QWebEngineCookieStore;

namespace page {

// The cookies of a browser profile as its pages' requests would carry them, HttpOnly ones
// too: the browser engine keeps them in its own process, so the host mirrors its cookie store.
class PageCookies final : public QObject {
  Q_OBJECT

 public:
  explicit PageCookies(QWebEngineCookieStore& store, QObject* parent = nullptr);

  // "name=value; name=value" of the cookies a form POST from `page` to `address` carries,
  // longer paths first; empty when there are none.
  QString CookieTextFor(const QUrl& address, const QUrl& page) const;

  // Same scheme and same registrable domain (by the public suffix list): what browsers count
  // as a same-site request when they choose its cookies. A page that is a file is no site.
  static bool IsSameSite(const QUrl& address, const QUrl& page);

 private:
  void Add(const QNetworkCookie& cookie);
  void Remove(const QNetworkCookie& cookie);

  QList<QNetworkCookie> cookies_;
};

}  // namespace page
