/*
 * Holds the arithmetic and state behind a video window: where to place it, how large to make it,
 * how to shorten its caption, and which macroblock is selected. The free functions work on plain
 * rectangles and sizes, so they need no real window. The model keeps the picture size, selection
 * and drag state and posts messages when the picture size changes or a selection is set. Saving
 * draws the selection into a copy of the picture.
 */
#include "mainprog/backend/video/video_window_model.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cstdint>
#include <cstring>

#include "platform/gui/bitmap_file.h"

// Modes 1, 2, 4 and 5 shift the value to a quarter, a half, double and four times; other modes
// leave it alone. A value of 720 gives 180 in mode 1 and 2880 in mode 5. The shift is unsigned, so
// the value must not be negative.
int Scale(int value, int scaleMode) {
  const unsigned v = unsigned(value);
  switch (scaleMode) {
    case 1:
      return int(v >> 2);
    case 2:
      return int(v >> 1);
    case 4:
      return int(v << 1);
    case 5:
      return int(v << 2);
    default:
      return value;
  }
}

namespace {

int64_t Overlap(const WindowRect& a, const WindowRect& b) {
  if (!a.Intersects(b)) return 0;
  // The sides are widened to 64 bits so that their product cannot overflow an int.
  const int64_t w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int64_t h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w * h;
}

}  // namespace

WindowPoint PlaceBeside(const WindowRect& anchor, WindowSize size, const WindowRect& work,
                        const std::vector<WindowRect>& avoid) {
  constexpr int kGap = 4;
  const auto inside = [&](WindowPoint p) {
    // The work area's left and top edges win when the window is larger than the area: with an area
    // of 0 to 1000 and a width of 1200, min gives at most -200 and max brings it back to 0.
    p.x = std::max(work.x, std::min(p.x, work.x + work.width - size.width));
    p.y = std::max(work.y, std::min(p.y, work.y + work.height - size.height));
    return p;
  };
  // Overlapped area summed over `avoid`; a spot under two windows counts twice. The anchor counts
  // only if the caller lists it there too.
  const auto covered = [&](WindowPoint p) {
    const WindowRect placed{p.x, p.y, size.width, size.height};
    int64_t sum = 0;
    for (const WindowRect& other : avoid) sum += Overlap(placed, other);
    return sum;
  };
  // In order of preference: right, below, left, above. An anchor at (100, 100) of 400 x 300 gives
  // (504, 100) first, then (100, 404).
  const WindowPoint sides[] = {{anchor.x + anchor.width + kGap, anchor.y},
                               {anchor.x, anchor.y + anchor.height + kGap},
                               {anchor.x - size.width - kGap, anchor.y},
                               {anchor.x, anchor.y - size.height - kGap}};
  for (const WindowPoint& wanted : sides)
    if (covered(inside(wanted)) == 0) return inside(wanted);
  // No side is free: every place whose edges meet the work area's or another
  // window's (the least covered place is among them), the least covered
  // one, and of those the nearest to the anchor.
  // How far from the anchor: the gap between the two, then the distance
  // between their corners.
  const auto distance = [&](WindowPoint p) {
    // Zero when the two overlap horizontally, otherwise the width of the gap between them; `dy`
    // does the same vertically.
    const int64_t dx = std::max<int64_t>(
        {0, int64_t(anchor.x) - (int64_t(p.x) + size.width), int64_t(p.x) - (int64_t(anchor.x) + anchor.width)});
    const int64_t dy = std::max<int64_t>(
        {0, int64_t(anchor.y) - (int64_t(p.y) + size.height), int64_t(p.y) - (int64_t(anchor.y) + anchor.height)});
    const int64_t corners = std::abs(int64_t(p.x) - anchor.x) + std::abs(int64_t(p.y) - anchor.y);
    return std::pair{dx + dy, corners};
  };
  // With n windows to avoid there are 2 + 4n values on each axis, and each pair is tried: two
  // windows make 10 x 10 places.
  std::vector<int> xs{work.x, work.x + work.width - size.width}, ys{work.y, work.y + work.height - size.height};
  for (const WindowRect& o : avoid) {
    xs.insert(xs.end(), {o.x, o.x + o.width + kGap, o.x - size.width - kGap, o.x + o.width - size.width});
    ys.insert(ys.end(), {o.y, o.y + o.height + kGap, o.y - size.height - kGap, o.y + o.height - size.height});
  }
  WindowPoint best = inside(sides[0]);
  // Pairs compare from the left, so covered area decides first, then the gap, then the corner
  // distance. The strict comparison in the search keeps the earlier place on a tie.
  std::pair bestKey{covered(best), distance(best)};
  const auto search = [&] {
    for (const int x : xs)
      for (const int y : ys) {
        const WindowPoint p = inside({x, y});
        const std::pair key{covered(p), distance(p)};
        if (key < bestKey) {
          best = p;
          bestKey = key;
        }
      }
  };
  search();
  if (bestKey.first == 0) return best;
  // Nothing clear at the gap: the places touching the windows too, for a
  // clear strip exactly the window's size.
  for (const WindowRect& o : avoid) {
    xs.insert(xs.end(), {o.x + o.width, o.x - size.width});
    ys.insert(ys.end(), {o.y + o.height, o.y - size.height});
  }
  // This goes over the earlier places again as well, but `best` carries over, so it changes only
  // for a strictly better key.
  search();
  return best;
}

