// Where a new source window and the main dialog go on a 1920 x 1200 screen.

#include <gtest/gtest.h>

#include "rawplayer/shell/window_layout.h"

namespace {

const QRect kScreen(0, 0, 1920, 1200);
const QSize kDialog(420, 230);

struct PlaceCase {
  const char* name;
  QPoint dialog;
  QSize picture;
  std::optional<QPoint> lastSource;
  QPoint source;
  std::optional<QPoint> movedDialog;
};

class SourceWindowPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SourceWindowPlacement, KeepsThePictureOnTheScreenAndClearOfTheDialog) {
  const PlaceCase& c = GetParam();
  const QRect dialog(c.dialog, kDialog);
  const auto place = PlaceSourceWindow(kScreen, dialog, c.picture, c.lastSource);
  EXPECT_EQ(place.source, c.source);
  EXPECT_EQ(place.dialog, c.movedDialog);
  const QRect picture(place.source, c.picture);
  const QRect dialogAfter(place.dialog.value_or(c.dialog), kDialog);
  EXPECT_TRUE(kScreen.contains(dialogAfter));
  if (c.picture.width() <= kScreen.width() && c.picture.height() <= kScreen.height()) {
    EXPECT_TRUE(kScreen.contains(picture));
  }
  if (c.picture.width() + kDialog.width() <= kScreen.width()) {
    EXPECT_FALSE(picture.intersects(dialogAfter));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceWindowPlacement,
    ::testing::Values(
        // At the dialog's corner, the dialog under it.
        PlaceCase{"FirstOpenTakesTheDialogsCornerAndPutsTheDialogUnder", {750, 485}, {352, 288}, {}, {750, 485},
                  QPoint(750, 485 + 288)},
        // Where the last picture stood; the dialog elsewhere stays.
        PlaceCase{"AReopenedFileStandsWhereTheLastOneStood", {1200, 600}, {352, 288}, QPoint(40, 50), {40, 50}, {}},
        PlaceCase{"ALastCornerOffTheScreenIsBroughtBack", {1200, 600}, {352, 288}, QPoint(1800, -30), {1568, 0}, {}},
        // The dialog does not fit under a tall picture: the picture beside it.
        PlaceCase{"ATallPictureGoesRightOfTheDialog", {100, 400}, {1280, 1000}, {}, {520, 200}, {}},
        PlaceCase{"ATallPictureGoesLeftWhenTheRightIsTooNarrow", {1400, 400}, {1280, 1000}, {}, {120, 200}, {}},
        // Larger than the screen beside the dialog: on the screen's corner.
        PlaceCase{"APictureAsWideAsTheScreenStaysOnIt", {750, 485}, {1920, 1080}, {}, {0, 120}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
