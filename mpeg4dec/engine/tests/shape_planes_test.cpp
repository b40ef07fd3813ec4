// Frame stores of shape layers: the planes each plane mode adds, and the
// VOP window placed inside the picture.
#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/store/shape_planes.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// One flag covers both the luma-sized and the chroma-sized shape plane, as they are expected to
// come together.
struct PlaneModeCase {
  const char* name;
  PlaneMode mode;
  bool shape, alpha;
};
class ShapePlaneAllocationTest : public testing::TestWithParam<PlaneModeCase> {};

// Walks the samples as one contiguous run of the rectangle's area, borders included. A plane of
// zero area passes, so the caller also checks HasSamples.
bool AllZero(const Plane8& p) {
  for (size_t i = 0; i < p.rect.Area(); ++i)
    if (p.samples.data()[i] != 0) return false;
  return true;
}

TEST_P(ShapePlaneAllocationTest, EachModeAddsItsPlanesTransparent) {
  const PlaneModeCase& c = GetParam();
  FrameStore store;
  // The frame store must exist first: the shape planes are expected to have the same rectangles as
  // its luma and chroma planes.
  ASSERT_TRUE(AllocateFrameStore(store, 176, 144, nullptr));
  ASSERT_TRUE(AllocateShapePlanes(store, c.mode, nullptr));
  EXPECT_EQ(store.planeMode, c.mode);
  EXPECT_EQ(store.planes[kPlaneShape].HasSamples(), c.shape);
  EXPECT_EQ(store.planes[kPlaneChromaShape].HasSamples(), c.shape);
  EXPECT_EQ(store.planes[kPlaneAlpha].HasSamples(), c.alpha);
  if (c.shape) {
    EXPECT_EQ(store.planes[kPlaneShape].rect, store.lumaRect);
    EXPECT_EQ(store.planes[kPlaneChromaShape].rect, store.chromaRect);
    EXPECT_TRUE(AllZero(store.planes[kPlaneShape]));
    EXPECT_TRUE(AllZero(store.planes[kPlaneChromaShape]));
  }
  if (c.alpha) {
    EXPECT_TRUE(AllZero(store.planes[kPlaneAlpha]));
  }
  FreeFrameStore(store);
}

