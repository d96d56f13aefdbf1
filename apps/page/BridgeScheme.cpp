/*
 * Registers the two bridge schemes with the web engine. Both use path syntax and the same flags,
 * and the local one is also marked as local.
 */
#include "apps/page/BridgeScheme.h"

#include <QWebEngineUrlScheme>

namespace page {

void RegisterBridgeScheme() {
  // A later call finds the scheme already known and returns at once, so both schemes are
  // registered only once.
  if (QWebEngineUrlScheme::schemeByName(kBridgeScheme).name() == kBridgeScheme) return;
  QWebEngineUrlScheme scheme(kBridgeScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
  QWebEngineUrlScheme local(kLocalBridgeScheme);
  local.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  local.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                 QWebEngineUrlScheme::ContentSecurityPolicyIgnored |
                 QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(local);
}

}  // namespace page
