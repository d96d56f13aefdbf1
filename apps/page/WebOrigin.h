#pragma once

#include <QString>
#include <QUrl>

namespace page {

// The origin of an address as a browser writes it: "scheme://host" with ":port" only when the
// port is not the scheme's own; "null" for an address that has none (a file, data:).
QString WebOrigin(const QUrl& address);

// Whether a page at `page` may read the answer that came from `answer` with the response
// header block `headers`, as the browser lets a fetch from the page read it: an answer of the
// page's own origin, or one whose single Access-Control-Allow-Origin names the page's origin
// or, for a request without cookies, is "*". With cookies, Access-Control-Allow-Credentials
// must say "true" as well.
bool MayReadAnswer(const QUrl& page, const QUrl& answer, const QString& headers, bool withCookies);

}  // namespace page
