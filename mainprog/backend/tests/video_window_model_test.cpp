#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mainprog/backend/video/video_window_model.h"

namespace {

class MessageLog : public VideoWindowSink {
 public:
  void Post(VideoWindowMessage m) override { messages.push_back(int(m)); }
  std::vector<int> messages;
};

struct ScaleCase {
  int mode;
  int width, height;
};

class VideoScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(VideoScale, ClientAreaOfA720By576Picture) {
  VideoWindowModel model(nullptr);
  model.SetPictureSize(720, 576);
  EXPECT_EQ(model.ClientSize(GetParam().mode), (WindowSize{GetParam().width, GetParam().height}));
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoScale,
                         testing::Values(ScaleCase{1, 180, 144}, ScaleCase{2, 360, 288}, ScaleCase{3, 720, 576},
                                         ScaleCase{4, 1440, 1152}, ScaleCase{5, 2880, 2304},
                                         ScaleCase{0, 720, 576}, ScaleCase{6, 720, 576}),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                           return "Mode" + std::to_string(info.param.mode);
                         });

struct PointCase {
  const char* name;
  WindowSize client;
  int x, y;
  gui::PicturePoint expected;
};

class PointToPicture : public testing::TestWithParam<PointCase> {};

TEST_P(PointToPicture, MapsClientPointsInSixteenthsOfAPixel) {
  VideoWindowModel model(nullptr);
  model.SetPictureSize(720, 576);
  const PointCase& c = GetParam();
  EXPECT_EQ(model.PointToPicture(c.x, c.y, c.client), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointToPicture,
    testing::Values(PointCase{"Native", {720, 576}, 100, 50, {100, 50}},
                    PointCase{"Double", {1440, 1152}, 101, 51, {50, 25}},
                    PointCase{"Quarter", {180, 144}, 10, 20, {40, 80}},
                    PointCase{"StretchedWidthInWholeSixteenths", {1000, 576}, 1000, 575, {727, 575}},
                    PointCase{"ClientTooSmallToMap", {0, 0}, 10, 10, {0, 0}}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

struct ClampCase {
  const char* name;
  WindowPoint corner;
  WindowPoint expected;
};

class ClampToWorkAreaCases : public testing::TestWithParam<ClampCase> {};

TEST_P(ClampToWorkAreaCases, KeepsAClientAreaOf720By576InsideA1920By1080WorkArea) {
  const ClampCase& c = GetParam();
  EXPECT_EQ(ClampToWorkArea({1920, 1080}, {720, 576}, c.corner), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClampToWorkAreaCases,
    testing::Values(ClampCase{"Inside", {100, 100}, {100, 100}},
                    ClampCase{"NegativeBecomesZero", {-50, -7}, {0, 0}},
                    ClampCase{"PastTheRightEdgeMovesLeft", {1500, 10}, {1200, 10}},
                    ClampCase{"PastTheBottomMovesUp", {10, 900}, {10, 504}}),
    [](const testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

struct ClientFitCase {
  const char* name;
  WindowSize client, room, expected;
};

class FitClientCases : public testing::TestWithParam<ClientFitCase> {};

TEST_P(FitClientCases, ShrinksBothSidesAlikeSoThePictureKeepsItsShape) {
  const ClientFitCase& c = GetParam();
  EXPECT_EQ(FitClientToWorkArea(c.client, c.room), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitClientCases,
    testing::Values(ClientFitCase{"Fits", {720, 576}, {1920, 1200}, {720, 576}},
                    ClientFitCase{"ExactlyTheRoom", {1920, 1200}, {1920, 1200}, {1920, 1200}},
                    // 1024 x 576 at 200 %: 1920 x 1152 would stretch it.
                    ClientFitCase{"TooWide", {2048, 1152}, {1920, 1200}, {1920, 1080}},
                    ClientFitCase{"TooTall", {1440, 1152}, {1920, 1000}, {1250, 1000}},
                    ClientFitCase{"TooWideAndTooTall", {2880, 2304}, {1920, 1080}, {1350, 1080}},
                    ClientFitCase{"NoRoomKnown", {2048, 1152}, {0, 0}, {2048, 1152}}),
    [](const testing::TestParamInfo<ClientFitCase>& info) { return std::string(info.param.name); });

struct BesideCase {
  const char* name;
  WindowRect anchor;
  WindowSize size;
  std::vector<WindowRect> others;  // shown besides the anchor
  WindowPoint expected;
};

class PlaceBesideCases : public testing::TestWithParam<BesideCase> {};

// On a 1920 x 1200 work area, beside a 700 x 500 dialog.
TEST_P(PlaceBesideCases, TakesTheFirstPlaceThatIsWhollyOnTheScreenAndCoversNoWindow) {
  const BesideCase& c = GetParam();
  std::vector<WindowRect> avoid{c.anchor};
  avoid.insert(avoid.end(), c.others.begin(), c.others.end());
  const WindowPoint p = PlaceBeside(c.anchor, c.size, {0, 0, 1920, 1200}, avoid);
  EXPECT_EQ(p, c.expected);
  EXPECT_GE(p.x, 0);
  EXPECT_GE(p.y, 0);
  EXPECT_LE(p.x + c.size.width, 1920);
  EXPECT_LE(p.y + c.size.height, 1200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceBesideCases,
    testing::Values(BesideCase{"RightOfTheDialog", {0, 0, 700, 500}, {352, 288}, {}, {704, 0}},
                    // The information window takes the right: below then.
                    BesideCase{"BelowWhenTheRightIsTaken", {0, 0, 700, 500}, {352, 288}, {{704, 0, 420, 500}},
                               {0, 504}},
                    // No room right of a dialog at the right edge: left of it.
                    BesideCase{"LeftAtTheScreensRightEdge", {1220, 0, 700, 1200}, {352, 288}, {}, {864, 0}},
                    // Too big for any side: moved in so it is whole, where it
                    // covers the least of the dialog (its corner, 60 x 20).
                    BesideCase{"TooBigForAnySide", {0, 0, 700, 500}, {1280, 720}, {}, {640, 480}},
                    BesideCase{"ADialogFillingTheScreen", {0, 0, 1700, 1000}, {1280, 720}, {}, {640, 480}}),
    [](const testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

// A clear strip exactly the window's size, between the dialog (rows 0–29)
// and another window (rows 80–119) of a 100 x 120 work area: the window
// goes there, touching both, not over the dialog at the gap's place.
TEST(PlaceBeside, TakesAClearStripThatOnlyTheTouchingPlaceFits) {
  const WindowRect dialog{0, 0, 100, 30};
  EXPECT_EQ(PlaceBeside(dialog, {100, 50}, {0, 0, 100, 120}, {dialog, {0, 80, 100, 40}}), (WindowPoint{0, 30}));
  // The same across: a column between a dialog on the left and a window on
  // the right.
  const WindowRect left{0, 0, 30, 100};
  EXPECT_EQ(PlaceBeside(left, {50, 100}, {0, 0, 120, 100}, {left, {80, 0, 40, 100}}), (WindowPoint{30, 0}));
}

struct NewClientCase {
  const char* name;
  WindowSize picture;
  int scaleMode;
  WindowSize room;
  WindowSize expected;
};

class NewClientCases : public testing::TestWithParam<NewClientCase> {};

TEST_P(NewClientCases, OpensAtTheLargestScaleThatFits) {
  const NewClientCase& c = GetParam();
  EXPECT_EQ(NewWindowClientSize(c.picture.width, c.picture.height, c.scaleMode, c.room), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewClientCases,
    testing::Values(NewClientCase{"AtTheScaleSet", {352, 288}, 4, {1918, 1050}, {704, 576}},
                    // 200 % of 720 x 576 is taller than a framed 1080-row
                    // screen: 100 %.
                    NewClientCase{"OneScaleDown", {720, 576}, 4, {1918, 1050}, {720, 576}},
                    NewClientCase{"TwoScalesDown", {720, 576}, 5, {1000, 700}, {720, 576}},
                    NewClientCase{"HalfOfAWidePicture", {1920, 1080}, 3, {1918, 1050}, {960, 540}},
                    // Not even a quarter fits: the picture at the scale set,
                    // made small enough.
                    NewClientCase{"NoScaleFits", {8192, 4096}, 3, {1000, 700}, {1000, 500}},
                    NewClientCase{"NoRoomKnown", {720, 576}, 5, {0, 0}, {2880, 2304}},
                    NewClientCase{"AnotherModeIsFullSize", {720, 576}, 0, {1918, 1050}, {720, 576}}),
    [](const testing::TestParamInfo<NewClientCase>& info) { return std::string(info.param.name); });

struct SmallScreenCase {
  const char* name;
  std::optional<WindowPoint> last;  // where the window was, if anywhere
  WindowSize size;
  std::vector<WindowRect> others;  // shown besides the dialog
  WindowPoint expected;
};

class SmallScreenCases : public testing::TestWithParam<SmallScreenCase> {};

// On a 1024 x 768 screen, beside a 763 x 408 dialog at (2, 20): a window
// goes where it covers no window when there is such a place, else where it
// covers the least of them.
TEST_P(SmallScreenCases, TakesAFreePlaceOrTheLeastCoveredOne) {
  const SmallScreenCase& c = GetParam();
  const WindowRect dialog{2, 20, 763, 408};
  std::vector<WindowRect> avoid{dialog};
  avoid.insert(avoid.end(), c.others.begin(), c.others.end());
  EXPECT_EQ(PlaceNewWindow(c.last, dialog, c.size, {0, 0, 1024, 768}, avoid), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallScreenCases,
    testing::Values(
        SmallScreenCase{"CifBelowTheDialog", std::nullopt, {352, 288}, {}, {2, 432}},
        // The information window takes the place below; right of it is free,
        // though beside the dialog is not.
        SmallScreenCase{"CifRightOfTheInformationWindow", std::nullopt, {352, 288}, {{2, 432, 400, 300}}, {406, 432}},
        // 854 x 480 fits nowhere clear: in the bottom right corner it covers
        // 595 x 140 of the dialog, less than anywhere else.
        SmallScreenCase{"WideWindowInTheLeastCoveredCorner", std::nullopt, {854, 480}, {}, {170, 288}},
        // After a scale change a 720 x 480 window at (480, 20) stands over
        // half of the dialog: it moves to where it covers the least.
        SmallScreenCase{"ResizedWindowOverTheDialogMoves", WindowPoint{480, 20}, {720, 480}, {}, {304, 288}},
        SmallScreenCase{"ResizedWindowClearOfTheDialogStays", WindowPoint{2, 432}, {360, 240}, {}, {2, 432}}),
    [](const testing::TestParamInfo<SmallScreenCase>& info) { return std::string(info.param.name); });

struct RoomCase {
  const char* name;
  WindowSize frame, ownerFrame, room;
};

class RoomForClientCases : public testing::TestWithParam<RoomCase> {};

// A 1920 x 1080 work area.
TEST_P(RoomForClientCases, LeavesRoomForTheFrame) {
  const RoomCase& c = GetParam();
  EXPECT_EQ(RoomForClient({1920, 1080}, c.frame, c.ownerFrame), c.room);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomForClientCases,
    testing::Values(RoomCase{"ItsOwnFrame", {10, 36}, {2, 30}, {1910, 1044}},
                    // Not shown yet, so not framed yet: the owner's frame
                    // stands for its own.
                    RoomCase{"NotShownYet", {0, 0}, {2, 30}, {1918, 1050}},
                    RoomCase{"NoWindowManager", {0, 0}, {0, 0}, {1920, 1080}}),
    [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

// A new 200 % window of a 720 x 576 picture, framed as its owner is, fits
// the screen once it is framed.
TEST(VideoWindowModel, ANewDoubleSizeWindowFitsTheScreenWithItsFrame) {
  const WindowSize client = FitClientToWorkArea({1440, 1152}, RoomForClient({1920, 1080}, {0, 0}, {2, 30}));
  EXPECT_EQ(client, (WindowSize{1312, 1050}));
  EXPECT_LE(client.height + 30, 1080);
}

struct NewWindowCase {
  const char* name;
  std::optional<WindowPoint> last;  // where the window before it was
  WindowSize size;
  WindowPoint expected;
};

class NewWindowCases : public testing::TestWithParam<NewWindowCase> {};

// On a 1920 x 1200 work area beside a 700 x 500 dialog at its corner:
// every new window is wholly on the screen and clear of the dialog.
TEST_P(NewWindowCases, OpensWhereTheLastWasOnlyWhenThatIsOnTheScreenAndClearOfTheDialog) {
  const NewWindowCase& c = GetParam();
  const WindowRect dialog{0, 0, 700, 500};
  const WindowPoint p = PlaceNewWindow(c.last, dialog, c.size, {0, 0, 1920, 1200}, {dialog});
  EXPECT_EQ(p, c.expected);
  EXPECT_FALSE((WindowRect{p.x, p.y, c.size.width, c.size.height}).Intersects(dialog));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewWindowCases,
    testing::Values(NewWindowCase{"FirstBesideTheDialog", std::nullopt, {640, 360}, {704, 0}},
                    // The user moved the last one there.
                    NewWindowCase{"WhereTheLastWas", WindowPoint{900, 600}, {640, 360}, {900, 600}},
                    // A 1440 x 1080 window went to the screen's top, over the
                    // dialog: the 640 x 360 one after it goes beside.
                    NewWindowCase{"NotOverTheDialogAfterALargePicture", WindowPoint{0, 0}, {640, 360}, {704, 0}},
                    // A larger picture than the last one would reach past
                    // the screen there.
                    NewWindowCase{"NotPastTheScreen", WindowPoint{1500, 900}, {640, 360}, {704, 0}}),
    [](const testing::TestParamInfo<NewWindowCase>& info) { return std::string(info.param.name); });

TEST(VideoWindowModel, ADragMovesByTheMouseAndIsNotClamped) {
  VideoWindowModel model(nullptr);
  model.BeginDrag({1800, 100}, {10, 10});
  EXPECT_TRUE(model.IsDragging());
  // The window follows, so the mouse is back at its start point in client
  // coordinates after every move.
  EXPECT_EQ(model.DragTo({60, 10}), (WindowPoint{1850, 100}));
  EXPECT_EQ(model.DragTo({30, 5}), (WindowPoint{1870, 95}));
  model.EndDrag();
  EXPECT_FALSE(model.IsDragging());
}

TEST(VideoWindowModel, TwoClicksOnTwoMacroblocksLeaveTheSecondSelectedAndNotFrozen) {
  MessageLog log;
  VideoWindowModel model(&log);
  // The mouse moves over the first macroblock, the click freezes it.
  ASSERT_TRUE(model.FollowsMouse());
  EXPECT_TRUE(model.SetMbRect({16, 0, 32, 16}));
  EXPECT_FALSE(model.Click());
  EXPECT_FALSE(model.FollowsMouse());
  // Moving while frozen changes nothing.
  EXPECT_FALSE(model.SetMbRect({32, 0, 48, 16}));
  // The second click releases and selects the macroblock under it.
  EXPECT_TRUE(model.Click());
  EXPECT_TRUE(model.SetMbRect({48, 16, 64, 32}));
  EXPECT_FALSE(model.Selection().IsFrozen());
  EXPECT_EQ(model.Selection().GetRect().left, 48);
  EXPECT_EQ(model.Selection().GetRect().top, 16);
  EXPECT_EQ(log.messages, (std::vector<int>{0x404, 0x404, 0x404}));
}

TEST(VideoWindowModel, APictureSizeChangeTellsTheOwnerOnce) {
  MessageLog log;
  VideoWindowModel model(&log);
  EXPECT_TRUE(model.SetPictureSize(352, 288));
  EXPECT_FALSE(model.SetPictureSize(352, 288));
  EXPECT_TRUE(model.SetPictureSize(176, 144));
  EXPECT_EQ(log.messages, (std::vector<int>{0x407, 0x407}));
  EXPECT_EQ(model.MaximumClientSize(), (WindowSize{880, 720}));
}

struct BitmapNameCase {
  const char* name;
  const char* chosen;
  const char* written;
};

class BitmapPath : public testing::TestWithParam<BitmapNameCase> {};

TEST_P(BitmapPath, AddsBmpUnlessTheExtensionIsExactlyBmp) {
  EXPECT_EQ(BitmapPathFor(GetParam().chosen), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BitmapPath,
    testing::Values(BitmapNameCase{"UpperCaseExtension", "picture.BMP", "picture.BMP.bmp"},
                    BitmapNameCase{"LowerCaseExtension", "/tmp/picture.bmp", "/tmp/picture.bmp"},
                    BitmapNameCase{"NoExtension", "/tmp/picture", "/tmp/picture.bmp"},
                    BitmapNameCase{"DotInFolderOnly", "/tmp/a.bmp/picture", "/tmp/a.bmp/picture.bmp"},
                    BitmapNameCase{"OtherExtension", "shot.png", "shot.png.bmp"}),
    [](const testing::TestParamInfo<BitmapNameCase>& info) { return std::string(info.param.name); });

struct FitCase {
  const char* name;
  const char* path;
  const char* prefix;
  const char* suffix;
  int windowWidth;
  const char* expected;
};

class FitPath : public testing::TestWithParam<FitCase> {};

TEST_P(FitPath, ShortensFromTheFourthCharacterUntilItFitsOrCannotShrink) {
  // Every character 10 pixels wide; margin 32 as the title uses it.
  const FitCase& c = GetParam();
  auto width = [](const std::string& s) { return int(s.size()) * 10; };
  EXPECT_EQ(FitPathToWidth(c.path, 32, c.prefix, c.suffix, c.windowWidth, width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitPath,
    testing::Values(
        FitCase{"FitsAsItIs", "/tmp/a.m4v", "", "", 136, "/tmp/a.m4v"},
        // 136 - 4 - 32 = 100 pixels: ten characters.
        FitCase{"KeepsHeadAndTail", "/home/user/clip.m4v", "", "", 136, "/ho...lip.m4v"},
        FitCase{"WithPrefixAndSuffix", "/home/user/clip.m4v", "[", "]", 136, "[/ho...p.m4v]"},
        FitCase{"ThreeCharactersNeverShrink", "abc", "", "", 10, "abc"},
        FitCase{"OneCharacter", "a", "", "", 0, "a"},
        FitCase{"WindowNarrowerThanPrefix", "/home/user/clip.m4v", "Title: ", " - Pelisk", 20,
                "Title: /ho... - Pelisk"},
        FitCase{"EmptyPath", "", "", "", 0, ""}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(XorOutline, InvertsEveryBorderPixelOnceAndLeavesTheFourthByte) {
  const int w = 40, h = 40;
  std::vector<uint8_t> bits(size_t(w) * h * 4, 0x10);
  XorOutline(bits.data(), w * 4, w, h, RECT{16, 16, 32, 32});
  int inverted = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &bits[size_t(y * w + x) * 4];
      const bool border = (x >= 16 && x <= 32 && (y == 16 || y == 32)) || (y >= 16 && y <= 32 && (x == 16 || x == 32));
      EXPECT_EQ(p[0], border ? 0xEF : 0x10) << x << "," << y;
      EXPECT_EQ(p[3], 0x10);
      inverted += border;
    }
  EXPECT_EQ(inverted, 64);
  // Outlines past the picture's edges stay inside it.
  XorOutline(bits.data(), w * 4, w, h, RECT{-1, -1, -2, -2});
  XorOutline(bits.data(), w * 4, w, h, RECT{32, 32, 48, 48});
}

}  // namespace
