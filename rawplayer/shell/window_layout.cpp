#include "rawplayer/shell/window_layout.h"

#include <algorithm>
#include <cstdint>

QPoint KeepOnScreen(const QRect& screen, QPoint corner, QSize size) {
  const int x = std::max(screen.left(), std::min(corner.x(), screen.left() + screen.width() - size.width()));
  const int y = std::max(screen.top(), std::min(corner.y(), screen.top() + screen.height() - size.height()));
  return {x, y};
}

namespace {

// The inspector's frame against the dialog's top-right corner.
QRect InspectorBeside(const QRect& dialog, QSize inspector) {
  return inspector.isEmpty() ? QRect() : QRect(QPoint(dialog.right() + 1, dialog.top()), inspector);
}

// How much of the dialog and the inspector a picture there covers.
int64_t Covered(const QRect& picture, const QRect& dialog, const QRect& inspector) {
  int64_t area = 0;
  for (const QRect& r : {dialog, inspector}) {
    const QRect both = picture.intersected(r);
    area += int64_t{both.width()} * both.height();
  }
  return area;
}

}  // namespace

SourceWindowPlacement PlaceSourceWindow(const QRect& screen, const QRect& dialog, QSize inspector, QSize sourceFrame,
                                        std::optional<QPoint> lastSource) {
  SourceWindowPlacement out;
  out.source = KeepOnScreen(screen, lastSource.value_or(dialog.topLeft()), sourceFrame);
  const QRect inspectorFrame = InspectorBeside(dialog, inspector);
  if (Covered(QRect(out.source, sourceFrame), dialog, inspectorFrame) == 0) return out;
  // The dialog and its inspector under the picture, when the screen has
  // room for them there.
  const QPoint below(out.source.x(), out.source.y() + sourceFrame.height());
  const QPoint shift = below - dialog.topLeft();
  if (screen.contains(dialog.translated(shift)) && screen.contains(inspectorFrame.translated(shift))) {
    out.dialog = below;
    return out;
  }
  // Otherwise the picture beside them, right of the inspector or left of
  // the dialog; where neither side has room, where it covers the least.
  const int right = inspectorFrame.isEmpty() ? dialog.right() : inspectorFrame.right();
  int64_t least = Covered(QRect(out.source, sourceFrame), dialog, inspectorFrame);
  for (const QPoint beside :
       {QPoint(right + 1, dialog.top()), QPoint(dialog.left() - sourceFrame.width(), dialog.top())}) {
    const QPoint corner = KeepOnScreen(screen, beside, sourceFrame);
    const int64_t covered = Covered(QRect(corner, sourceFrame), dialog, inspectorFrame);
    if (covered < least) {
      least = covered;
      out.source = corner;
    }
    if (covered == 0) break;
  }
  return out;
}

std::array<QPoint, 2> PlaceReferenceWindows(const QRect& screen, const QRect& source, int order) {
  constexpr int kStep = 100;
  int step = 0;
  if (order == kCascaded) {
    // Rightwards, as the arrangement is; leftwards when only that side
    // holds the whole cascade.
    const bool rightFits = source.right() + 2 * kStep <= screen.right();
    const bool leftFits = source.left() - 2 * kStep >= screen.left();
    step = !rightFits && leftFits ? -kStep : kStep;
  }
  std::array<QPoint, 2> corners;
  for (int k = 0; k < 2; ++k)
    corners[k] = KeepOnScreen(screen, source.topLeft() + QPoint((k + 1) * step, 0), source.size());
  return corners;
}
