#pragma once
// The video window without its widget: the picture and client sizes, the
// mapping of mouse points onto the picture, keeping the window inside the
// work area, the macroblock selection, the Ctrl-drag, the title that fits,
// the file name of a saved bitmap, and the messages to the owner.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainprog/backend/render/render_surface.h"
#include "mainprog/backend/video/mb_selection.h"
#include "platform/gui/view_transform.h"  // gui::PicturePoint

// What the window tells its owner, by the owner's message numbers.
enum class VideoWindowMessage : int {
  kSelectionMoved = 0x404,
  kClosed = 0x405,
  kPictureSizeChanged = 0x407,
  kNext = 0x409,      // wheel forward, Right
  kPrevious = 0x40A,  // wheel backward, Left
};

class VideoWindowSink {
 public:
  virtual ~VideoWindowSink() = default;
  virtual void Post(VideoWindowMessage message) = 0;
};

struct WindowPoint {
  int x = 0, y = 0;
  bool operator==(const WindowPoint&) const = default;
};
struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};

// A size at the video scale setting: 1 a quarter, 2 a half, 4 double,
// 5 four times, anything else as it is.
int Scale(int value, int scaleMode);

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
  bool Intersects(const WindowRect& o) const {
    return width > 0 && height > 0 && o.width > 0 && o.height > 0 && x < o.x + o.width && o.x < x + width &&
           y < o.y + o.height && o.y < y + height;
  }
};

// Where a window of `size` (frame included) goes when it first opens: right
// of `anchor`, else below, left or above it, wholly inside `work` and over
// none of `avoid` (the anchor among them); failing that, anywhere inside
// `work` over none of them, or else where it covers the least of them, the
// nearest to `anchor` among equals.
WindowPoint PlaceBeside(const WindowRect& anchor, WindowSize size, const WindowRect& work,
                        const std::vector<WindowRect>& avoid);

// Where a new window of `size` opens: where the last one was (`last`; the
// user may have moved it there) when it is wholly inside `work` there and
// covers none of `avoid`; otherwise beside `anchor`, as PlaceBeside puts it.
// A large picture's window placed over the dialog leaves no such place for
// the windows after it.
WindowPoint PlaceNewWindow(const std::optional<WindowPoint>& last, const WindowRect& anchor, WindowSize size,
                           const WindowRect& work, const std::vector<WindowRect>& avoid);

// The room a client area has in a work area of `work` inside the window's
// `frame`; a window not yet shown has no frame yet, and its owner's
// (`ownerFrame`) stands for it.
WindowSize RoomForClient(WindowSize work, WindowSize frame, WindowSize ownerFrame);

// `client` made small enough for `room`, both sides by the same factor, so
// that the picture keeps its shape; unchanged when it fits.
WindowSize FitClientToWorkArea(WindowSize client, WindowSize room);

// The client area a new window opens with: the picture at the largest
// video scale, no larger than `scaleMode`, that fits `room`; when not even
// a quarter fits, the picture at `scaleMode` made small enough for it.
WindowSize NewWindowClientSize(int width, int height, int scaleMode, WindowSize room);

// The window's top-left corner moved so that a client area of `client`
// lies inside a work area of `work` (its width and height are compared, as
// the corner is taken relative to it).
WindowPoint ClampToWorkArea(WindowSize work, WindowSize client, WindowPoint topLeft);

// `path` shortened from its fourth character on, as "abc...rest", until
// prefix + path + suffix measures no more than windowWidth - 4 - margin,
// or nothing more can be taken out.
std::string FitPathToWidth(const std::string& path, int margin, const std::string& prefix, const std::string& suffix,
                           int windowWidth, const std::function<int(const std::string&)>& textWidth);

// The file a bitmap is saved to: ".bmp" added unless the extension is
// exactly "bmp".
std::string BitmapPathFor(const std::string& chosen);

// `picture` with `selection`'s outline drawn on a copy, as a bitmap file:
// E_POINTER without a picture, else the writer's answer.
HRESULT SavePictureWithOutline(const std::string& path, const std::shared_ptr<const RgbPicture>& picture,
                               const MbSelection& selection);

class VideoWindowModel {
 public:
  explicit VideoWindowModel(VideoWindowSink* sink) : sink_(sink) {}

  // True (and the owner told) when the size changed.
  bool SetPictureSize(int width, int height);
  int PictureWidth() const { return width_; }
  int PictureHeight() const { return height_; }
  WindowSize ClientSize(int scaleMode) const { return {Scale(width_, scaleMode), Scale(height_, scaleMode)}; }
  // Largest client area: five times the picture.
  WindowSize MaximumClientSize() const { return {5 * width_, 5 * height_}; }

  // A client point on the picture shown at `client` size.
  gui::PicturePoint PointToPicture(int x, int y, WindowSize client);

  // --- mouse ---
  // A click without Ctrl toggles the freeze; true when the selection now
  // follows again and the macroblock under the point is to be asked for.
  bool Click();
  // Whether a mouse move asks for the macroblock under it.
  bool FollowsMouse() const { return !selection_.IsFrozen(); }
  // The view's answer: true when the outline changed (repaint). The owner
  // is told the selection moved.
  bool SetMbRect(const RECT& rect);
  const MbSelection& Selection() const { return selection_; }

  // Ctrl-click starts a drag from the window's corner and the client point.
  void BeginDrag(WindowPoint windowTopLeft, WindowPoint mouse);
  bool IsDragging() const { return dragging_; }
  // Where the window goes for a mouse move during the drag (not clamped).
  WindowPoint DragTo(WindowPoint mouse);
  void EndDrag() { dragging_ = false; }

  void Post(VideoWindowMessage message) {
    if (sink_) sink_->Post(message);
  }

  // The published picture with the outline drawn on a copy, as a bitmap
  // file: E_POINTER with nothing published, else the writer's answer.
  HRESULT SaveBitmap(const std::string& path, const std::shared_ptr<const RgbPicture>& picture) const;

 private:
  VideoWindowSink* sink_;
  int width_ = 0, height_ = 0;
  MbSelection selection_;
  bool dragging_ = false;
  WindowPoint dragCorner_, dragStart_;
};
