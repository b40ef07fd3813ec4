/*
 * Pulls a window's stored corner into the work area of the screen holding that corner, each axis
 * on its own.
 */
#include "platform/gui/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint KeepInsideArea(const QRect& area, const QSize& outer, const QPoint& wanted) {
  // 64-bit sums: a stored corner may be anything.
  auto along = [](int64_t start, int64_t length, int64_t size, int64_t want) {
    // The start wins over the end: with start 0 and length 1920, size 400 wanted at 1800 gives
    // 1520, while size 2500 wanted at 100 gives -580 from the min, then 0.
    const int64_t at = std::max(start, std::min(want, start + length - size));
    return static_cast<int>(at);
  };
  return {along(area.left(), area.width(), outer.width(), wanted.x()),
          along(area.top(), area.height(), outer.height(), wanted.y())};
}

void PlaceOnScreen(QWidget* window, const QPoint& stored) {
  const QScreen* screen = QGuiApplication::screenAt(stored);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) {
    window->move(stored);
    return;
  }
  window->move(KeepInsideArea(screen->availableGeometry(), window->frameGeometry().size(), stored));
}
