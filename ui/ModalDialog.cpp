/*
 * Wraps QDialog::exec so that the widget focused before the dialog gets its focus and active
 * window back.
 */
#include "ui/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace ui {

int ExecKeepingFocus(QDialog& dialog) {
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const int result = dialog.exec();
  if (focus && focus->isVisible()) {
    focus->activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
  }
  return result;
}

}  // namespace ui
