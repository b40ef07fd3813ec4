// The zoom and pan mapping every picture view shares.

#include <gtest/gtest.h>

#include "platform/gui/view_transform.h"

namespace {

using gui::PicturePoint;
using gui::ViewPoint;
using gui::ViewTransform;

struct MappingCase {
  const char* name;
  double scale;
  double offsetX, offsetY;  // asked for; clamped by a 352 × 288 picture in a 200 × 100 view
  // `picture` may lie outside the 352 × 288 pixels; `clamped` is the nearest pixel inside.
  ViewPoint view;
  PicturePoint picture;
  PicturePoint clamped;
};

class ViewTransformMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ViewTransformMapping, MapsViewPointToPicturePixel) {
  const MappingCase& c = GetParam();
  ViewTransform t;
  // The sizes and the scale are set before the offset, because the range the offset may take
  // follows from them.
  t.SetPicture(352, 288);
  t.SetView(200, 100);
  t.SetScale(c.scale);
  t.SetOffset(c.offsetX, c.offsetY);
  EXPECT_EQ(t.ToPicture(c.view.x, c.view.y), c.picture);
  EXPECT_EQ(t.ToPictureClamped(c.view.x, c.view.y), c.clamped);
}

// A picture pixel is (view - offset) / scale, rounded down: -0.5 gives -1, where truncation would
// give 0. The lowest offset is view size minus scaled picture size: 200 - 352 = -152 at native
// scale, and 200 - 704 = -504 when doubled, so view x 199 maps to 703 / 2 = 351.5, pixel 351. At
// half scale the picture is 176 × 144, narrower than the view, so x stays at 0 while y moves by
// -30: (20 + 30) / 0.5 = 100.
INSTANTIATE_TEST_SUITE_P(
    Scales, ViewTransformMapping,
    ::testing::Values(
        MappingCase{"Native_Origin", 1, 0, 0, {0, 0}, {0, 0}, {0, 0}},
        MappingCase{"Native_LastPixel", 1, -152, -188, {199, 99}, {351, 287}, {351, 287}},
        MappingCase{"Native_PastRightEdge", 1, -152, -188, {200, 100}, {352, 288}, {351, 287}},
        MappingCase{"Native_LeftOfPicture", 1, 0, 0, {-1, -0.5}, {-1, -1}, {0, 0}},
        MappingCase{"Native_PannedTooFar", 1, -500, -500, {0, 0}, {152, 188}, {152, 188}},
        MappingCase{"Native_PannedRightOfCorner", 1, 40, 40, {0, 0}, {0, 0}, {0, 0}},
        MappingCase{"Double_PixelSpansTwo", 2, 0, 0, {3.9, 1.0}, {1, 0}, {1, 0}},
        MappingCase{"Double_PannedToEnd", 2, -10000, -10000, {199, 99}, {351, 287}, {351, 287}},
        MappingCase{"Half_TwoPixelsPerPoint", 0.5, 0, 0, {10, 20}, {20, 40}, {20, 40}},
        MappingCase{"Half_PansOnlyWhereLargerThanView", 0.5, -30, -30, {175.9, 20}, {351, 100}, {351, 100}},
        MappingCase{"Half_PastBottomRight", 0.5, 0, 0, {176, 144}, {352, 288}, {351, 287}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewTransform, FitStretchesEachDirectionToTheView) {
  ViewTransform t;
  t.SetPicture(352, 288);
  // The proportions are not kept: 704 / 352 = 2 across and 144 / 288 = 0.5 down.
  t.SetView(704, 144);
  t.FitToView();
  EXPECT_DOUBLE_EQ(t.ScaleX(), 2.0);
  EXPECT_DOUBLE_EQ(t.ScaleY(), 0.5);
  EXPECT_EQ(t.ToView(352, 288), (ViewPoint{704, 144}));
  EXPECT_FALSE(t.IsNative());
}

TEST(ViewTransform, RefusesScalesThatAreNotPositive) {
  ViewTransform t;
  t.SetPicture(16, 16);
  t.SetView(16, 16);
  t.SetScale(0);
  t.SetScale(-2);
  // Still native, so both refused calls kept the initial scale of 1.
  EXPECT_TRUE(t.IsNative());
}

TEST(ViewTransform, EmptyPictureMapsToItsOrigin) {
  // No picture size is set, so fitting has nothing to divide by and there is no last pixel to
  // clamp to.
  ViewTransform t;
  t.SetView(100, 100);
  t.FitToView();
  EXPECT_EQ(t.ToPictureClamped(50, 50), (PicturePoint{0, 0}));
}

}  // namespace
