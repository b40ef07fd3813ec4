#include "rawplayer/shell/window_layout.h"

#include <algorithm>

namespace {

// The corner that keeps a frame of `size` on the screen, as far as it fits.
QPoint OnScreen(const QRect& screen, QPoint corner, QSize size) {
  const int x = std::max(screen.left(), std::min(corner.x(), screen.left() + screen.width() - size.width()));
  const int y = std::max(screen.top(), std::min(corner.y(), screen.top() + screen.height() - size.height()));
  return {x, y};
}

}  // namespace

SourceWindowPlacement PlaceSourceWindow(const QRect& screen, const QRect& dialog, QSize sourceFrame,
                                        std::optional<QPoint> lastSource) {
  SourceWindowPlacement out;
  out.source = OnScreen(screen, lastSource.value_or(dialog.topLeft()), sourceFrame);
  const QRect source(out.source, sourceFrame);
  if (!source.intersects(dialog)) return out;
  // The dialog under the picture, when the screen has room for it there.
  const QRect below(QPoint(source.left(), source.bottom() + 1), dialog.size());
  if (screen.contains(below)) {
    out.dialog = below.topLeft();
    return out;
  }
  // Otherwise the picture beside the dialog, right or left of it.
  const QRect right(QPoint(dialog.right() + 1, dialog.top()), sourceFrame);
  const QRect left(QPoint(dialog.left() - sourceFrame.width(), dialog.top()), sourceFrame);
  for (const QRect& beside : {right, left}) {
    const QPoint corner = OnScreen(screen, beside.topLeft(), sourceFrame);
    if (!QRect(corner, sourceFrame).intersects(dialog)) {
      out.source = corner;
      return out;
    }
  }
  // A picture too large for either: it keeps its place on the screen.
  return out;
}
