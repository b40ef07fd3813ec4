#pragma once
// How a picture sits in a view: a scale per direction and the offset of the
// picture's top-left corner in the view, with the mapping of points both
// ways. Qt-free, so the zoom and pan of every picture view is one tested
// piece; the widget that paints through it is ZoomableView.

namespace gui {

struct ViewPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ViewPoint&) const = default;
};

struct PicturePoint {
  int x = 0;
  int y = 0;
  bool operator==(const PicturePoint&) const = default;
};

class ViewTransform {
 public:
  // A picture of width × height pixels in a view of the given size.
  void SetPicture(int width, int height);
  void SetView(int width, int height);

  // One scale for both directions; the offset is clamped afterwards.
  void SetScale(double scale);
  // Each direction stretched so the picture fills the view exactly.
  void FitToView();
  void SetOffset(double x, double y);
  void PanBy(double dx, double dy) { SetOffset(offsetX_ + dx, offsetY_ + dy); }

  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  double OffsetX() const { return offsetX_; }
  double OffsetY() const { return offsetY_; }
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }

  // The picture pixel under a view point (may lie outside the picture).
  PicturePoint ToPicture(double x, double y) const;
  // The same, held to the picture's pixels.
  PicturePoint ToPictureClamped(double x, double y) const;
  // The view point of a picture pixel's top-left corner.
  ViewPoint ToView(int x, int y) const;
  // True when the view shows the picture pixel for pixel.
  bool IsNative() const { return scaleX_ == 1.0 && scaleY_ == 1.0; }

 private:
  // A picture larger than the view may be panned only as far as its edges;
  // a smaller one stays at the top-left corner.
  void ClampOffset();

  int pictureWidth_ = 0, pictureHeight_ = 0;
  int viewWidth_ = 0, viewHeight_ = 0;
  double scaleX_ = 1.0, scaleY_ = 1.0;
  double offsetX_ = 0, offsetY_ = 0;
};

}  // namespace gui
