#pragma once

#include <QWidget>

#include "control/PropertyId.h"

namespace Sendora {
class PropertyRecord;
}

namespace ui {

// A pane without content: the pane background colour inside the border the pane's border
// style property asks for (none, sunken 3D, or a single line). It takes the keyboard focus
// like the view that will replace it.
class PlaceholderPane final : public QWidget {
 public:
  PlaceholderPane(QWidget* parent, const Sendora::PropertyRecord& properties,
                  Sendora::PropertyId borderStyle);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Sendora::PropertyRecord& properties_;
  Sendora::PropertyId border_style_;
};

}  // namespace ui
