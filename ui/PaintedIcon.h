#pragma once

#include <QIcon>
#include <functional>

class QPainter;

namespace ui {

// An icon drawn when a view asks for it, at the pixel size it asks for: sharp on a screen of
// any device pixel ratio, where a picture made for one size would be scaled and blurred.
// `draw` paints into a `box` x `box` square of layout pixels; a disabled icon is greyed as
// the style greys pictures.
QIcon PaintedIcon(std::function<void(QPainter&)> draw, int box);

// Our own 16 x 16 pictures: the arrows of the upload-list buttons and the progress dialog's.
enum class ArrowIcon { Add, AddAll, Remove, RemoveAll, Upload };
QIcon IconOf(ArrowIcon arrow);

}  // namespace ui
