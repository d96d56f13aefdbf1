#pragma once

#include <QKeySequence>
#include <QString>

namespace ui {

// The commands a tile offers besides its buttons and box, each with its key: the same in the
// controller, the context menu, the rotate buttons' tooltips and the actions a screen reader
// lists. The properties have no texts for them, so their names are the control's own.
enum class TileCommand { RotateClockwise, RotateCounterClockwise, EditDescription };

struct TileCommandInfo {
  TileCommand command;
  const char* name;
  QKeyCombination key;
};

inline constexpr TileCommandInfo kTileCommands[] = {
    {TileCommand::RotateClockwise, "Rotate clockwise", Qt::CTRL | Qt::Key_R},
    {TileCommand::RotateCounterClockwise, "Rotate counter-clockwise", Qt::CTRL | Qt::Key_L},
    {TileCommand::EditDescription, "Edit description", QKeyCombination(Qt::Key_F2)},
};

inline const TileCommandInfo& InfoOf(TileCommand command) {
  return kTileCommands[static_cast<int>(command)];
}
inline QString NameOf(TileCommand command) {
  return QString::fromLatin1(InfoOf(command).name);
}
inline QKeySequence KeyOf(TileCommand command) {
  return QKeySequence(InfoOf(command).key);
}
// "Rotate clockwise (Ctrl+R)", as a tooltip shows it.
inline QString NameWithKey(TileCommand command) {
  return NameOf(command) + QStringLiteral(" (") +
         KeyOf(command).toString(QKeySequence::NativeText) + QLatin1Char(')');
}

}  // namespace ui
