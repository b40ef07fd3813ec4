#pragma once
// A picture window of the comparer: one per source and the "Result"
// window. It paints the latest picture published on its display, stretched
// to the window (the dialog scales it), cannot be closed by the user, moves
// with a left drag or, in crop mode, takes the crop rectangle from it. Alt+1 to Alt+4 go to the dialog.

#include <QRect>
#include <memory>

#include "platform/com/hresult.h"
#include "platform/gui/zoomable_view.h"
#include "qualitycmp/shell/windows/picture_display.h"

class Prompter;

// Crop points in picture pixels.
struct CropPoints {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const CropPoints&) const = default;
};

class CSourceWindow : public gui::ZoomableView {
  Q_OBJECT

 public:
  static constexpr int kResultNumber = 3;

  // `number` 1 or 2 for a source, kResultNumber for "Result", showing
  // pictures of width × height. `prompter` (not owned, may be null) tells
  // the user a display that cannot be made. `display`, when given, is one
  // another side already made and draws into.
  CSourceWindow(int number, int width, int height, Prompter* prompter,
                std::shared_ptr<PictureDisplay> display = nullptr);
  ~CSourceWindow() override;

  // Titles the window, places it at (x, 0) with the picture's size, hidden,
  // and makes its display; false (after the "error" message) when the
  // display cannot be made: the window then stays without pictures.
  bool Create(const QString& title, int x);
  // The window resized to factor × its size after creation.
  void Scale(double factor);

  // Any thread; E_POINTER without a display.
  HRESULT LockSurface(uint8_t** bits, ptrdiff_t* pitch) { return display_->Lock(bits, pitch); }
  HRESULT UnlockSurface() { return display_->Unlock(); }
  HRESULT Present() { return display_->Present(); }
  // A whole RGB32 picture (rows 4·width bytes apart) copied and presented.
  HRESULT ShowPicture(const uint8_t* rgb, int width, int height) { return display_->Show(rgb, width, height); }
  const std::shared_ptr<PictureDisplay>& Display() const { return display_; }

  int Number() const { return number_; }
  QRect CreateRect() const { return createRect_; }
  CropPoints Crop() const { return crop_; }
  // Crop by mouse instead of moving by drag (the dialog sets it on the
  // "Result" window only).
  void SetCropMode(bool on) { cropMode_ = on; }
  bool CropMode() const { return cropMode_; }

  // User interface thread: paints the picture published last.
  void ShowLatest();
  // User interface thread: paints `picture`, drawn elsewhere, without a
  // copy, and holds it until the next one; false (nothing changes) for a
  // picture of another size than the window's.
  bool ShowHeld(std::shared_ptr<const RgbPicture> picture);

 signals:
  // Alt+1 … Alt+4 (the dialog's WM_USER+3 … +6).
  void SystemDigit(int digit);
  // The crop's first point was taken (WM_USER+8), its second (WM_USER+9).
  void CropStarted();
  void CropMoved();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The window's zoom in each direction against its size after creation.
  double ZoomX() const;
  double ZoomY() const;
  // The crop's second point from a mouse position: never left of or above
  // the first, never outside the picture.
  void TakeCropEnd(QPoint at);
  void Hold(std::shared_ptr<const RgbPicture> picture);

  const int number_;
  const int width_, height_;
  Prompter* prompter_;
  std::shared_ptr<PictureDisplay> display_;
  std::shared_ptr<const RgbPicture> shownPicture_;
  QImage shown_;  // over shownPicture_'s bits
  QRect createRect_;
  QPoint drag_;
  bool mouseDown_ = false;
  bool cropMode_ = false;
  CropPoints crop_;
};
