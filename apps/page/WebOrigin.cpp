/*
 * Computes a browser-style origin for an address and decides whether a page may read a
 * cross-origin answer, given the request's redirect path and the raw response headers.
 * MayReadAnswer calls WebOrigin for each hop and uses HeaderValues to pull the allow headers out
 * of the raw block.
 */
#include "apps/page/WebOrigin.h"

#include <QStringList>
#include <algorithm>

namespace page {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

// The values of the header `name` in a raw header block (status line first), one per line.
QStringList HeaderValues(const QString& headers, QStringView name) {
  QStringList values;
  for (const QString& line : headers.split(u'\n')) {
    const qsizetype colon = line.indexOf(u':');
    // A line with no colon (such as the status line) or one that starts with a colon is skipped.
    // compare returns nonzero on a mismatch, so only a case-insensitive match of the trimmed name
    // is kept.
    if (colon <= 0 || QStringView(line).left(colon).trimmed().compare(name, Qt::CaseInsensitive)) {
      continue;
    }
    values.append(line.mid(colon + 1).trimmed());
  }
  return values;
}

}  // namespace

QString WebOrigin(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  const int defaultPort = scheme == u"http" ? kHttpPort : scheme == u"https" ? kHttpsPort : -1;
  // Only http and https addresses with a host have an origin. Any other scheme, or a hostless
  // address, gives "null".
  if (defaultPort < 0 || address.host().isEmpty()) return QStringLiteral("null");
  QString host = address.host(QUrl::FullyEncoded).toLower();
  if (host.contains(u':')) host = u'[' + host + u']';
  QString origin = scheme + QStringLiteral("://") + host;
  const int port = address.port(defaultPort);
  if (port != defaultPort) origin += u':' + QString::number(port);
  return origin;
}

bool MayReadAnswer(const QUrl& page, const QList<QUrl>& path, const QString& headers,
                   bool withCookies) {
  if (path.isEmpty()) return false;
  QString origin = WebOrigin(page);
  const bool stayedHome =
      origin != u"null" && std::all_of(path.begin(), path.end(),
                                       [&](const QUrl& at) { return WebOrigin(at) == origin; });
  if (stayedHome) return true;
  // Each hop from a foreign origin to a different one taints the origin. If page A posts to B and
  // B redirects to C, the step from B to C sets the origin to "null".
  for (qsizetype i = 1; i < path.size(); ++i) {
    const QString from = WebOrigin(path[i - 1]);
    if (from != origin && from != WebOrigin(path[i])) origin = QStringLiteral("null");
  }
  // One value exactly: a list, or the header twice, lets nobody read.
  const QStringList allowed = HeaderValues(headers, u"Access-Control-Allow-Origin");
  if (allowed.size() != 1) return false;
  // A wildcard lets only requests sent without cookies read the answer.
  if (allowed.front() == u"*") return !withCookies;
  if (allowed.front() != origin) return false;
  return !withCookies ||
         HeaderValues(headers, u"Access-Control-Allow-Credentials") == QStringList{"true"};
}

}  // namespace page
