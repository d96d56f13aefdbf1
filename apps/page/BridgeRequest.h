#pragma once

#include <QJsonObject>
#include <QUrl>
#include <optional>

namespace page {

// The request a bridge address carries ("sendora:bridge?q=<JSON object>"); nothing when its
// `q` is missing, not JSON or not an object.
std::optional<QJsonObject> BridgeRequestOf(const QUrl& address);

}  // namespace page
