#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace ui {

// The modal editor of one item's description: a text box that holds at most `maxLength`
// characters, OK and Cancel, laid out in dialog units of the dialog's font.
class DescriptionEditor final : public QDialog {
 public:
  DescriptionEditor(const QString& text, int maxLength, const QString& okText,
                    const QString& cancelText, QWidget* parent);

  QString Text() const;
  QPlainTextEdit* Editor() const { return editor_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Places the dialog's top-left corner at `point`, moved to stay inside the screen's
  // available area.
  void PlaceAt(QPoint point);

 private:
  void Limit();

  int max_length_;
  QPlainTextEdit* editor_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace ui
