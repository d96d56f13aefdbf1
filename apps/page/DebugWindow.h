#pragma once

#include <QWebEngineView>

class QWebEngineProfile;

namespace page {

// The server's answer to a failed upload shown as a page, in a window of its own. It runs in
// a profile of its own without the bridge, so whatever the answer holds cannot reach the
// controls or the visitor's cookies.
class DebugWindow final : public QWebEngineView {
  Q_OBJECT

 public:
  explicit DebugWindow(const QString& html);
  ~DebugWindow() override;

 private:
  QWebEngineProfile* profile_;
};

}  // namespace page
