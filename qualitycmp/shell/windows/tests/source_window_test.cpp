// A picture window on its own: where it is made, that the close box does
// nothing, its scales, the crop taken by mouse through the zoom, moving by
// drag, the keys it forwards and the picture it paints.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "qualitycmp/shell/windows/source_window.h"
#include "qualitycmp/shell/windows/tests/window_test_support.h"

namespace {

using windows_test::Grabbed;
using windows_test::RecordingPrompter;
using windows_test::Spin;

// A pixel value as the grab shows it, without its unused byte.
constexpr QRgb Rgb(int r, int g, int b) { return QRgb(r << 16 | g << 8 | b); }

// A picture of one colour.
std::vector<uint8_t> Plain(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> rgb(size_t(w) * h * 4);
  // Bytes go in the order blue, green, red. The fourth stays 0 from the vector's initialisation,
  // which is why comparisons mask it out.
  for (size_t i = 0; i < rgb.size(); i += 4) {
    rgb[i] = b;
    rgb[i + 1] = g;
    rgb[i + 2] = r;
  }
  return rgb;
}

// The window's number and the column it is created at; the row is 0 in each case.
struct PlaceCase {
  const char* name;
  int number, x;
};

class SourceWindowPlace : public testing::TestWithParam<PlaceCase> {};

// Creation alone must not show the window, so its owner decides when it appears. Position and size
// are already final at that point, and nothing is reported to the prompter.
TEST_P(SourceWindowPlace, StartsHiddenAtItsColumnOnTopWithThePictureSize) {
  RecordingPrompter prompter;
  CSourceWindow window(GetParam().number, 176, 144, &prompter);
  ASSERT_TRUE(window.Create("title", GetParam().x));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.pos(), QPoint(GetParam().x, 0));
  EXPECT_EQ(window.size(), QSize(176, 144));
  EXPECT_EQ(window.CreateRect().size(), QSize(176, 144));
  EXPECT_EQ(window.windowTitle(), "title");
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_TRUE(prompter.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, SourceWindowPlace,
                         testing::Values(PlaceCase{"FirstSource", 1, 0}, PlaceCase{"SecondSource", 2, 150},
                                         PlaceCase{"Result", CSourceWindow::kResultNumber, 350}),
                         [](const auto& info) { return std::string(info.param.name); });

// close() returns false when the close event is refused, so the window must still be visible
// afterwards. The window flags must not ask for a close button either.
TEST(SourceWindow, CloseBoxDoesNothing) {
  CSourceWindow window(1, 64, 48, nullptr);
  ASSERT_TRUE(window.Create("first", 0));
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
}

// A zoom factor and the window size it must give from a first size of 352 by 288.
struct ScaleCase {
  const char* name;
  double factor;
  QSize size;
};

class SourceWindowScale : public testing::TestWithParam<ScaleCase> {};

// The scaling to 704 by 576 comes first to expose factors that add up. For "Quarter" the right
// result is 88 by 72, while a quarter of the last size would be 176 by 144. The corner stays where
// it was.
TEST_P(SourceWindowScale, SizesTheWindowByTheFactorOfItsFirstSize) {
  CSourceWindow window(2, 352, 288, nullptr);
  ASSERT_TRUE(window.Create("second", 150));
  window.Scale(2.0);  // the factor applies to the first size, not the last
  window.Scale(GetParam().factor);
  EXPECT_EQ(window.size(), GetParam().size);
  EXPECT_EQ(window.pos(), QPoint(150, 0));
}

INSTANTIATE_TEST_SUITE_P(Scales, SourceWindowScale,
                         testing::Values(ScaleCase{"Quarter", 0.25, {88, 72}}, ScaleCase{"Half", 0.5, {176, 144}},
                                         ScaleCase{"Whole", 1.0, {352, 288}}, ScaleCase{"Double", 2.0, {704, 576}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Press and release are in window pixels, the expected crop in picture points.
struct CropCase {
  const char* name;
  double factor;
  QPoint press, release;
  CropPoints crop;
};

class ResultCrop : public testing::TestWithParam<CropCase> {};

// Runs one drag through a zoomed result window: the press must start the crop once, and the move
// must update it before the release.
TEST_P(ResultCrop, TakesThePointsThroughTheZoom) {
  const CropCase& c = GetParam();
  CSourceWindow window(CSourceWindow::kResultNumber, 200, 100, nullptr);
  ASSERT_TRUE(window.Create("Result", 350));
  window.SetCropMode(true);
  window.Scale(c.factor);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The spies are attached after the window is exposed, so they count only what the drag causes.
  QSignalSpy started(&window, &CSourceWindow::CropStarted), moved(&window, &CSourceWindow::CropMoved);
  QTest::mousePress(&window, Qt::LeftButton, {}, c.press);
  EXPECT_EQ(started.count(), 1);
  QTest::mouseMove(&window, c.release);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, c.release);
  EXPECT_GE(moved.count(), 1);
  EXPECT_EQ(window.Crop(), c.crop);
  EXPECT_EQ(window.pos(), QPoint(350, 0));  // a crop drag never moves the window
}

// Points are divided by the factor: at 2.0 a press at 100 gives 50, at 0.5 a press at 10 gives 20.
// An end left of or above the start is pulled back to the start. An end outside is cut to the
// picture: 900 / 2 = 450 becomes 200, the width itself and not the last column, 199.
INSTANTIATE_TEST_SUITE_P(
    Drags, ResultCrop,
    testing::Values(CropCase{"DoubleHalvesThePoints", 2.0, {100, 50}, {300, 150}, {50, 25, 150, 75}},
                    CropCase{"HalfDoublesThePoints", 0.5, {10, 5}, {40, 30}, {20, 10, 80, 60}},
                    CropCase{"UpAndLeftEndsOnTheStart", 1.0, {120, 60}, {20, 10}, {120, 60, 120, 60}},
                    CropCase{"UpAndLeftAtHalfEndsOnTheStart", 0.5, {40, 20}, {4, 2}, {80, 40, 80, 40}},
                    CropCase{"OutOfTheWindowEndsOnThePictureEdge", 2.0, {20, 20}, {900, 700}, {10, 10, 200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without crop mode the same left drag moves the window. The pointer goes from (10, 10) to (30,
// 25), a distance of (20, 15), which takes the window from (40, 30) to (60, 45).
TEST(SourceWindow, LeftDragMovesASourceWindowAndTakesNoCrop) {
  CSourceWindow window(1, 100, 80, nullptr);
  ASSERT_TRUE(window.Create("first", 0));
  window.move(40, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy started(&window, &CSourceWindow::CropStarted);
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
  // A move has no button of its own, so the held left button is given in the button state. The
  // global point is worked out before the window moves, as the window's own coordinates shift with
  // it.
  QMouseEvent drag(QEvent::MouseMove, QPointF(30, 25), window.mapToGlobal(QPointF(30, 25)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drag);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(30, 25));
  EXPECT_EQ(window.pos(), QPoint(60, 45));
  EXPECT_EQ(started.count(), 0);
}

// The crop is first asserted to be there, so that the four values of -1 can only come from the
// activation event. The event is sent directly and needs no real change of focus.
TEST(SourceWindow, ActivationForgetsTheCrop) {
  CSourceWindow window(CSourceWindow::kResultNumber, 100, 80, nullptr);
  ASSERT_TRUE(window.Create("Result", 350));
  window.SetCropMode(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_EQ(window.Crop(), (CropPoints{10, 10, 20, 20}));
  QEvent activation(QEvent::ActivationChange);
  QCoreApplication::sendEvent(&window, &activation);
  EXPECT_EQ(window.Crop(), (CropPoints{-1, -1, -1, -1}));
}

TEST(SourceWindow, AltDigitsOneToFourGoToTheDialog) {
  CSourceWindow window(2, 64, 48, nullptr);
  ASSERT_TRUE(window.Create("second", 150));
  QSignalSpy digits(&window, &CSourceWindow::SystemDigit);
  // Alt+5 is sent as well to show where the range ends: it must add no signal.
  for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5}) QTest::keyClick(&window, key, Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_1);  // without Alt: not forwarded
  ASSERT_EQ(digits.count(), 4);
  // Each signal carries the digit itself, 1 to 4, in the order the keys were pressed.
  for (int n = 0; n < 4; ++n) EXPECT_EQ(digits[n][0].toInt(), n + 1);
}

TEST(SourceWindow, DisplayThatCannotBeMadeIsToldAndRefusesPictures) {
  RecordingPrompter prompter;
  // A width of 0 makes creating the display fail.
  CSourceWindow window(1, 0, 48, &prompter);
  EXPECT_FALSE(window.Create("first", 0));
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_EQ(prompter.messages[0].first, "\nin CreateWindowedDisplay() function");
  EXPECT_EQ(prompter.messages[0].second, "error");
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  // After the failure the window object still exists, and its surface calls must return an error
  // instead of touching a surface that was never made.
  EXPECT_EQ(window.LockSurface(&bits, &pitch), E_POINTER);
  EXPECT_EQ(window.Present(), E_POINTER);
  const auto rgb = Plain(2, 2, 1, 2, 3);
  // The picture is well formed, so the refusal comes from the absent display.
  EXPECT_EQ(window.ShowPicture(rgb.data(), 2, 2), E_POINTER);
}

TEST(SourceWindow, PictureOfAnotherSizeIsRefused) {
  CSourceWindow window(1, 8, 8, nullptr);
  ASSERT_TRUE(window.Create("first", 0));
  const auto rgb = Plain(4, 4, 1, 2, 3);
  // A picture is not stretched to fit the surface: its size must equal the size given at
  // construction.
  EXPECT_EQ(window.ShowPicture(rgb.data(), 4, 4), E_INVALIDARG);
  // The size is right here, which leaves the null pointer as the only reason to refuse.
  EXPECT_EQ(window.ShowPicture(nullptr, 8, 8), E_POINTER);
}

// Follows one picture through lock, write, unlock and present. Unlocking alone must leave the
// window black; only Present() makes the written pixels visible.
TEST(SourceWindow, LockedSurfaceIsShownOnlyOncePresented) {
  CSourceWindow window(1, 16, 8, nullptr);
  ASSERT_TRUE(window.Create("first", 0));
  window.show();
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  ASSERT_EQ(window.LockSurface(&bits, &pitch), S_OK);
  // Rows are packed without padding: 16 pixels of 4 bytes make 64.
  ASSERT_EQ(pitch, 16 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = bits + y * pitch + x * 4;
      // Blue, green, red and the unused byte, so the grab must later read as red 30, green 20,
      // blue 10.
      p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 0xFF;
    }
  ASSERT_EQ(window.UnlockSurface(), S_OK);
  // Gives a paint that is already queued its chance to run, so the black pixel below is not just a
  // paint that came too late.
  QCoreApplication::processEvents();
  EXPECT_EQ(Grabbed(window).pixel(3, 3) & 0xFFFFFF, 0u);  // nothing published yet: black
  ASSERT_EQ(window.Present(), S_OK);
  EXPECT_TRUE(Spin([&] { return (Grabbed(window).pixel(3, 3) & 0xFFFFFF) == Rgb(30, 20, 10); }));
}

TEST(SourceWindow, PicturesPresentedFasterThanPaintedEndOnTheLast) {
  CSourceWindow window(2, 32, 16, nullptr);
  ASSERT_TRUE(window.Create("second", 150));
  window.show();
  // A streaming thread presents many pictures while the event loop waits.
  std::thread streaming([&] {
    for (int n = 0; n <= 200; ++n) {
      // The picture's number is its blue value, so the colour on the screen tells which picture
      // was painted last; 200 still fits in a byte.
      const auto rgb = Plain(32, 16, uint8_t(n), 0, 0);
      EXPECT_EQ(window.ShowPicture(rgb.data(), 32, 16), S_OK);
    }
  });
  // Joining blocks this thread, so no paint runs until all 201 pictures are presented. The window
  // must then show the last one and not work through older ones.
  streaming.join();
  EXPECT_TRUE(Spin([&] { return (Grabbed(window).pixel(31, 15) & 0xFFFFFF) == Rgb(0, 0, 200); }));
  // Scaled, the same picture is stretched over the window.
  window.Scale(2.0);
  QCoreApplication::processEvents();
  const QImage twice = Grabbed(window);
  EXPECT_EQ(twice.size(), QSize(64, 32));
  // The far corner is read because it would stay unpainted if the picture were still drawn at 32
  // by 16.
  EXPECT_EQ(twice.pixel(63, 31) & 0xFFFFFF, Rgb(0, 0, 200));
}

}  // namespace