WindowPoint PlaceNewWindow(const std::optional<WindowPoint>& last, const WindowRect& anchor, WindowSize size,
                           const WindowRect& work, const std::vector<WindowRect>& avoid) {
  // The previous position is reused only if the whole window fits the work area there and meets
  // none of the windows to avoid.
  if (last) {
    const WindowRect there{last->x, last->y, size.width, size.height};
    const bool onScreen = there.x >= work.x && there.y >= work.y && there.x + there.width <= work.x + work.width &&
                          there.y + there.height <= work.y + work.height;
    const bool clear = std::none_of(avoid.begin(), avoid.end(), [&](const WindowRect& o) { return there.Intersects(o); });
    if (onScreen && clear) return *last;
  }
  return PlaceBeside(anchor, size, work, avoid);
}

WindowSize RoomForClient(WindowSize work, WindowSize frame, WindowSize ownerFrame) {
  // A frame of 0 x 0 counts as not known, and the owner's frame stands in for it. A work area of
  // 1920 x 1040 less a frame of 16 x 39 leaves 1904 x 1001.
  if (frame.width == 0 && frame.height == 0) frame = ownerFrame;
  return {work.width - frame.width, work.height - frame.height};
}

WindowSize FitClientToWorkArea(WindowSize client, WindowSize room) {
  if (client.width <= 0 || client.height <= 0 || room.width <= 0 || room.height <= 0) return client;
  if (client.width <= room.width && client.height <= room.height) return client;
  // The side that overflows more decides; the other follows, rounded down.
  const int64_t w = client.width, h = client.height;
  // Compares room.width / w with room.height / h by cross-multiplying, which avoids fractions. For
  // 1920 x 1080 in 1000 x 800, 1080000 <= 1536000, so the width decides and the result is 1000 x
  // 562. The minimum of 1 keeps a very thin picture from losing a side.
  if (int64_t(room.width) * h <= int64_t(room.height) * w)
    return {room.width, static_cast<int>(std::max<int64_t>(1, h * room.width / w))};
  return {static_cast<int>(std::max<int64_t>(1, w * room.height / h)), room.height};
}

WindowSize NewWindowClientSize(int width, int height, int scaleMode, WindowSize room) {
  // The scales from a quarter (1) to four times (5); any other mode is 100 %.
  const int largest = scaleMode >= 1 && scaleMode <= 5 ? scaleMode : 3;
  const bool known = room.width > 0 && room.height > 0;
  // Steps down through the fixed scales before any free scaling: 1920 x 1080 at mode 3 in a room
  // of 1000 x 800 becomes 960 x 540 at mode 2. If even a quarter is too large, the picture is
  // fitted from the largest scale; with an unknown room that call returns the size unchanged.
  for (int mode = largest; known && mode >= 1; --mode) {
    const WindowSize client{Scale(width, mode), Scale(height, mode)};
    if (client.width <= room.width && client.height <= room.height) return client;
  }
  return FitClientToWorkArea({Scale(width, largest), Scale(height, largest)}, room);
}

WindowPoint ClampToWorkArea(WindowSize work, WindowSize client, WindowPoint p) {
  if (p.x < 0) p.x = 0;
  if (p.y < 0) p.y = 0;
  // These tests come last, so a client larger than the work area keeps its right and bottom edges
  // inside and gets a negative position: 1000 - 1200 gives -200.
  if (work.width < p.x + client.width) p.x = work.width - client.width;
  if (work.height < p.y + client.height) p.y = work.height - client.height;
  return p;
}

