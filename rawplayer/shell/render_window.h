#pragma once
// One picture window (source, reference or difference): a top-level window
// showing its display's surface scaled to the client area, with its zoom
// window, Ctrl+drag moving, the freeze click, the wheel, Esc and the
// context menu.

#include <QPoint>
#include <QRect>
#include <functional>

#include "platform/gui/zoomable_view.h"
#include "rawplayer/shell/zoom_dlg.h"

class CQorvDisplay;
class PictureWindowHost;

class CRender : public gui::ZoomableView {
 public:
  // A window of the picture's size, `native`, whether or not its display
  // could be made.
  CRender(int kind, const QString& title, QSize native, CQorvDisplay* display, PictureWindowHost* host);
  ~CRender() override;

  int Kind() const { return kind_; }
  CDlgZoom* Zoom() const { return zoom_; }
  QSize NativeSize() const { return nativeSize_; }
  bool AtNativeSize() const { return size() == nativeSize_; }
  // Back to the picture's own size; `refresh` then redraws the frame.
  void RestoreNativeSize();
  // Fills the zoom from the window's picture and repaints it, unless the
  // zoom is hidden or frozen.
  void UpdateZoom();
  // Shows or hides the zoom window, on top without taking the focus.
  void SetZoomShown(bool shown);
  // The zoom window's top-left corner, kept in the settings.
  QPoint ZoomPosition() const;
  // Saves the surface as a bitmap after asking for the name.
  void SaveBitmapAs();
  // Lets go of the display and the host before the window is deleted
  // later: from then on it shows nothing and reports nothing.
  void Detach();

  // Where the zoom reads its pixels and the redraw after a size change.
  std::function<ZoomSource()> zoomSource;
  std::function<void()> refresh;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnMouse(QMouseEvent* event);

  int kind_;
  CQorvDisplay* display_;
  PictureWindowHost* host_;
  CDlgZoom* zoom_;
  QSize nativeSize_;
  bool dragging_ = false;
  QPoint dragWindowStart_;
  QPoint dragMouseStart_;
  QPoint lastMouse_;
};

// The name a bitmap is saved under: ".bmp" appended unless the chosen
// name's extension is exactly "bmp".
QString BitmapFileName(const QString& chosen);
