#pragma once

#include <QWidget>

namespace ui {

// The bar that follows the mouse while a splitter is dragged: a dotted two-pixel line over
// whatever lies below, so it shows on any colour. The panes move only when the drag ends.
class SplitterBar final : public QWidget {
 public:
  static constexpr int kThickness = 2;

  explicit SplitterBar(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
