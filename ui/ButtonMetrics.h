#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace ui {

// The button font: the interface font, with `pointSize` points at
// the screen's vertical resolution when it is above 0 and the face `faceName` when it is not
// empty; normal weight.
QFont MakeButtonFont(const QString& faceName, int pointSize);

// What kind of button a size is measured for.
enum class ButtonKind { Plain, Icon, UploadList };

// The size of a button with `text` in `font`: the text plus 14 × 10 pixels, plus room for a
// 16-pixel icon, plus 8 for the upload-list buttons. An upload-list button without text is a
// 10 × 10 icon-only button.
QSize ButtonSize(const QFont& font, const QString& text, ButtonKind kind);

// The height of the text "Asd" in `font`: what the top row is measured by.
int RowTextHeight(const QFont& font);

}  // namespace ui
