#pragma once

#include <QFont>

namespace ui {

// The font the control draws its texts in where a desktop would use its default GUI font:
// tile names and limit texts, the placeholders, the status strip, the tree and the list
// views, the dialogs. The control's fixed sizes (a tile's 20-pixel lines, the progress
// dialog's columns, the button rows) were made for an 8-point dialog face of about six by
// thirteen pixels to a dialog unit's four by eight; a wider desktop face at its own size
// cuts their default texts. So the face is one of that width at 8 points: Carlito (a
// metric-compatible twin of a common office face), else the desktop's own.
QFont InterfaceFont();

// `points` at the screen's vertical resolution, rounded as the desktop rounds font heights.
int PointsToPixels(int points);

}  // namespace ui
