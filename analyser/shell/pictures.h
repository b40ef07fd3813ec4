#pragma once
// The analyser's pictures: the program icon, the pictures of the main
// dialog's tool buttons and the six pictures of the About box. They are
// drawn, not loaded, so the program needs no image files.

#include <QIcon>

class QStyle;

// A white page with coloured header strips, as the element list shows them.
QIcon ProgramIcon();
// The picture of tool button `id` (1004 Open, 1006 Save, 1030 Restart,
// 1009 Report, 1029 Find, 1031 HEX, 1032 Times, 1005 Exit).
QIcon ButtonPicture(int id, const QStyle* style);
// The zoom buttons of the Times Dynamics dialog: a magnifier with a plus
// (zoom in) or a minus.
QIcon ZoomPicture(bool zoomIn);
// Picture n (0 to 5) of the About box.
QIcon AboutPicture(int n);
