#include "rawplayer/shell/window_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

QPoint KeepOnScreen(const QRect& screen, QPoint corner, QSize size) {
  const int x = std::max(screen.left(), std::min(corner.x(), screen.left() + screen.width() - size.width()));
  const int y = std::max(screen.top(), std::min(corner.y(), screen.top() + screen.height() - size.height()));
  return {x, y};
}

namespace {

bool CoversAny(const QRect& frame, const std::vector<QRect>& avoid) {
  return std::any_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return frame.intersects(r); });
}

int64_t Area(const QRect& r) { return r.isEmpty() ? 0 : int64_t{r.width()} * r.height(); }

// How much of the dialog and the inspector a picture there covers.
int64_t Covered(const QRect& picture, const QRect& dialog, const QRect& inspector) {
  return Area(picture.intersected(dialog)) + Area(picture.intersected(inspector));
}

// On the screen as far as it fits: a frame larger than the screen starts
// at its edge.
bool OnScreen(const QRect& screen, const QRect& frame) {
  return KeepOnScreen(screen, frame.topLeft(), frame.size()) == frame.topLeft();
}

// The dialog's frame at `corner`, and the inspector's beside it.
struct DialogFrames {
  QRect dialog;
  QRect inspector;
};

DialogFrames DialogAt(const QRect& screen, QPoint corner, QSize dialog, QSize inspector, const QRect& picture) {
  const QRect moved(corner, dialog);
  return {moved, PlaceInspectorWindow(screen, moved, inspector, picture)};
}

// The dialog and the inspector, where they stand, clear of the picture and
// of each other, and wholly on the screen.
bool Clear(const QRect& screen, const QRect& picture, const DialogFrames& at) {
  if (!screen.contains(at.dialog) || picture.intersects(at.dialog)) return false;
  if (at.inspector.isEmpty()) return true;
  return screen.contains(at.inspector) && !picture.intersects(at.inspector) && !at.dialog.intersects(at.inspector);
}

// The dialog (and the inspector) under the picture, as the program first
// arranged them: with the picture at `corner` when `moveUp` is not set, or
// raised (and moved sideways) as far as it takes to make room under it.
std::optional<SourceWindowPlacement> DialogUnder(const QRect& screen, const QRect& dialog, QSize inspector,
                                                 QSize sourceFrame, QPoint corner, bool moveUp) {
  QPoint picture = corner;
  if (moveUp) {
    const int width = std::max(sourceFrame.width(), dialog.width());
    picture = KeepOnScreen(screen, corner, QSize(width, sourceFrame.height() + dialog.height()));
  }
  const QRect frame(picture, sourceFrame);
  if (!OnScreen(screen, frame)) return std::nullopt;
  const QPoint under(picture.x(), picture.y() + sourceFrame.height());
  if (!Clear(screen, frame, DialogAt(screen, under, dialog.size(), inspector, frame))) return std::nullopt;
  return SourceWindowPlacement{picture, under};
}

// The dialog moved clear of the picture, the inspector against its
// top-right corner; the picture at one of `corners`.
std::optional<SourceWindowPlacement> DialogElsewhere(const QRect& screen, const QRect& dialog, QSize inspector,
                                                     QSize sourceFrame, const std::vector<QPoint>& corners) {
  const QSize both(dialog.width() + inspector.width(), std::max(dialog.height(), inspector.height()));
  for (const QPoint& corner : corners) {
    const QRect frame(corner, sourceFrame);
    if (!OnScreen(screen, frame)) continue;
    const std::optional<QPoint> spot = ClearSpot(screen, both, {frame}, dialog.topLeft());
    if (spot && Clear(screen, frame, DialogAt(screen, *spot, dialog.size(), inspector, frame)))
      return SourceWindowPlacement{corner, *spot};
  }
  return std::nullopt;
}

