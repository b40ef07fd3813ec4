#pragma once
// Top-level windows put back where the settings remember them, but never
// off the screen: a place stored on a larger or a vanished monitor is
// pulled inside the work area.

#include "mainprog/backend/video/video_window_model.h"

class QWidget;

// Moves `window` to `stored` (screen coordinates), clamped to the work area
// of the screen there, or of the primary screen when none is.
void PlaceInWorkArea(QWidget* window, WindowPoint stored);
