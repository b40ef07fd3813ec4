/*
 * Gives a frame store the extra planes that shaped layers need and moves its VOP window. A store's
 * plane mode, its shape planes and their rects change together, so a mode other than rectangular
 * means its planes were allocated. The window is set independently of the planes, and the view
 * handed to shape decoding combines the two: the shape plane's samples, addressed from the
 * window's corner.
 */
#include "mpeg4dec/engine/store/shape_planes.h"

#include <cstring>

namespace mpeg4dec {

namespace {

// The rect is set before the allocation is tried, so after a failure the caller must still free
// the plane to clear it.
bool AllocateZeroed(Plane8& plane, const PictureRect& rect, AllocationGate gate) {
  plane.rect = rect;
  if (!plane.samples.Allocate(rect.Area(), gate)) return false;
  std::memset(plane.samples.data(), 0, rect.Area());
  return true;
}

void FreePlane(Plane8& plane) {
  plane.samples.Free();
  plane.rect = PictureRect{};
}

}  // namespace

bool AllocateShapePlanes(FrameStore& store, PlaneMode mode, AllocationGate gate) {
  for (int p : {kPlaneAlpha, kPlaneShape, kPlaneChromaShape}) FreePlane(store.planes[p]);
  // Rectangular until every plane exists: the mode is raised only at the end, so no early return
  // leaves it naming planes that were freed.
  store.planeMode = PlaneMode::Rectangular;
  if (mode == PlaneMode::Rectangular) return true;
  bool ok = AllocateZeroed(store.planes[kPlaneShape], store.lumaRect, gate) &&
            AllocateZeroed(store.planes[kPlaneChromaShape], store.chromaRect, gate);
  if (ok && mode == PlaneMode::GreyScaleShape) ok = AllocateZeroed(store.planes[kPlaneAlpha], store.lumaRect, gate);
  if (!ok) {
    for (int p : {kPlaneAlpha, kPlaneShape, kPlaneChromaShape}) FreePlane(store.planes[p]);
    return false;
  }
  store.planeMode = mode;
  return true;
}

bool AllocateShapePlanes(CoreStores& stores, PlaneMode mode) {
  if (!stores.Allocated()) return false;
  for (int r = 0; r < kDecodeStores; ++r) {
    if (AllocateShapePlanes(*stores.Slot(static_cast<StoreRole>(r)), mode, stores.gate)) continue;
    // Rolls back all stores, not just those before r, which may still hold planes from an earlier
    // mode. The null gate is never used, since Rectangular returns before allocating.
    for (int k = 0; k < kDecodeStores; ++k)
      AllocateShapePlanes(*stores.Slot(static_cast<StoreRole>(k)), PlaneMode::Rectangular, nullptr);
    return false;
  }
  return true;
}

bool SetShapeWindow(FrameStore& store, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || (left & 1) || (top & 1)) return false;
  // Rounds the size, not the edge, up to 16: left 2 and width 20 give right 34. 64-bit sums keep
  // huge sizes from overflowing before the bounds check.
  const int64_t right = int64_t{left} + ((int64_t{width} + 15) & ~int64_t{15});
  const int64_t bottom = int64_t{top} + ((int64_t{height} + 15) & ~int64_t{15});
  // The picture area of the store: its allocation without the margins.
  const int64_t pictureWidth = int64_t{store.mbWidth} * 16, pictureHeight = int64_t{store.mbHeight} * 16;
  if (left < 0 || top < 0 || right > pictureWidth || bottom > pictureHeight) return false;
  store.window = PictureRect::Make(left, top, static_cast<int32_t>(right), static_cast<int32_t>(bottom));
  store.chromaWindow = PictureRect::Make(left / 2, top / 2, static_cast<int32_t>(right / 2),
                                         static_cast<int32_t>(bottom / 2));
  return true;
}

void ResetWindow(FrameStore& store) {
  store.window = PictureRect::Make(0, 0, store.mbWidth * 16, store.mbHeight * 16);
  store.chromaWindow = PictureRect::Make(0, 0, store.mbWidth * 8, store.mbHeight * 8);
}

ShapePlaneView ShapeWindowView(const FrameStore& store) {
  const Plane8& plane = store.planes[kPlaneShape];
  if (!plane.HasSamples() || !store.window.Valid()) return {};
  ShapePlaneView view;
  view.data = plane.At(store.window.left, store.window.top);
  // Rows step by the whole plane's stride, not the window's width.
  view.stride = plane.rect.stride;
  view.left = store.window.left;
  view.top = store.window.top;
  view.width = store.window.Width();
  view.height = store.window.Height();
  return view;
}

// Leaves the alpha plane as it is.
void ClearShapePlanes(FrameStore& store) {
  for (int p : {kPlaneShape, kPlaneChromaShape})
    if (store.planes[p].HasSamples()) std::memset(store.planes[p].samples.data(), 0, store.planes[p].rect.Area());
}

}  // namespace mpeg4dec
