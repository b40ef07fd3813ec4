#pragma once
// Where the windows of a newly opened file stand: the source picture
// wholly on the screen and clear of the main dialog and its inspector
// wherever the screen has room for them, the reference and difference
// pictures cascaded from it or stacked on it, each wholly on the screen
// and clear of the dialog as far as the screen allows.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <optional>
#include <vector>

// The corner that keeps a frame of `size` on the screen, as far as it fits.
QPoint KeepOnScreen(const QRect& screen, QPoint corner, QSize size);

// The corner nearest `near` where a frame of `size` stands wholly on the
// screen and over none of `avoid`; none when the screen has no such place.
std::optional<QPoint> ClearSpot(const QRect& screen, QSize size, const std::vector<QRect>& avoid, QPoint near);

// The inspector's frame of `inspector` size: against the dialog's
// top-right corner where that is on the screen and clear of the dialog
// and `picture`, else the nearest place that is (clear of the dialog at
// least), else as near that corner as the screen allows. None when it
// has no size (it does not show).
QRect PlaceInspectorWindow(const QRect& screen, const QRect& dialog, QSize inspector, const QRect& picture = {});

struct SourceWindowPlacement {
  QPoint source;                // the source window frame's top-left corner
  std::optional<QPoint> dialog;  // where the dialog's frame moves, if it moves
};

// `dialog` is the main dialog's frame, `inspector` the size of the
// inspector's frame (empty while it does not show), `sourceFrame` the size
// the source window's frame will have, `lastSource` where the previous
// source window's frame stood (none on the first open of a run).
// The picture stands there (or at the dialog's corner) when that is clear
// of the dialog and the inspector; else the dialog goes under the picture
// where they fit; else the picture goes where it is clear of them; else
// picture and dialog go where they are clear of each other, stacked or
// side by side (the inspector's place given up before the dialog's); else
// where the picture covers the least of the dialog. A picture larger than
// the screen starts at its edge.
SourceWindowPlacement PlaceSourceWindow(const QRect& screen, const QRect& dialog, QSize inspector, QSize sourceFrame,
                                        std::optional<QPoint> lastSource);

// The arrangements of the reference and difference windows.
enum WindowArrangement : int { kStacked = 0, kCascaded = 1 };

// The frames' corners of the reference and difference windows against the
// source window's frame `source` (all three of its size): cascaded 100 and
// 200 pixels right of it, or left of it when only that side has room, or
// stacked on it; each wholly on the screen as far as it fits. A cascaded
// window that would cover any of `avoid` (the dialog, the inspector) goes
// to the nearest place clear of them where the screen has one.
std::array<QPoint, 2> PlaceReferenceWindows(const QRect& screen, const QRect& source, int order,
                                            const std::vector<QRect>& avoid = {});