namespace {

// Byte length of the UTF-8 character starting at `s[i]`.
size_t CharLength(const std::string& s, size_t i) {
  // Counting starts at one, so a stray continuation byte still moves the caller forward.
  size_t n = 1;
  while (i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Byte offset of character `n` (the end when there are fewer).
size_t CharOffset(const std::string& s, size_t n) {
  size_t i = 0;
  for (; n > 0 && i < s.size(); --n) i += CharLength(s, i);
  return i;
}

}  // namespace

std::string FitPathToWidth(const std::string& path, int margin, const std::string& prefix, const std::string& suffix,
                           int windowWidth, const std::function<int(const std::string&)>& textWidth) {
  const int available = windowWidth - 4;
  std::string rest = path;
  std::string text = prefix + rest + suffix;
  bool removed = false;
  // Takes out one whole character per round, the fourth, and measures again. "/home/a/b.avi" with
  // three taken out is measured as "/hoa/b.avi" and returned as "/ho...a/b.avi". The dots go in
  // after the loop and are not part of the measured text.
  while (!text.empty() && textWidth(text) > available - margin) {
    // The first three characters stay; once only they are left, the path
    // cannot get shorter.
    const size_t fourth = CharOffset(rest, 3);
    if (fourth >= rest.size()) break;
    rest.erase(fourth, CharLength(rest, fourth));
    removed = true;
    text = prefix + rest + suffix;
  }
  if (!removed) return text;
  const size_t head = CharOffset(rest, 3);
  return prefix + rest.substr(0, head) + "..." + rest.substr(head) + suffix;
}

std::string BitmapPathFor(const std::string& chosen) {
  const size_t dot = chosen.rfind('.');
  const size_t slash = chosen.rfind('/');
  // A dot before the last slash belongs to a directory, so "/a.b/shot" becomes "/a.b/shot.bmp".
  // The comparison is case-sensitive.
  const bool hasBmp = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                      chosen.compare(dot + 1, std::string::npos, "bmp") == 0;
  return hasBmp ? chosen : chosen + ".bmp";
}

bool VideoWindowModel::SetPictureSize(int width, int height) {
  if (width == width_ && height == height_) return false;
  width_ = width;
  height_ = height;
  // Posted after both sides are stored, so that a handler reads the new size.
  Post(VideoWindowMessage::kPictureSizeChanged);
  return true;
}

gui::PicturePoint VideoWindowModel::PointToPicture(int x, int y, WindowSize client) {
  // Sixteenths of a pixel, in unsigned arithmetic as the window has always
  // done it, so a point maps onto the same macroblock at every scale.
  auto map = [](int v, int clientSide, int pictureSide) {
    if (pictureSide <= 0) return 0;
    // The scale in sixteenths: a client side of 1440 for a picture side of 720 gives 32, and point
    // 100 maps to 1600 / 32 = 50. It comes out as zero when the client side is under a sixteenth
    // of the picture's, hence the check before dividing.
    const unsigned s = unsigned(clientSide) * 16u / unsigned(pictureSide);
    return s == 0 ? 0 : int(unsigned(v) * 16u / s);
  };
  return {map(x, client.width, width_), map(y, client.height, height_)};
}

// Returns true when this click released the selection, false when it froze it.
bool VideoWindowModel::Click() {
  selection_.ToggleFrozen();
  return !selection_.IsFrozen();
}

bool VideoWindowModel::SetMbRect(const RECT& rect) {
  const bool changed = selection_.SetRect(rect);
  // Posted even when the rectangle is equal or frozen; the return value tells whether it changed.
  Post(VideoWindowMessage::kSelectionMoved);
  return changed;
}

void VideoWindowModel::BeginDrag(WindowPoint windowTopLeft, WindowPoint mouse) {
  // A repeated call during a drag must not move the starting point.
  if (dragging_) return;
  dragCorner_ = windowTopLeft;
  dragStart_ = mouse;
  dragging_ = true;
}

WindowPoint VideoWindowModel::DragTo(WindowPoint mouse) {
  // `dragStart_` stays fixed while the corner accumulates, which suits mouse positions relative to
  // the moving window. With corner 100 and start 10, a mouse at 15 gives 105; once the window has
  // followed, the mouse reads 10 again and the corner stays put.
  dragCorner_.x += mouse.x - dragStart_.x;
  dragCorner_.y += mouse.y - dragStart_.y;
  return dragCorner_;
}

HRESULT SavePictureWithOutline(const std::string& path, const std::shared_ptr<const RgbPicture>& picture,
                               const MbSelection& selection) {
  if (!picture) return E_POINTER;
  const size_t bytes = size_t(picture->pitch) * size_t(picture->height);
  // The picture is shared and const, so the outline is inverted in a private copy. The
  // non-throwing new lets a failed allocation come back as E_OUTOFMEMORY.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes]);
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy.get(), picture->bits.get(), bytes);
  if (selection.IsVisible()) XorOutline(copy.get(), picture->pitch, picture->width, picture->height, selection.GetRect());
  return WriteBitmapFile(path, copy.get(), picture->pitch, picture->width, picture->height);
}

HRESULT VideoWindowModel::SaveBitmap(const std::string& path, const std::shared_ptr<const RgbPicture>& picture) const {
  return SavePictureWithOutline(path, picture, selection_);
}
