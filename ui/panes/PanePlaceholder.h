#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace ui {

// What a pane shows instead of its items: "Loading files..." while it is being filled, and
// "Drop files here" while an upload pane is empty. Mouse and drops pass through to the pane.
class PanePlaceholder final : public QWidget {
 public:
  explicit PanePlaceholder(QWidget* parent);

  void SetText(const QString& text, const QColor& background);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor background_;
};

}  // namespace ui
