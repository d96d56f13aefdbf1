#include "ui/panes/DescriptionEditor.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <algorithm>

#include "ui/InterfaceFont.h"

namespace ui {
namespace {

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down.
struct DialogUnits {
  explicit DialogUnits(const QFont& font) : metrics(font) {}
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }
  int X(int x) const { return x * metrics.averageCharWidth() / 4; }
  int Y(int y) const { return y * metrics.height() / 8; }
  QFontMetrics metrics;
};

}  // namespace

DescriptionEditor::DescriptionEditor(const QString& text, int maxLength, const QString& okText,
                                     const QString& cancelText, QWidget* parent)
    : QDialog(parent),
      max_length_(std::max(maxLength, 1)),
      editor_(new QPlainTextEdit(this)),
      ok_(new QPushButton(okText, this)),
      cancel_(new QPushButton(cancelText, this)) {
  setModal(true);
  // Its sizes are counted in dialog units of this font.
  setFont(InterfaceFont());
  const DialogUnits units(font());
  setFixedSize(units.X(160), units.Y(75));
  editor_->setGeometry(units.Rect(3, 3, 153, 52));
  ok_->setGeometry(units.Rect(53, 58, 50, 14));
  cancel_->setGeometry(units.Rect(106, 58, 50, 14));
  ok_->setDefault(true);
  // Tab leaves the box for the buttons, as in any dialog: without a mouse there is no other
  // way out of it but Escape.
  editor_->setTabChangesFocus(true);
  editor_->setPlainText(text.left(max_length_));
  editor_->moveCursor(QTextCursor::End);
  connect(editor_, &QPlainTextEdit::textChanged, this, &DescriptionEditor::Limit);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  editor_->setFocus();
}

QString DescriptionEditor::Text() const {
  return editor_->toPlainText();
}

void DescriptionEditor::Limit() {
  const QString text = editor_->toPlainText();
  if (text.size() <= max_length_) return;
  // Typing or pasting past the limit keeps the first characters, as a limited edit box does.
  const QSignalBlocker blocker(editor_);
  // Tab leaves the box for the buttons, as in any dialog: without a mouse there is no other
  // way out of it but Escape.
  editor_->setTabChangesFocus(true);
  editor_->setPlainText(text.left(max_length_));
  editor_->moveCursor(QTextCursor::End);
}

void DescriptionEditor::PlaceAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  QRect placed(point, size());
  if (screen) {
    const QRect area = screen->availableGeometry();
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
  }
  move(placed.topLeft());
}

}  // namespace ui
