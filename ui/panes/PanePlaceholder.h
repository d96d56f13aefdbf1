#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/Accessibility.h"

namespace ui {

// What a pane shows instead of its items: "Loading files..." while it is being filled, and
// "Drop files here" while an upload pane is empty. Mouse and drops pass through to the pane.
class PanePlaceholder final : public QWidget, public PaintedRole {
 public:
  explicit PanePlaceholder(QWidget* parent);
  QAccessible::Role AccessibleRole() const override { return QAccessible::StaticText; }

  void SetText(const QString& text, const QColor& background);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor background_;
};

}  // namespace ui
