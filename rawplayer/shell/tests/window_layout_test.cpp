// Where a new source window, the main dialog with its inspector, and the
// reference and difference windows go on a 1920 x 1200 screen.

#include <gtest/gtest.h>

#include "rawplayer/shell/window_layout.h"

namespace {

const QRect kScreen(0, 0, 1920, 1200);
const QSize kDialog(420, 230);
const QSize kInspector(300, 420);

// The dialog's frame with the inspector's against its top-right corner.
QRect DialogAndInspector(QPoint dialog, QSize inspector) {
  return QRect(dialog, kDialog).united(QRect(dialog + QPoint(kDialog.width(), 0), inspector));
}

struct PlaceCase {
  const char* name;
  QPoint dialog;
  QSize picture;
  std::optional<QPoint> lastSource;
  QPoint source;
  std::optional<QPoint> movedDialog;
  bool clear = true;  // the picture covers neither the dialog nor the inspector
  QSize inspector = kInspector;
};

class SourceWindowPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SourceWindowPlacement, KeepsThePictureOnTheScreenAndClearOfTheDialogAndItsInspector) {
  const PlaceCase& c = GetParam();
  const QRect dialog(c.dialog, kDialog);
  const auto place = PlaceSourceWindow(kScreen, dialog, c.inspector, c.picture, c.lastSource);
  EXPECT_EQ(place.source, c.source);
  EXPECT_EQ(place.dialog, c.movedDialog);
  const QRect picture(place.source, c.picture);
  const QRect windowsAfter = DialogAndInspector(place.dialog.value_or(c.dialog), c.inspector);
  if (c.picture.width() <= kScreen.width() && c.picture.height() <= kScreen.height()) {
    EXPECT_TRUE(kScreen.contains(picture));
  }
  if (c.clear) {
    EXPECT_FALSE(picture.intersects(windowsAfter));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceWindowPlacement,
    ::testing::Values(
        // At the dialog's corner, the dialog and the inspector under it.
        PlaceCase{"FirstOpenTakesTheDialogsCornerAndPutsTheDialogUnder", {750, 485}, {352, 288}, {}, {750, 485},
                  QPoint(750, 485 + 288)},
        // Where the last picture stood; the dialog elsewhere stays.
        PlaceCase{"AReopenedFileStandsWhereTheLastOneStood", {1200, 600}, {352, 288}, QPoint(40, 50), {40, 50}, {}},
        PlaceCase{"ALastCornerOffTheScreenIsBroughtBack", {1200, 600}, {352, 288}, QPoint(1800, -30), {1568, 0}, {}},
        // No room under the picture: the picture beside the dialog, clear
        // of the inspector where that shows.
        PlaceCase{"ATallPictureGoesRightOfTheInspector", {100, 400}, {1100, 1000}, {}, {820, 200}, {}},
        PlaceCase{"ATallPictureGoesLeftWhenTheRightIsTooNarrow", {1400, 400}, {1100, 1000}, {}, {300, 200}, {}},
        PlaceCase{"APalPictureBesideACentredDialogLeavesTheInspectorFree", {750, 485}, {722, 602}, {}, {28, 485},
                  {}},
        PlaceCase{"WithoutAnInspectorTheRightOfTheDialogWillDo", {750, 485}, {722, 602}, {}, {1170, 485}, {}, true,
                  QSize(0, 0)},
        // No side has room: where it covers the least of them.
        PlaceCase{"WithoutRoomOnEitherSideItCoversTheLeast", {700, 485}, {720, 576}, {}, {0, 485}, {}, false},
        // Larger than the screen beside the dialog: on the screen's corner.
        PlaceCase{"APictureAsWideAsTheScreenStaysOnIt", {750, 485}, {1920, 1080}, {}, {0, 120}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReferenceCase {
  const char* name;
  QRect source;
  int order;
  QPoint reference;
  QPoint difference;
};

class ReferenceWindowPlacement : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceWindowPlacement, CascadesOrStacksThemWhollyOnTheScreen) {
  const ReferenceCase& c = GetParam();
  const std::array<QPoint, 2> corners = PlaceReferenceWindows(kScreen, c.source, c.order);
  EXPECT_EQ(corners[0], c.reference);
  EXPECT_EQ(corners[1], c.difference);
  if (c.source.width() <= kScreen.width() && c.source.height() <= kScreen.height()) {
    for (const QPoint& corner : corners) EXPECT_TRUE(kScreen.contains(QRect(corner, c.source.size())));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceWindowPlacement,
    ::testing::Values(
        ReferenceCase{"CascadedRightOfTheSource", {50, 60, 176, 144}, kCascaded, {150, 60}, {250, 60}},
        ReferenceCase{"StackedOnTheSource", {50, 60, 176, 144}, kStacked, {50, 60}, {50, 60}},
        // A 720 x 576 picture near the right edge: the cascade goes left.
        ReferenceCase{"CascadedLeftWhenOnlyThatSideHasRoom", {1130, 300, 722, 602}, kCascaded, {1030, 300}, {930, 300}},
        ReferenceCase{"AWideSourceCascadesAsFarAsTheScreenAllows", {0, 0, 1800, 1000}, kCascaded, {100, 0}, {120, 0}},
        ReferenceCase{"ASourcePartlyOffTheScreenBringsThemOnIt", {1850, 1000, 720, 576}, kCascaded, {1200, 624},
                      {1200, 624}},
        ReferenceCase{"StackedOnASourcePartlyOffTheScreen", {-100, 900, 640, 360}, kStacked, {0, 840}, {0, 840}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
