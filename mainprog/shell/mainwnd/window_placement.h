#pragma once
// Top-level windows put back where the settings remember them, but never
// off the screen: a place stored on a larger or a vanished monitor is
// pulled inside the work area. The information window never starts over
// the main dialog.

#include "mainprog/backend/video/video_window_model.h"

class QWidget;

// Moves `window` to `stored` (screen coordinates, frame included), clamped
// to the work area of the screen there, or of the primary screen when none is.
void PlaceInWorkArea(QWidget* window, WindowPoint stored);

// Places the main dialog at `mainStored` and the information window at
// `infoStored`, each wholly on the screen; an information window that would
// cover the dialog goes beside it instead. A window manager frames windows
// after they show: once the dialog's frame is known both are placed again,
// so the stored outer corner is where the frame's corner ends up (without
// that, the frame would move the dialog on every start).
void PlaceMainWindows(QWidget* dialog, QWidget* info, WindowPoint mainStored, WindowPoint infoStored);
