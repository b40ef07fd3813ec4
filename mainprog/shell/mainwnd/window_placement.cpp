#include "mainprog/shell/mainwnd/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void PlaceInWorkArea(QWidget* window, WindowPoint stored) {
  const QPoint wanted(stored.x, stored.y);
  const QScreen* screen = QGuiApplication::screenAt(wanted);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) {
    window->move(wanted);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  const WindowPoint at = ClampToWorkArea({area.width(), area.height()}, {size.width(), size.height()},
                                         {wanted.x() - area.left(), wanted.y() - area.top()});
  window->move(area.left() + at.x, area.top() + at.y);
}
