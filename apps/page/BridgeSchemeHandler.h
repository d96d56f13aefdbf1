#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace page {

class PageHost;

// Answers the bridge script's requests at once, from the host's controls. A request that
// does not come from the page the host shows is refused.
class BridgeSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit BridgeSchemeHandler(PageHost& host);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  PageHost& host_;
};

}  // namespace page
