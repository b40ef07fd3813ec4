#pragma once
// Where the windows of a newly opened file stand: the source picture
// wholly on the screen and clear of the main dialog and its inspector
// wherever the screen has room for them, the reference and difference
// pictures cascaded from it or stacked on it, each wholly on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <optional>

// The corner that keeps a frame of `size` on the screen, as far as it fits.
QPoint KeepOnScreen(const QRect& screen, QPoint corner, QSize size);

struct SourceWindowPlacement {
  QPoint source;                // the source window frame's top-left corner
  std::optional<QPoint> dialog;  // where the dialog's frame moves, if it moves
};

// `dialog` is the main dialog's frame, `inspector` the size of the
// inspector's frame, which stands against the dialog's top-right corner
// whenever it shows; `sourceFrame` the size the source window's frame will
// have, `lastSource` where the previous source window's frame stood (none
// on the first open of a run).
SourceWindowPlacement PlaceSourceWindow(const QRect& screen, const QRect& dialog, QSize inspector, QSize sourceFrame,
                                        std::optional<QPoint> lastSource);

// The arrangements of the reference and difference windows.
enum WindowArrangement : int { kStacked = 0, kCascaded = 1 };

// The frames' corners of the reference and difference windows against the
// source window's frame `source` (all three of its size): cascaded 100 and
// 200 pixels right of it, or left of it when only that side has room, or
// stacked on it; each wholly on the screen as far as it fits.
std::array<QPoint, 2> PlaceReferenceWindows(const QRect& screen, const QRect& source, int order);
