#pragma once

#include <QAccessible>

namespace ui {

// Names screen readers give to the parts of the control that have no caption of their own
// among the properties.
inline constexpr char kFolderTreeName[] = "Folders";
inline constexpr char kFolderPaneName[] = "Folder files";
inline constexpr char kUploadPaneName[] = "Upload list";
inline constexpr char kStatusPaneName[] = "Status";

// A widget that paints what a standard widget would show (a line of text, a status strip)
// and tells screen readers so: the role is its own, the name its accessibleName, which it
// keeps equal to what it shows. The first one made teaches Qt the role. `self` is the widget
// itself, known by its address: Qt asks about every object, also the browser engine's, whose
// classes carry no type information to cast by.
class PaintedRole {
 public:
  virtual QAccessible::Role AccessibleRole() const = 0;

 protected:
  explicit PaintedRole(QWidget* self);
  ~PaintedRole();

 private:
  QWidget* self_;
};

}  // namespace ui