// Where the picture covers the least of the dialog, then of the
// inspector: the picture where it was wanted or against the screen's
// edges, the dialog wholly on the screen against the picture's sides or
// the screen's edges (side by side as well as stacked); of equal covers,
// the one that moves them least.
SourceWindowPlacement LeastCovering(const QRect& screen, const QRect& dialog, QSize inspector, QSize sourceFrame,
                                    QPoint wanted) {
  const QSize size = dialog.size();
  const auto distance = [](QPoint a, QPoint b) { return int64_t{std::abs(a.x() - b.x())} + std::abs(a.y() - b.y()); };
  struct Cost {
    int64_t dialog, inspector, moved;
    bool operator<(const Cost& o) const {
      return std::tie(dialog, inspector, moved) < std::tie(o.dialog, o.inspector, o.moved);
    }
  };
  std::optional<Cost> least;
  SourceWindowPlacement out{wanted, std::nullopt};
  const int pictureRight = screen.left() + screen.width() - sourceFrame.width();
  const int pictureBottom = screen.top() + screen.height() - sourceFrame.height();
  for (const int px : {wanted.x(), screen.left(), pictureRight}) {
    for (const int py : {wanted.y(), screen.top(), pictureBottom}) {
      const QRect frame(KeepOnScreen(screen, QPoint(px, py), sourceFrame), sourceFrame);
      const int xs[] = {dialog.left(), screen.left(), screen.left() + screen.width() - size.width(),
                        frame.left() - size.width(), frame.left() + frame.width(), frame.left()};
      const int ys[] = {dialog.top(), screen.top(), screen.top() + screen.height() - size.height(),
                        frame.top() - size.height(), frame.top() + frame.height(), frame.top()};
      for (const int dx : xs) {
        for (const int dy : ys) {
          const QPoint corner = KeepOnScreen(screen, QPoint(dx, dy), size);
          const DialogFrames at = DialogAt(screen, corner, size, inspector, frame);
          const Cost cost{Area(frame.intersected(at.dialog)),
                          Area(frame.intersected(at.inspector)) + Area(at.dialog.intersected(at.inspector)),
                          distance(frame.topLeft(), wanted) + distance(corner, dialog.topLeft())};
          if (least && !(cost < *least)) continue;
          least = cost;
          out.source = frame.topLeft();
          out.dialog = corner == dialog.topLeft() ? std::nullopt : std::optional<QPoint>(corner);
        }
      }
    }
  }
  return out;
}

}  // namespace

std::optional<QPoint> ClearSpot(const QRect& screen, QSize size, const std::vector<QRect>& avoid, QPoint near) {
  if (screen.isEmpty() || size.isEmpty()) return std::nullopt;
  // The nearest clear place lies against a screen edge or a side of what
  // is avoided, or in line with `near`.
  std::vector<int> xs = {near.x(), screen.left(), screen.left() + screen.width() - size.width()};
  std::vector<int> ys = {near.y(), screen.top(), screen.top() + screen.height() - size.height()};
  for (const QRect& r : avoid) {
    if (r.isEmpty()) continue;
    xs.insert(xs.end(), {r.left() - size.width(), r.left() + r.width()});
    ys.insert(ys.end(), {r.top() - size.height(), r.top() + r.height()});
  }
  std::optional<QPoint> best;
  int64_t bestDistance = 0;
  for (const int x : xs) {
    for (const int y : ys) {
      const QRect frame(QPoint(x, y), size);
      if (!screen.contains(frame) || CoversAny(frame, avoid)) continue;
      const int64_t dx = int64_t{x} - near.x(), dy = int64_t{y} - near.y();
      const int64_t distance = dx * dx + dy * dy;
      if (!best || distance < bestDistance) {
        best = QPoint(x, y);
        bestDistance = distance;
      }
    }
  }
  return best;
}

QRect PlaceInspectorWindow(const QRect& screen, const QRect& dialog, QSize inspector, const QRect& picture) {
  if (inspector.isEmpty()) return {};
  const QPoint corner(dialog.left() + dialog.width(), dialog.top());
  if (screen.isEmpty()) return {corner, inspector};
  std::optional<QPoint> spot = ClearSpot(screen, inspector, {dialog, picture}, corner);
  if (!spot) spot = ClearSpot(screen, inspector, {dialog}, corner);
  return {spot.value_or(KeepOnScreen(screen, corner, inspector)), inspector};
}

