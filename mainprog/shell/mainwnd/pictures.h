#pragma once
// The main dialog's pictures: the navigation and play buttons, the toolbar
// buttons, the frame-type pictures and the program's own. They are PNG files
// compiled into the program (pictures/pictures.qrc).

#include <QIcon>
#include <QPixmap>

#include "mainprog/backend/colour_schemes.h"

// Button icons by resource number: 146 next, 147 previous, 148 play,
// 149 pause, 158 first frame, 159 last frame.
QIcon ButtonIcon(int resource);
// The toolbar button of command `id` (16 x 15).
QIcon ToolbarIcon(int id);
// Frame-type pictures: 131 I, 132 P, 133 B, 134 no frame, 135 type
// unknown ("?"). A type's picture is drawn in the colour its bars have in
// the chart.
QPixmap FrameTypePicture(int resource, const ChartBarColors& colours);
// The program's icon: a film frame over a bitrate chart, 16 and 32 pixels.
QIcon ProgramIcon();
// The About box's picture (resource 160), transparent so that the dialog's
// own background shows, as the original's white was.
QPixmap AboutPicture();