INSTANTIATE_TEST_SUITE_P(Modes, ShapePlaneAllocationTest,
                         testing::Values(PlaneModeCase{"Rectangular", PlaneMode::Rectangular, false, false},
                                         PlaneModeCase{"BinaryShape", PlaneMode::BinaryShape, true, false},
                                         PlaneModeCase{"GreyScaleShape", PlaneMode::GreyScaleShape, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapePlanes, FailedAllocationLeavesARectangularStore) {
  FrameStore store;
  ASSERT_TRUE(AllocateFrameStore(store, 64, 64, nullptr));
  // The gate is asked before memory is taken and refuses any size. The store must then fall back
  // to rectangular mode with its picture planes intact.
  EXPECT_FALSE(AllocateShapePlanes(store, PlaneMode::GreyScaleShape, [](size_t) { return false; }));
  EXPECT_EQ(store.planeMode, PlaneMode::Rectangular);
  for (int p : {kPlaneAlpha, kPlaneShape, kPlaneChromaShape}) EXPECT_FALSE(store.planes[p].HasSamples());
  EXPECT_TRUE(store.planes[kPlaneY].HasSamples());
}

TEST(ShapePlanes, EveryDecodeStoreOfTheCoreTakesTheLayersPlaneMode) {
  CoreStores stores;
  ASSERT_TRUE(stores.Allocate(64, 48));
  // This overload applies the mode to the whole set of decode stores; the loop reaches each one by
  // casting its index to a role.
  ASSERT_TRUE(AllocateShapePlanes(stores, PlaneMode::GreyScaleShape));
  for (int r = 0; r < kDecodeStores; ++r) {
    const FrameStore& s = *stores.Slot(static_cast<StoreRole>(r));
    EXPECT_EQ(s.planeMode, PlaneMode::GreyScaleShape);
    EXPECT_TRUE(s.planes[kPlaneAlpha].HasSamples());
  }
  // The third store's allocation fails: none keeps shape planes.
  static int allocations = 0;
  // The counter is static so that the lambda can use it without a capture, and is reset here so
  // that a repeated run of the test starts from zero again.
  allocations = 0;
  // Grants the first six requests and refuses from the seventh on, so the failure comes after some
  // planes have already been allocated.
  stores.gate = [](size_t) { return ++allocations <= 6; };
  // The stores hold grey-scale planes from the call above. On failure they must all end up
  // rectangular, neither keeping the old planes nor mixing modes among themselves.
  EXPECT_FALSE(AllocateShapePlanes(stores, PlaneMode::BinaryShape));
  for (int r = 0; r < kDecodeStores; ++r) {
    const FrameStore& s = *stores.Slot(static_cast<StoreRole>(r));
    EXPECT_EQ(s.planeMode, PlaneMode::Rectangular);
    EXPECT_FALSE(s.planes[kPlaneShape].HasSamples());
  }
}

struct WindowCase {
  const char* name;
  int32_t left, top, width, height;
  bool accepted;
  PictureRect window, chromaWindow;  // when accepted
};
class ShapeWindowTest : public testing::TestWithParam<WindowCase> {};

// A refused window must leave the store's previous one in place. An accepted one must agree in
// every form it is offered: the rectangles, the shape view, the macroblock count and the plane
// origins.
TEST_P(ShapeWindowTest, WindowIsWidenedToMacroblocksAndMustLieInsideThePicture) {
  const WindowCase& c = GetParam();
  FrameStore store;
  ASSERT_TRUE(AllocateFrameStore(store, 176, 144, nullptr));
  ASSERT_TRUE(AllocateShapePlanes(store, PlaneMode::BinaryShape, nullptr));
  const PictureRect before = store.window;
  EXPECT_EQ(SetShapeWindow(store, c.left, c.top, c.width, c.height), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(store.window, before);
    return;
  }
  EXPECT_EQ(store.window, c.window);
  EXPECT_EQ(store.chromaWindow, c.chromaWindow);
  const ShapePlaneView view = ShapeWindowView(store);
  EXPECT_EQ(view.data, store.planes[kPlaneShape].At(c.window.left, c.window.top));
  EXPECT_EQ(view.width, c.window.Width());
  EXPECT_EQ(WindowMbCols(store) * 16, c.window.Width());
  // Each plane's origin is its window's corner, chroma-sized planes at the
  // halved window.
  EXPECT_EQ(store.Origin(kPlaneShape), store.planes[kPlaneShape].At(c.window.left, c.window.top));
  // Chroma-sized planes are addressed with the halved window; using luma coordinates here would
  // point to the wrong sample.
  EXPECT_EQ(store.Origin(kPlaneU), store.planes[kPlaneU].At(c.chromaWindow.left, c.chromaWindow.top));
  EXPECT_EQ(store.Origin(kPlaneChromaShape),
            store.planes[kPlaneChromaShape].At(c.chromaWindow.left, c.chromaWindow.top));
  FreeFrameStore(store);
}

// Just the size is rounded up to macroblocks, not the position: 33x20 at (32, 18) becomes 48x32
// and ends at (80, 50), with chroma at (16, 9) to (40, 25). The bounds are checked after widening:
// 150 + 20 = 170 would fit into 176, but 150 + 32 = 182 does not. Right and bottom are exclusive,
// so a window ending at exactly 176 and 144 is accepted. Odd positions are refused, as they have
// no whole chroma position.
INSTANTIATE_TEST_SUITE_P(
    Windows, ShapeWindowTest,
    testing::Values(
        WindowCase{"WholePicture", 0, 0, 176, 144, true, PictureRect::Make(0, 0, 176, 144),
                   PictureRect::Make(0, 0, 88, 72)},
        WindowCase{"WidenedToWholeMacroblocks", 32, 18, 33, 20, true, PictureRect::Make(32, 18, 80, 50),
                   PictureRect::Make(16, 9, 40, 25)},
        WindowCase{"TouchingTheRightAndBottomEdges", 144, 112, 32, 32, true, PictureRect::Make(144, 112, 176, 144),
                   PictureRect::Make(72, 56, 88, 72)},
        WindowCase{"WidenedPastTheRightEdge", 150, 0, 20, 16, false, {}, {}},
        WindowCase{"NegativeSpatialReference", -16, 0, 32, 32, false, {}, {}},
        WindowCase{"OddSpatialReference", 3, 0, 16, 16, false, {}, {}},
        WindowCase{"EmptyWindow", 0, 0, 0, 16, false, {}, {}},
        WindowCase{"LargerThanThePicture", 0, 0, 8000, 8000, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShapePlanes, GreyScaleAlphaIsPaddedAroundTheWindowLikeLuma) {
  FrameStore store;
  ASSERT_TRUE(AllocateFrameStore(store, 96, 96, nullptr));
  ASSERT_TRUE(AllocateShapePlanes(store, PlaneMode::GreyScaleShape, nullptr));
  ASSERT_TRUE(SetShapeWindow(store, 32, 32, 32, 32));
  uint8_t* alpha = store.Origin(kPlaneAlpha);
  // Each row gets a value of its own, 200 down to 169, so the checks can tell which row the
  // padding was taken from.
  for (int y = 0; y < 32; ++y) std::memset(alpha + y * store.Stride(kPlaneAlpha), 200 - y, 32);
  PadFrameStore(store);
  // At takes picture coordinates, while the fill above counted from the window's corner: picture
  // row 32 is the window's row 0.
  EXPECT_EQ(*store.planes[kPlaneAlpha].At(0, 32), 200) << "left of the window, first row";
  // Column 40 lies within the window's 32 to 63, so the value comes straight down from the last
  // row, 200 - 31 = 169.
  EXPECT_EQ(*store.planes[kPlaneAlpha].At(40, 95), 200 - 31) << "below the window";
  FreeFrameStore(store);
}

// A picture that grows under its references: each store keeps its
// samples, shape, alpha, window (padded again) and records in the same slot, the
// new part is mid-grey; a refused allocation leaves the stores as they were.
TEST(ShapePlanes, GrowingStoresKeepWhatEachHeldInItsSlot) {
  CoreStores stores;
  ASSERT_TRUE(stores.Allocate(64, 48));
  ASSERT_TRUE(AllocateShapePlanes(stores, PlaneMode::GreyScaleShape));
  std::array<FrameStore*, kDecodeStores> slots;
  for (int r = 0; r < kDecodeStores; ++r) {
    FrameStore& s = *stores.Slot(static_cast<StoreRole>(r));
    // The addresses are kept to show later that growing replaces the contents of a store and not
    // the FrameStore object behind its role.
    slots[static_cast<size_t>(r)] = &s;
    ASSERT_TRUE(SetShapeWindow(s, 16, 16, 32, 16));
    // The values depend on the slot as well as the position, so contents swapped between stores
    // would be noticed.
    for (int y = 16; y < 32; ++y)
      for (int x = 16; x < 48; ++x) {
        *s.planes[kPlaneY].At(x, y) = static_cast<uint8_t>(r + x);
        *s.planes[kPlaneAlpha].At(x, y) = static_cast<uint8_t>(r + y);
        *s.planes[kPlaneShape].At(x, y) = 255;
      }
    *s.planes[kPlaneU].At(10, 9) = static_cast<uint8_t>(r);
    s.picture.vopTimeIncrement = 10 + r;
    s.macroblockInfo[1].quantiser = 20 + r;
    // This pointer refers to the store's own records. After growing it must point to the new
    // records, which is checked below; a plain copy would still point to the old ones.
    s.picture.info.macroblocks = s.macroblockInfo.data();
    s.quantisers[1] = static_cast<uint8_t>(30 + r);
    // Macroblock (1, 1): record 5 of a grid 4 wide.
    s.macroblockInfo[5].bits = 40 + r;
    s.quantisers[5] = static_cast<uint8_t>(10 + r);
  }
  static bool refuse = false;
  // The gate reads a static flag, so it can be switched after it has been installed.
  stores.gate = [](size_t) { return !refuse; };
  refuse = true;
  EXPECT_FALSE(stores.Grow(96, 80));
  EXPECT_EQ(stores.Geometry().width, 64);
  // The value is r + x = 0 + 20, as the older reference is slot 0; the refused call has left the
  // samples alone.
  EXPECT_EQ(*stores.Slot(StoreRole::OlderReference)->planes[kPlaneY].At(20, 20), 20);
  refuse = false;
  // The gate is open again, so this refusal is due to the width: 48 is less than 64, even though
  // the height would grow.
  EXPECT_FALSE(stores.Grow(48, 80)) << "narrower";
  ASSERT_TRUE(stores.Grow(96, 80));
  EXPECT_EQ(stores.Geometry().width, 96);
  for (int r = 0; r < kDecodeStores; ++r) {
    const FrameStore& s = *stores.Slot(static_cast<StoreRole>(r));
    const std::string where = "slot " + std::to_string(r);
    EXPECT_EQ(&s, slots[static_cast<size_t>(r)]) << where;
    EXPECT_EQ(s.width, 96) << where;
    EXPECT_EQ(s.planeMode, PlaneMode::GreyScaleShape) << where;
    EXPECT_EQ(s.window.left, 16) << where;
    EXPECT_EQ(s.window.Width(), 32) << where;
    EXPECT_EQ(*s.planes[kPlaneY].At(47, 31), r + 47) << where;
    EXPECT_EQ(*s.planes[kPlaneAlpha].At(16, 31), r + 31) << where;
    EXPECT_EQ(*s.planes[kPlaneShape].At(30, 20), 255) << where;
    EXPECT_EQ(*s.planes[kPlaneU].At(10, 9), r) << where;
    // Padded around the window again, grey where nothing reaches.
    EXPECT_EQ(*s.planes[kPlaneY].At(79, 31), r + 47) << where;
    // Column 79 above is 32 samples past the window's last column and still takes its value. This
    // corner is 48 samples away in both directions and stays grey.
    EXPECT_EQ(*s.planes[kPlaneY].At(95, 79), 0x80) << where;
    // The records too: a reference held for display is shown from here.
    EXPECT_EQ(s.picture.vopTimeIncrement, 10 + r) << where;
    ASSERT_EQ(s.picture.info.macroblocks, s.macroblockInfo.data()) << where;
    // Macroblock (1, 0) has index 1 in either grid, so it would pass even if the records were
    // copied without regard to the width; record 7 below tells the difference.
    EXPECT_EQ(s.macroblockInfo[1].quantiser, 20 + r) << where;
    EXPECT_EQ(s.quantisers[1], 30 + r) << where;
    // The same macroblock in a grid 6 wide, the record telling that width.
    EXPECT_EQ(s.picture.info.mb_width, 6u) << where;
    // Macroblock (1, 1) moves from 1 * 4 + 1 = 5 to 1 * 6 + 1 = 7.
    EXPECT_EQ(s.macroblockInfo[7].bits, 40 + r) << where;
    EXPECT_EQ(s.quantisers[7], 10 + r) << where;
    // Index 5 is now macroblock (5, 0), beyond the old picture's four columns, so it must hold the
    // initial values: no bits and a quantiser of 1.
    EXPECT_EQ(s.macroblockInfo[5].bits, 0) << where;
    EXPECT_EQ(s.quantisers[5], 1) << where;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