SourceWindowPlacement PlaceSourceWindow(const QRect& screen, const QRect& dialog, QSize inspector, QSize sourceFrame,
                                        std::optional<QPoint> lastSource) {
  const QPoint wanted = KeepOnScreen(screen, lastSource.value_or(dialog.topLeft()), sourceFrame);
  const QRect inspectorFrame = PlaceInspectorWindow(screen, dialog, inspector);
  if (Covered(QRect(wanted, sourceFrame), dialog, inspectorFrame) == 0) return {wanted, std::nullopt};
  // The dialog and its inspector under the picture, when the screen has
  // room for them there.
  if (auto under = DialogUnder(screen, dialog, inspector, sourceFrame, wanted, false)) return *under;
  // The picture where it is clear of them, as near as may be.
  if (auto spot = ClearSpot(screen, sourceFrame, {dialog, inspectorFrame}, wanted)) return {*spot, std::nullopt};
  // The picture raised to make room for them under it.
  if (auto under = DialogUnder(screen, dialog, inspector, sourceFrame, wanted, true)) return *under;
  // The picture where it was, or in a corner of the screen, and the dialog
  // moved clear of it.
  const QPoint far(screen.left() + screen.width() - sourceFrame.width(),
                   screen.top() + screen.height() - sourceFrame.height());
  const std::vector<QPoint> corners = {wanted, screen.topLeft(), QPoint(far.x(), screen.top()),
                                       QPoint(screen.left(), far.y()), far};
  if (auto elsewhere = DialogElsewhere(screen, dialog, inspector, sourceFrame, corners)) return *elsewhere;
  // Without the inspector, which then covers what it must: the dialog under
  // the picture, or beside it.
  if (auto under = DialogUnder(screen, dialog, QSize(), sourceFrame, wanted, true)) return *under;
  if (auto beside = DialogElsewhere(screen, dialog, QSize(), sourceFrame, corners)) return *beside;
  // Where no place is clear, the one that covers least.
  return LeastCovering(screen, dialog, inspector, sourceFrame, wanted);
}

std::array<QPoint, 2> PlaceReferenceWindows(const QRect& screen, const QRect& source, int order,
                                            const std::vector<QRect>& avoid) {
  constexpr int kStep = 100;
  int step = 0;
  if (order == kCascaded) {
    // Rightwards, as the arrangement is; leftwards when only that side
    // holds the whole cascade, or holds it clear of the dialog.
    const auto cascadeClear = [&](int s) {
      for (int k = 1; k <= 2; ++k)
        if (CoversAny(QRect(KeepOnScreen(screen, source.topLeft() + QPoint(k * s, 0), source.size()), source.size()),
                      avoid))
          return false;
      return true;
    };
    const bool rightFits = source.right() + 2 * kStep <= screen.right();
    const bool leftFits = source.left() - 2 * kStep >= screen.left();
    step = !rightFits && leftFits ? -kStep : kStep;
    const bool otherFits = step > 0 ? leftFits : rightFits;
    if (!cascadeClear(step) && otherFits && cascadeClear(-step)) step = -step;
  }
  std::array<QPoint, 2> corners;
  for (int k = 0; k < 2; ++k)
    corners[k] = KeepOnScreen(screen, source.topLeft() + QPoint((k + 1) * step, 0), source.size());
  if (order != kCascaded) return corners;
  // A window over the dialog goes where it is clear of it, the difference
  // window apart from the reference where the screen allows.
  for (int k = 0; k < 2; ++k) {
    if (!CoversAny(QRect(corners[k], source.size()), avoid)) continue;
    std::vector<QRect> apart = avoid;
    if (k == 1) apart.push_back(QRect(corners[0], source.size()));
    std::optional<QPoint> spot = ClearSpot(screen, source.size(), apart, corners[k]);
    if (!spot && k == 1) spot = ClearSpot(screen, source.size(), avoid, corners[k]);
    if (spot) corners[k] = *spot;
  }
  return corners;
}
