#pragma once
// Top-level windows put back where the settings remember them, but wholly on
// the screen: a place stored on a larger or a vanished monitor is pulled
// inside the work area.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner of a window of outer size `outer` wanted at `wanted`,
// moved the least so that the window lies inside `area`. A window larger
// than the area keeps its left and top edges on the area's, so that its
// title bar and first controls stay within reach.
QPoint KeepInsideArea(const QRect& area, const QSize& outer, const QPoint& wanted);

// Moves `window` (frame included) to `stored` in screen coordinates, kept
// inside the work area of the screen there, or of the primary screen when
// no screen is there.
void PlaceOnScreen(QWidget* window, const QPoint& stored);
