#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace page {

// The origin of an address as a browser writes it: "scheme://host" with ":port" only when the
// port is not the scheme's own; "null" for an address that has none (a file, data:).
QString WebOrigin(const QUrl& address);

// Whether a page at `page` may read the answer with the response header block `headers` that
// the request reached through `path` (the address posted to, then where each redirect led),
// as the browser lets a fetch from the page read it. A request that never left the page's
// origin may; any other needs an answer whose single Access-Control-Allow-Origin names the
// page's origin or, for a request without cookies, is "*"; with cookies,
// Access-Control-Allow-Credentials must say "true" as well. A redirect from another origin
// to a third one leaves the request with the origin "null", which the answer must name.
bool MayReadAnswer(const QUrl& page, const QList<QUrl>& path, const QString& headers,
                   bool withCookies);

}  // namespace page
