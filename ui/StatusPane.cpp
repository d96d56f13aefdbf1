/*
 * Draws the status strip and holds its progress bar and two texts. PartsFor is the one place the
 * strip is divided: resizeEvent uses it to place the bar, and paintEvent uses it to place the
 * texts. Every change to a text also renames the widget for screen readers through Tell.
 */
#include "ui/StatusPane.h"

#include <QPainter>
#include <algorithm>

namespace ui {
namespace {

constexpr int kLeftWeight = 4;
constexpr int kMiddleWeight = 1;
constexpr int kRightWeight = 4;
constexpr int kWeightSum = kLeftWeight + kMiddleWeight + kRightWeight;

}  // namespace

// Each edge is the previous one plus w times its weight over 9, truncated. Example: w 900, h 20
// gives c1 400, c2 500, c3 900, so the bar is QRect(2,1,396,16), the middle text (402,3,96,16) and
// the right text (502,3,398,16).
StatusPane::Parts StatusPane::PartsFor(int w, int h) {
  const int c1 = w * kLeftWeight / kWeightSum;
  const int c2 = c1 + w * kMiddleWeight / kWeightSum;
  const int c3 = c2 + w * kRightWeight / kWeightSum;
  // Widths and heights are clamped at zero, so a strip too small for the insets yields empty
  // rectangles.
  const auto edges = [](int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
  };
  return {edges(2, 1, c1 - 2, h - 3), edges(c1 + 2, 3, c2 - 2, h - 1), edges(c2 + 2, 3, c3, h - 1)};
}

StatusPane::StatusPane(QWidget* parent)
    : QWidget(parent), PaintedRole(this), bar_(new QProgressBar(this)) {
  bar_->setObjectName(QStringLiteral("StatusProgressBar"));
  bar_->setRange(0, kProgressMaximum);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  // Outside an upload the bar is hidden.
  bar_->hide();
  Tell();
}

void StatusPane::SetBackground(QColor color) {
  background_ = color;
  update();
}

void StatusPane::SetProgress(qint64 value, qint64 total) {
  // The value is scaled to 0..10000 and clamped, so a value past total fills the bar; a zero or
  // negative total gives 0. Example: 3 of 8 gives 3750.
  const int position = total > 0 ? static_cast<int>(std::clamp<qint64>(
                                       value * kProgressMaximum / total, 0, kProgressMaximum))
                                 : 0;
  // The bar is shown before the early return, so repeating the current position still reveals a
  // bar hidden by ResetProgress.
  bar_->show();
  // An unchanged position does not call setValue again.
  if (position == last_position_) return;
  last_position_ = position;
  bar_->setValue(position);
}

void StatusPane::ResetProgress() {
  // Zero matches the bar's value here, so a following SetProgress at 0 only shows the bar.
  last_position_ = 0;
  bar_->setValue(0);
  bar_->hide();
}

void StatusPane::SetRightText(const QString& text) {
  right_ = text;
  right_shown_ = true;
  Tell();
  update();
}

void StatusPane::HideRightText() {
  right_shown_ = false;
  Tell();
  update();
}

void StatusPane::SetMiddleText(const QString& text) {
  middle_ = text;
  middle_shown_ = true;
  Tell();
  update();
}

void StatusPane::HideMiddleText() {
  middle_shown_ = false;
  Tell();
  update();
}

void StatusPane::Tell() {
  // Screen readers read the strip as its shown texts; a change of them is a change of name.
  QStringList shown;
  if (middle_shown_ && !middle_.isEmpty()) shown << middle_;
  if (right_shown_ && !right_.isEmpty()) shown << right_;
  const QString name =
      shown.isEmpty() ? QString::fromLatin1(kStatusPaneName) : shown.join(QStringLiteral(", "));
  // The name is only set again when the shown texts have changed.
  if (accessibleName() != name) setAccessibleName(name);
}

void StatusPane::resizeEvent(QResizeEvent*) {
  bar_->setGeometry(PartsFor(width(), height()).progressBar);
}

void StatusPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  painter.setPen(Qt::black);
  painter.setFont(QWidget::font());
  const Parts parts = PartsFor(width(), height());
  const auto draw = [&](const QRect& area, const QString& text) {
    // Each text is elided at the right to fit its part's width; a hidden text keeps its string but
    // is not drawn.
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, shown);
  };
  if (middle_shown_) draw(parts.middleText, middle_);
  if (right_shown_) draw(parts.rightText, right_);
}

}  // namespace ui
