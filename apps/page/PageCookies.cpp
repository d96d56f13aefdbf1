#include "apps/page/PageCookies.h"

#include <libpsl.h>

#include <QDateTime>
#include <QHostAddress>
#include <QWebEngineCookieStore>
#include <algorithm>
#include <memory>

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

bool IsHttp(const QUrl& address) {
  return address.scheme() == u"http" || address.scheme() == u"https";
}

// The registrable domain of the address's host ("example.co.uk" for "www.example.co.uk"), by
// the public suffix list; the host itself for an IP address or a host that has none.
QString SiteOf(const QUrl& address) {
  const QString host = address.host(QUrl::FullyEncoded).toLower();
  if (host.isEmpty() || !QHostAddress(host).isNull()) return host;
  static const std::unique_ptr<psl_ctx_t, decltype(&psl_free)> suffixes(psl_latest(nullptr),
                                                                        &psl_free);
  const QByteArray name = host.toUtf8();
  const char* domain =
      suffixes ? psl_registrable_domain(suffixes.get(), name.constData()) : nullptr;
  return domain ? QString::fromUtf8(domain) : host;
}

}  // namespace

bool PageCookies::IsSameSite(const QUrl& address, const QUrl& page) {
  if (!IsHttp(address) || address.scheme() != page.scheme()) return false;
  const QString site = SiteOf(address);
  return !site.isEmpty() && site == SiteOf(page);
}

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

QString PageCookies::CookieTextFor(const QUrl& address, const QUrl& page) const {
  // A browser sends only SameSite=None cookies with a POST to another site. The engine's store
  // does not tell which cookies those are, so none go to another site: otherwise a script of
  // the page could hand the visitor's HttpOnly cookies to any server by setting Action.
  if (!IsSameSite(address, page)) return {};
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
