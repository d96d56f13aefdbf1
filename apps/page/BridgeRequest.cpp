/*
 * Takes the fully decoded q query item of a bridge address and parses it as JSON, giving the
 * object, or nothing on a parse error or a value that is not an object.
 */
#include "apps/page/BridgeRequest.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace page {

std::optional<QJsonObject> BridgeRequestOf(const QUrl& address) {
  const QString query = QUrlQuery(address).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
  QJsonParseError error;
  const QJsonDocument request = QJsonDocument::fromJson(query.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !request.isObject()) return std::nullopt;
  return request.object();
}

}  // namespace page
