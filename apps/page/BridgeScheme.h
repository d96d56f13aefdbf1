#pragma once

#include <QByteArray>

namespace page {

// The URL scheme page script reaches the host's controls through ("sendora:bridge?q=...").
inline const QByteArray kBridgeScheme = QByteArrayLiteral("sendora");
// The same for a page opened as a file, which the engine lets reach local schemes only; web
// pages cannot reach it.
inline const QByteArray kLocalBridgeScheme = QByteArrayLiteral("sendora-local");

// Registers the scheme with the browser engine: secure, reachable from any page (the host
// refuses other origins itself), outside the page's content security policy. Must run before
// the QApplication is made.
void RegisterBridgeScheme();

}  // namespace page
