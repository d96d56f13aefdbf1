#pragma once

#include <QColor>
#include <QProgressBar>
#include <QRect>
#include <QWidget>

#include "ui/Accessibility.h"

namespace ui {

// The strip at the bottom of the control: a progress bar on the left, a middle text and the
// selected-files text on the right, in parts of 4 : 1 : 4.
class StatusPane final : public QWidget, public PaintedRole {
 public:
  QAccessible::Role AccessibleRole() const override { return QAccessible::StatusBar; }
  static constexpr int kProgressMaximum = 10000;

  struct Parts {
    QRect progressBar;
    QRect middleText;
    QRect rightText;
  };
  // The parts of a strip `width` × `height` pixels.
  static Parts PartsFor(int width, int height);

  explicit StatusPane(QWidget* parent);

  void SetBackground(QColor color);
  QColor Background() const { return background_; }

  // The bar at `value` of `total` (kept in 0..10000); shown until ResetProgress.
  void SetProgress(qint64 value, qint64 total);
  void ResetProgress();
  QProgressBar& ProgressBar() { return *bar_; }

  // The selected-files text on the right and the middle text; each shown until hidden.
  void SetRightText(const QString& text);
  void HideRightText();
  QString RightText() const { return right_shown_ ? right_ : QString(); }
  void SetMiddleText(const QString& text);
  void HideMiddleText();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Tell();

  QProgressBar* bar_;
  // Until the control gives its own colour.
  QColor background_{0xc3, 0xda, 0xf9};
  QString middle_;
  QString right_;
  bool middle_shown_ = false;
  bool right_shown_ = false;
  int last_position_ = -1;
};

}  // namespace ui
