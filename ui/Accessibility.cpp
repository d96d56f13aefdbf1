#include "ui/Accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace ui {
namespace {

QAccessibleInterface* PaintedRoleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  auto* painted = dynamic_cast<PaintedRole*>(widget);
  return painted ? new QAccessibleWidget(widget, painted->AccessibleRole()) : nullptr;
}

}  // namespace

PaintedRole::PaintedRole() {
  static const bool installed = [] {
    QAccessible::installFactory(PaintedRoleFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace ui
