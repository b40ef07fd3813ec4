#pragma once
// Where a newly opened source window and the main dialog stand: the
// picture wholly on the screen and clear of the dialog wherever the screen
// has room for both.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

struct SourceWindowPlacement {
  QPoint source;                // the source window frame's top-left corner
  std::optional<QPoint> dialog;  // where the dialog's frame moves, if it moves
};

// `dialog` is the main dialog's frame, `sourceFrame` the size the source
// window's frame will have, `lastSource` where the previous source window's
// frame stood (none on the first open of a run).
SourceWindowPlacement PlaceSourceWindow(const QRect& screen, const QRect& dialog, QSize sourceFrame,
                                        std::optional<QPoint> lastSource);
