#include "apps/page/PageCookies.h"

#include <QDateTime>
#include <QWebEngineCookieStore>
#include <algorithm>

namespace page {
namespace {

bool DomainMatches(const QNetworkCookie& cookie, const QString& host) {
  QString domain = cookie.domain();
  if (domain.isEmpty()) return false;
  // A domain without a leading dot is host-only: the engine reports it as the host itself.
  if (!domain.startsWith(u'.')) return host.compare(domain, Qt::CaseInsensitive) == 0;
  domain = domain.mid(1);
  return host.compare(domain, Qt::CaseInsensitive) == 0 ||
         host.endsWith(u'.' + domain, Qt::CaseInsensitive);
}

bool PathMatches(const QNetworkCookie& cookie, const QString& path) {
  const QString cookiePath = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
  if (path == cookiePath) return true;
  return path.startsWith(cookiePath) &&
         (cookiePath.endsWith(u'/') || path.at(cookiePath.size()) == u'/');
}

}  // namespace

PageCookies::PageCookies(QWebEngineCookieStore& store, QObject* parent) : QObject(parent) {
  connect(&store, &QWebEngineCookieStore::cookieAdded, this, &PageCookies::Add);
  connect(&store, &QWebEngineCookieStore::cookieRemoved, this, &PageCookies::Remove);
  store.loadAllCookies();
}

void PageCookies::Add(const QNetworkCookie& cookie) {
  Remove(cookie);
  cookies_.append(cookie);
}

void PageCookies::Remove(const QNetworkCookie& cookie) {
  cookies_.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

QString PageCookies::CookieTextFor(const QUrl& address) const {
  const QString host = address.host();
  const QString path = address.path().isEmpty() ? QStringLiteral("/") : address.path();
  const bool secure = address.scheme() == u"https";
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<QNetworkCookie> sent;
  for (const QNetworkCookie& cookie : cookies_) {
    if (!DomainMatches(cookie, host) || !PathMatches(cookie, path)) continue;
    if (cookie.isSecure() && !secure) continue;
    if (!cookie.isSessionCookie() && cookie.expirationDate() <= now) continue;
    sent.append(cookie);
  }
  std::stable_sort(sent.begin(), sent.end(), [](const QNetworkCookie& a, const QNetworkCookie& b) {
    return a.path().size() > b.path().size();
  });
  QStringList pairs;
  for (const QNetworkCookie& cookie : sent) {
    pairs.append(QString::fromUtf8(cookie.name()) + u'=' + QString::fromUtf8(cookie.value()));
  }
  return pairs.join(QStringLiteral("; "));
}

}  // namespace page
