#pragma once

#include <QWidget>

namespace ui {

// One line of text that, when it is too long, loses its middle to an ellipsis, as a path
// does: the start and the file name stay readable.
class ElidedLabel final : public QWidget {
 public:
  explicit ElidedLabel(QWidget* parent) : QWidget(parent) {}

  void SetText(const QString& text);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace ui
