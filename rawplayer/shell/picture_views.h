#pragma once
// The pictures of the open files on screen: the source, reference and
// difference windows with their surfaces, the conversion of each frame to
// RGB, the grid and crop overlays, the window arrangement and the zooms.

#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "metrics/common/quality_metric.h"
#include "platform/com/hresult.h"
#include "rawplayer/model/viewer_settings.h"
#include "rawplayer/model/yuv_picture.h"
#include "rawplayer/shell/overlays.h"
#include "rawplayer/shell/qorv_display.h"
#include "rawplayer/shell/rgb_converter.h"
#include "rawplayer/shell/zoom_patch.h"

class CRender;
class PictureWindowHost;

class CPictureViews {
 public:
  CPictureViews(CYuvPicture* document, PictureWindowHost* host, ViewerSettings* settings);
  ~CPictureViews();

  // Converts the shown frames, draws the overlays and presents every
  // window; E_FAIL when no picture is open.
  HRESULT Redraw();

  int VisualMode() const { return converter_.visualMode; }
  // Redraws when the mode changes.
  void SetVisualMode(int mode);
  const GridState& Grid() const { return grid_; }
  void SetGrid(const GridState& grid);
  void ToggleGrid();
  // After the crop region changed: erases the rectangle drawn and draws the
  // new one.
  void RedrawCrop();

  // 1 cascaded (the reference and difference windows 100 and 200 pixels
  // beside the source window), 0 stacked (all at the source window's
  // corner); every window wholly on the screen.
  int RenderOrder() const { return renderOrder_; }
  void SetRenderOrder(int order);
  void ToggleRenderOrder() { SetRenderOrder(renderOrder_ ? 0 : 1); }
  // Titles the difference window after the mode.
  void SetDiffMode(int mode);
  void ActivateWindow(int kind);
  // The reference and difference windows against the source window, in the
  // arrangement, clear of the dialog where the screen has room.
  void PlaceWindows();

  // The windows of a newly opened source (its window's frame at `topLeft`)
  // or reference; the windows of a closed one go, their zoom positions kept
  // in the settings.
  void OnSourceOpened(QPoint topLeft);
  void OnSourceClosed();
  void OnOriginalOpened();
  void OnOriginalClosed();

  CRender* Window(int kind) const;
  // Where the last source window stood when it went, if one did.
  const std::optional<QPoint>& LastSourceCorner() const { return lastSourceCorner_; }
  CQorvDisplay& Display(int kind) { return displays_[kind]; }
  const std::vector<uint8_t>& Rgb(int kind) const { return rgb_[kind]; }
  ZoomSource SourceOf(int kind) const;
  // Every window with its zoom.
  std::vector<QWidget*> Windows() const;

  // After every redraw while a reference is open: the inspector's indicators.
  std::function<void()> afterRedraw;

 private:
  void CreateWindow(int kind, const QString& title);
  void DestroyWindow(int kind);
  void ConvertInto(int kind, const uint8_t* picture);

  CYuvPicture* doc_;
  PictureWindowHost* host_;
  ViewerSettings* settings_;
  CRgbConverter converter_;
  GridState grid_;
  MetricRegion drawnCrop_;
  int renderOrder_ = 1;
  std::array<CQorvDisplay, 3> displays_;
  std::array<std::vector<uint8_t>, 3> rgb_;
  std::array<CRender*, 3> windows_{};
  std::optional<QPoint> lastSourceCorner_;
};

// The difference window's title for a difference mode.
QString ResultTitle(int diffMode);
