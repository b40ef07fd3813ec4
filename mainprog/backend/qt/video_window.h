#pragma once
// The video window: a top-level window showing the published picture
// scaled to the video scale, with the outline of the selected macroblock.
// It never calls a codec view or the graph: the macroblock under the mouse
// comes through an asynchronous query, and the pictures through the render
// surface's publish lock only.
//
// What the window tells its owner comes as signals; the owner connects
// them queued, as the posted messages they replace.

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

#include "mainprog/backend/render/render_surface.h"
#include "mainprog/backend/video/video_window_model.h"
#include "platform/gui/prompter.h"
#include "platform/gui/zoomable_view.h"

// Asks the codec view for the macroblock under a picture point, away from
// the user interface; `answer` may come on any thread, or at once.
class MbRectQuery {
 public:
  virtual ~MbRectQuery() = default;
  virtual void QueryMbRect(int x, int y, std::function<void(RECT)> answer) = 0;
};

class VideoWindow : public gui::ZoomableView, public VideoWindowSink {
  Q_OBJECT

 public:
  // `surface`, `query` and `prompter` are not owned and may not be null
  // (`query` may); `owner` is the window this one stays above.
  VideoWindow(RenderSurface* surface, MbRectQuery* query, Prompter* prompter, QWidget* owner = nullptr);

  // A picture was published; may be called from any thread.
  void PicturePublished();
  // A new picture size: the window keeps its size, the owner is told.
  void SetPictureSize(int width, int height);
  // Client area Scale(width) × Scale(height), clamped to the work area,
  // then moved into it.
  void UpdateWindowSize(int width, int height, int scaleMode);
  // The size a new window opens with: the picture at the largest scale, up
  // to `scaleMode`, at which it fits the work area; then moved into it.
  void OpenWindowSize(int width, int height, int scaleMode);
  // The window's title: the path shortened in its middle until it fits.
  void SetTitle(const std::string& path);
  // The picture as shown, outline included, as a bitmap file.
  HRESULT SaveBitmap(const std::string& path) const;
  // Asks where to save and saves; the answer of the writer is not shown.
  void SaveBitmapAs();

  const VideoWindowModel& Model() const { return model_; }
  // The picture being shown (null before the first).
  std::shared_ptr<const RgbPicture> Shown() const { return shown_; }

  void Post(VideoWindowMessage message) override;

 signals:
  void SelectionMoved();
  void Closed();
  void PictureSizeChanged();
  void NextPicture();
  void PreviousPicture();

 protected:
  void PaintOver(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ShowPublished();
  // The room the client area has in the work area (none known: 0 x 0).
  WindowSize RoomOnScreen() const;
  // Clamps the window's corner into the work area and moves there, as a
  // queued call.
  void ClampAndMove();
  void MoveAndShow(int x, int y);
  void AskMbRect(QPoint client);
  void TrackMouse(QPoint client);

  RenderSurface* surface_;
  MbRectQuery* query_;
  Prompter* prompter_;
  VideoWindowModel model_;
  std::shared_ptr<const RgbPicture> shown_;
  QImage image_;
};
