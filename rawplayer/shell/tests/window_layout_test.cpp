// Where a new source window, the main dialog with its inspector, and the
// reference and difference windows go on 1920 x 1200, 1920 x 1080 and
// 1024 x 768 screens.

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
        // No side has room, but under the picture: the picture raised,
        // the dialog under it.
        PlaceCase{"WithoutRoomOnEitherSideTheDialogGoesUnderTheRaisedPicture", {700, 485}, {720, 576}, {}, {700, 394},
                  QPoint(700, 394 + 576)},
        // Larger than the screen beside the dialog: on the screen's corner,
        // the dialog moved to the top, where the picture covers least of it.
        PlaceCase{"APictureAsWideAsTheScreenStaysOnIt", {750, 485}, {1920, 1080}, {}, {0, 120}, QPoint(750, 0),
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pictures with frames (borders of 2, a title bar of 30) on the screens
// people have, the dialog in the middle where it first shows.
const QRect kFullHd(0, 0, 1920, 1080);
const QRect kXga(0, 0, 1024, 768);
const QSize kFrame(4, 34);

struct ScreenCase {
  const char* name;
  QRect screen;
  QSize picture;
  QSize inspector;
  QPoint source;
  std::optional<QPoint> movedDialog;
};

class SourceWindowOnCommonScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SourceWindowOnCommonScreens, StandsClearOfTheDialogWhereTheScreenHasRoom) {
  const ScreenCase& c = GetParam();
  const QRect dialog(QPoint((c.screen.width() - kDialog.width()) / 2, (c.screen.height() - kDialog.height()) / 2),
                     kDialog);
  const QSize frame = c.picture + kFrame;
  const auto place = PlaceSourceWindow(c.screen, dialog, c.inspector, frame, std::nullopt);
  EXPECT_EQ(place.source, c.source);
  EXPECT_EQ(place.dialog, c.movedDialog);
  const QRect picture(place.source, frame);
  const QRect dialogAfter(place.dialog.value_or(dialog.topLeft()), kDialog);
  const QRect inspector = PlaceInspectorWindow(c.screen, dialogAfter, c.inspector, picture);
  EXPECT_TRUE(c.screen.contains(picture));
  EXPECT_TRUE(c.screen.contains(dialogAfter));
  EXPECT_FALSE(picture.intersects(dialogAfter));
  if (!c.inspector.isEmpty()) {
    EXPECT_TRUE(c.screen.contains(inspector));
    EXPECT_FALSE(inspector.intersects(dialogAfter)) << "the inspector over the dialog";
    EXPECT_FALSE(inspector.intersects(picture)) << "the inspector over the picture";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceWindowOnCommonScreens,
    ::testing::Values(
        // Too tall for the dialog under it where it stands: raised.
        ScreenCase{"HdPictureOnFullHdRaisedOverTheDialog", kFullHd, {1280, 720}, {}, {636, 96}, QPoint(636, 850)},
        ScreenCase{"HdPictureOnFullHdWithTheInspector", kFullHd, {1280, 720}, kInspector, {636, 96},
                   QPoint(636, 850)},
        ScreenCase{"WidePalPictureOnFullHdRaisedOverTheDialog", kFullHd, {1024, 576}, {}, {750, 240},
                   QPoint(750, 850)},
        // Room beside the dialog: the picture there, the dialog stays.
        ScreenCase{"PalPictureOnFullHdBesideTheDialog", kFullHd, {720, 576}, {}, {1170, 425}, {}},
        ScreenCase{"VgaPictureOnXgaRaisedOverTheDialog", kXga, {640, 480}, {}, {302, 24}, QPoint(302, 538)},
        ScreenCase{"VgaPictureOnXgaWithTheInspector", kXga, {640, 480}, kInspector, {302, 24}, QPoint(302, 538)}),
    [](const auto& info) { return std::string(info.param.name); });

// A window manager's frames (borders of 1, a title bar of 22) round a
// dialog of 479 x 178 in the middle of the screen, its inspector's place
// kept: where no place is clear of both, the dialog goes beside the
// picture, or the picture covers the least of it that the screen allows.
const QSize kThinFrame(2, 23);
const QSize kFramedDialog(479, 178);

struct TightCase {
  const char* name;
  QRect screen;
  QSize picture;
  QPoint source;
  QPoint dialog;
  QSize covered = {0, 0};  // the part of the dialog under the picture
};

class SourceWindowOnTightScreens : public ::testing::TestWithParam<TightCase> {};

TEST_P(SourceWindowOnTightScreens, CoversTheLeastOfTheDialogSideBySideIncluded) {
  const TightCase& c = GetParam();
  const QRect dialog(QPoint((c.screen.width() - kFramedDialog.width()) / 2,
                            (c.screen.height() - kFramedDialog.height()) / 2),
                     kFramedDialog);
  const QSize frame = c.picture + kThinFrame;
  const auto place = PlaceSourceWindow(c.screen, dialog, kInspector, frame, std::nullopt);
  EXPECT_EQ(place.source, c.source);
  EXPECT_EQ(place.dialog.value_or(dialog.topLeft()), c.dialog);
  const QRect dialogAfter(c.dialog, kFramedDialog);
  EXPECT_TRUE(c.screen.contains(dialogAfter)) << "the dialog off the screen";
  EXPECT_EQ(QRect(place.source, frame).intersected(dialogAfter).size(), c.covered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceWindowOnTightScreens,
    ::testing::Values(
        // Side by side fits where the inspector's place does not.
        TightCase{"PortraitPictureBesideTheDialog", kXga, {360, 640}, {0, 0}, {362, 295}},
        // Stacked, 9 rows over; beside the dialog, 177 columns.
        TightCase{"PalPictureCoversNineRowsOfTheDialog", kXga, {720, 576}, {302, 169}, {0, 0}, {177, 9}},
        TightCase{"SvgaPictureCoversTheLeastItMust", kXga, {800, 600}, {0, 145}, {545, 0}, {257, 33}},
        // Wider than the screen: from its left edge, the dialog wholly on it.
        TightCase{"WidePalPictureCoversNineRowsOfTheDialog", kXga, {1024, 576}, {0, 169}, {0, 0}, {479, 9}},
        // Stacking fits under a strip wider than the screen.
        TightCase{"StripOnFullHdWithTheDialogUnderIt", kFullHd, {1920, 256}, {0, 451}, {0, 730}},
        TightCase{"StripOnXgaWithTheDialogClearOfIt", kXga, {1920, 256}, {0, 0}, {245, 295}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InspectorWindowPlacement, StandsAgainstTheDialogsTopRightCornerWhereThatIsClear) {
  const QRect dialog(QPoint(750, 485), kDialog);
  EXPECT_EQ(PlaceInspectorWindow(kScreen, dialog, kInspector), QRect(QPoint(1170, 485), kInspector));
  EXPECT_EQ(PlaceInspectorWindow(kScreen, dialog, QSize()), QRect()) << "a hidden inspector takes no room";
  // At the screen's right edge it goes left of the dialog, not over it.
  const QRect right(QPoint(1024 - kDialog.width(), 269), kDialog);
  EXPECT_EQ(PlaceInspectorWindow(kXga, right, kInspector), QRect(QPoint(right.left() - 300, 269), kInspector));
  // Clear of the picture where there is room.
  const QRect picture(1170, 300, 400, 400);
  const QRect inspector = PlaceInspectorWindow(kScreen, dialog, kInspector, picture);
  EXPECT_FALSE(inspector.intersects(picture));
  EXPECT_FALSE(inspector.intersects(dialog));
  EXPECT_TRUE(kScreen.contains(inspector));
}

struct ReferenceCase {
  const char* name;
  QRect source;
  int order;
  QPoint reference;
  QPoint difference;
  QRect screen = kScreen;
  std::vector<QRect> avoid = {};
};

class ReferenceWindowPlacement : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceWindowPlacement, CascadesOrStacksThemWhollyOnTheScreen) {
  const ReferenceCase& c = GetParam();
  const std::array<QPoint, 2> corners = PlaceReferenceWindows(c.screen, c.source, c.order, c.avoid);
  EXPECT_EQ(corners[0], c.reference);
  EXPECT_EQ(corners[1], c.difference);
  if (c.source.width() <= c.screen.width() && c.source.height() <= c.screen.height()) {
    for (const QPoint& corner : corners) EXPECT_TRUE(c.screen.contains(QRect(corner, c.source.size())));
  }
  for (const QPoint& corner : corners)
    for (const QRect& r : c.avoid) EXPECT_FALSE(QRect(corner, c.source.size()).intersects(r)) << "over the dialog";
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
        ReferenceCase{"StackedOnASourcePartlyOffTheScreen", {-100, 900, 640, 360}, kStacked, {0, 840}, {0, 840}},
        // Right over the dialog, left clear of it: left.
        ReferenceCase{"CascadedLeftWhenRightCoversTheDialog", {300, 0, 600, 500}, kCascaded, {200, 0}, {100, 0},
                      kFullHd, {QRect(1000, 100, 420, 230)}},
        // A PAL picture left of the dialog, no room left of it: each
        // window clear of the dialog, the difference apart from the
        // reference.
        ReferenceCase{"EachCascadedWindowOverTheDialogGoesClearOfIt", {26, 425, 724, 610}, kCascaded, {26, 425},
                      {1170, 425}, kFullHd, {QRect(750, 425, 420, 230)}},
        // A cascade clear of the dialog under the picture stays as it is.
        ReferenceCase{"ACascadeClearOfTheDialogStays", {302, 24, 644, 514}, kCascaded, {202, 24}, {102, 24}, kXga,
                      {QRect(302, 538, 420, 230)}},
        ReferenceCase{"StackedStaysOnTheSource", {26, 425, 724, 610}, kStacked, {26, 425}, {26, 425}, kFullHd,
                      {QRect(750, 425, 420, 230)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
