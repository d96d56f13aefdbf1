#include "ui/Accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>
#include <unordered_map>

namespace ui {
namespace {

// The painted widgets by their address; widgets live on the window thread, as Qt's questions.
std::unordered_map<const QObject*, std::pair<QWidget*, const PaintedRole*>>& PaintedWidgets() {
  static std::unordered_map<const QObject*, std::pair<QWidget*, const PaintedRole*>> widgets;
  return widgets;
}

// Looks the object up by its address only: nothing is called on an object that is not ours.
QAccessibleInterface* PaintedRoleFactory(const QString&, QObject* object) {
  const auto found = PaintedWidgets().find(object);
  if (found == PaintedWidgets().end()) return nullptr;
  const auto [widget, painted] = found->second;
  return new QAccessibleWidget(widget, painted->AccessibleRole());
}

}  // namespace

PaintedRole::PaintedRole(QWidget* self) : self_(self) {
  static const bool installed = [] {
    QAccessible::installFactory(PaintedRoleFactory);
    return true;
  }();
  Q_UNUSED(installed);
  PaintedWidgets()[self] = {self, this};
}

PaintedRole::~PaintedRole() {
  PaintedWidgets().erase(self_);
}

}  // namespace ui
