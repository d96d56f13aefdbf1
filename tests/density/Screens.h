#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <string>

namespace density_test {

// The ratios the desktop's screens have, one screen each, left to right.
inline constexpr double kRatios[] = {1, 1.25, 1.5, 2};
inline constexpr int kScreenWidth = 2000;
inline constexpr int kScreenHeight = 1500;

inline QString ScreenName(double ratio) {
  return QStringLiteral("ratio-%1").arg(ratio);
}

// The off-screen platform's description of that desktop.
inline std::string ScreensConfiguration() {
  std::string screens;
  int left = 0;
  for (const double ratio : kRatios) {
    if (!screens.empty()) screens += ",";
    screens +=
        "{\"name\":\"" + ScreenName(ratio).toStdString() + "\",\"x\":" + std::to_string(left) +
        ",\"y\":0,\"width\":" + std::to_string(kScreenWidth) +
        ",\"height\":" + std::to_string(kScreenHeight) + ",\"dpr\":" + std::to_string(ratio) + "}";
    left += kScreenWidth;
  }
  return "{\"screens\":[" + screens + "]}";
}

inline QScreen* ScreenOfRatio(double ratio) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == ScreenName(ratio)) return screen;
  }
  return nullptr;
}

// Puts the top-level `window` on the screen of `ratio`, as the visitor dragging it there.
inline void MoveToScreen(QWidget& window, double ratio) {
  QScreen* screen = ScreenOfRatio(ratio);
  if (!screen) return;
  if (!window.isVisible()) window.setScreen(screen);
  window.move(screen->geometry().topLeft() + QPoint(40, 40));
}

}  // namespace density_test
