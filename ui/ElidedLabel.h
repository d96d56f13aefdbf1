#pragma once

#include <QWidget>

#include "ui/Accessibility.h"

namespace ui {

// One line of text that, when it is too long, loses its middle to an ellipsis, as a path
// does: the start and the file name stay readable. A cut text shows whole as the tooltip.
class ElidedLabel final : public QWidget, public PaintedRole {
 public:
  explicit ElidedLabel(QWidget* parent) : QWidget(parent), PaintedRole(this) {}
  QAccessible::Role AccessibleRole() const override { return QAccessible::StaticText; }

  void SetText(const QString& text);
  const QString& Text() const { return text_; }
  // Whether the text is wider than the label.
  bool IsCut() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The text as it fits.
  QString Shown() const;

  QString text_;
};

}  // namespace ui
