/*
 * Maps points between a picture and a view, each axis having its own scale and offset. New sizes,
 * scales and offsets pass through ClampOffset, so panning limits hold after each change. FitToView
 * computes the scales once; after a change of size it must be called again to keep the fit.
 */
#include "platform/gui/view_transform.h"

#include <algorithm>
#include <cmath>

namespace gui {

void ViewTransform::SetPicture(int width, int height) {
  pictureWidth_ = std::max(width, 0);
  pictureHeight_ = std::max(height, 0);
  ClampOffset();
}

void ViewTransform::SetView(int width, int height) {
  viewWidth_ = std::max(width, 0);
  viewHeight_ = std::max(height, 0);
  ClampOffset();
}

void ViewTransform::SetScale(double scale) {
  // The negated test refuses NaN as well; ToPicture divides by the scale, so it must stay above 0.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  scaleX_ = scaleY_ = scale;
  ClampOffset();
}

void ViewTransform::FitToView() {
  if (pictureWidth_ == 0 || pictureHeight_ == 0 || viewWidth_ == 0 || viewHeight_ == 0) return;
  scaleX_ = static_cast<double>(viewWidth_) / pictureWidth_;
  scaleY_ = static_cast<double>(viewHeight_) / pictureHeight_;
  offsetX_ = offsetY_ = 0;
}

void ViewTransform::SetOffset(double x, double y) {
  offsetX_ = x;
  offsetY_ = y;
  ClampOffset();
}

void ViewTransform::ClampOffset() {
  const double spanX = pictureWidth_ * scaleX_, spanY = pictureHeight_ * scaleY_;
  // The offset is where the picture's corner lies: at most 0, at least as
  // far left as keeps its right edge on the view's right edge.
  const double minX = std::min(0.0, viewWidth_ - spanX), minY = std::min(0.0, viewHeight_ - spanY);
  // A picture 1000 wide at scale 2 in a view 800 wide may lie from -1200 to 0; at scale 0.5 only 0
  // is left.
  offsetX_ = std::clamp(offsetX_, minX, 0.0);
  offsetY_ = std::clamp(offsetY_, minY, 0.0);
}

PicturePoint ViewTransform::ToPicture(double x, double y) const {
  // A bare cast would turn -0.5 into pixel 0; floor gives -1, which is outside the picture.
  return {static_cast<int>(std::floor((x - offsetX_) / scaleX_)), static_cast<int>(std::floor((y - offsetY_) / scaleY_))};
}

PicturePoint ViewTransform::ToPictureClamped(double x, double y) const {
  const PicturePoint p = ToPicture(x, y);
  return {std::clamp(p.x, 0, std::max(pictureWidth_ - 1, 0)), std::clamp(p.y, 0, std::max(pictureHeight_ - 1, 0))};
}

ViewPoint ViewTransform::ToView(int x, int y) const { return {offsetX_ + x * scaleX_, offsetY_ + y * scaleY_}; }

}  // namespace gui
