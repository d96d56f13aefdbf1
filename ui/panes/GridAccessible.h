#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace ui {

class ThumbnailGrid;

// What a screen reader sees of the thumbnail grid: a list with one item per tile, named by
// the file, described by the text the tile shows under it (a broken limit or the
// description), with its check mark, selection and focus, and the actions a visitor has on a
// tile: check, rotate either way, edit the description. The grid paints its tiles, so these
// items exist only for assistive technology; they are made when a client first asks.
namespace grid_accessible {

// The factory Qt asks for the grid's interface; installed once by the first grid.
QAccessibleInterface* Factory(const QString& className, QObject* object);

// The grid tells its clients what changed. Each does nothing while no client listens.
// The items are others now (added, removed, sorted): the old tile interfaces go.
void ItemsChanged(ThumbnailGrid& grid);
// Selection, focus, check marks or descriptions may have changed.
void MarksChanged(ThumbnailGrid& grid);
// The grid took the keyboard focus: the focused tile is announced.
void FocusEntered(ThumbnailGrid& grid);

}  // namespace grid_accessible
}  // namespace ui
