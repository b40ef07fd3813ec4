// The overlay keys on a real X server: Ctrl+1 … Ctrl+6 draw over the
// picture in the video window as the window system shows it, and the
// picture comes back when they are pressed again.

#include <QAction>
#include <QScreen>
#include <QTest>
#include <utility>

#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_xvfb_fixture.h"

namespace pelisk_xvfb {
namespace {

using namespace pelisk_cmd;

// A stream and whether its pictures have more than one slice (video
// packet) to draw boundaries between.
struct OverlayCase {
  const char* stream;
  bool sliceBoundaries;
};

class OverlaysOnX : public testing::WithParamInterface<OverlayCase>, public MainDialogOnXBase {
 protected:
  std::string Stream() const override { return GetParam().stream; }

  // The video window as the X server shows it.
  static QImage Screen() {
    VideoWindow* video = Video();
    if (!video || !video->screen()) return {};
    return video->screen()->grabWindow(video->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  static int DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return count;
  }
  // The picture once the window system shows it: not all one colour, and
  // the same in two grabs in a row.
  static QImage SettledScreen() {
    if (!QTest::qWaitForWindowExposed(Video())) return {};
    QImage last, shot;
    pelisk_test::Spin(
        [&] {
          last = std::exchange(shot, Screen());
          return !shot.isNull() && DifferentPixels(shot, last) == 0 &&
                 DifferentPixels(shot, QImage(shot.size(), shot.format()).copy()) != 0 &&
                 shot.pixel(0, 0) != shot.pixel(shot.width() / 2, shot.height() / 2);
        },
        10000);
    return shot;
  }
  // Runs `action` and waits until the engine says it drew a picture
  // (WM_USER + 2), which it published to the video window first.
  template <class Action>
  bool AndWaitForPicture(Action action) {
    int shown = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&dialog_->Bridge(), &EngineBridge::engineMessage, [&shown](int message) {
          shown += message == static_cast<int>(EngineMessage::kPictureShown);
        });
    action();
    const bool drawn = pelisk_test::Spin([&] { return shown > 0; }, 10000);
    QObject::disconnect(counting);
    return drawn;
  }
  // Presses Ctrl+`digit` in the main dialog; returns once the engine drew
  // the picture again.
  void PressOverlayKey(int digit) {
    EXPECT_TRUE(AndWaitForPicture([&] {
      QTest::keyClick(dialog_.get(), static_cast<Qt::Key>(Qt::Key_0 + digit), Qt::ControlModifier);
    })) << "Ctrl+" << digit << " drew nothing";
  }
  // Waits until the video window shows a picture that differs from `plain`
  // (or, with `same`, equals it) and returns it.
  QImage WaitForScreen(const QImage& plain, bool same) {
    QImage shot;
    pelisk_test::Spin(
        [&] {
          shot = Screen();
          return same == (DifferentPixels(shot, plain) == 0);
        },
        10000);
    return shot;
  }
};

TEST_P(OverlaysOnX, EachOverlayKeyDrawsOverThePictureAndTheSecondPressTakesItAway) {
  AppSettings settings;
  settings.m_eNavigationMode = 1;
  ASSERT_TRUE(Open(settings));
  // The second picture in stream order is predicted: it has motion
  // vectors, macroblock types and quantisers of every kind to draw.
  SpreadWindows();
  const QImage first = SettledScreen();
  dialog_->RunCommand(kNextFrame);
  ASSERT_TRUE(pelisk_test::Spin([&] { return Field(1007) == "1"; }, 10000));
  dialog_->activateWindow();
  // The second picture once on screen.
  QImage plain;
  ASSERT_TRUE(pelisk_test::Spin([&] { return DifferentPixels(plain = SettledScreen(), first) != 0; }, 10000));

  constexpr int kFlagIds[] = {kSliceBoundaries, kPartitions, kMotionVectors, kQuantizer, kMbTypes, kMbSize};
  for (int digit = 1; digit <= 6; ++digit) {
    SCOPED_TRACE(testing::Message() << "Ctrl+" << digit);
    PressOverlayKey(digit);
    EXPECT_TRUE(dialog_->Action(kFlagIds[digit - 1])->isChecked());
    if (digit == 1 && !GetParam().sliceBoundaries) {
      // One slice a picture: no boundary inside it.
      EXPECT_EQ(DifferentPixels(SettledScreen(), plain), 0) << "a boundary where there is none";
    } else {
      EXPECT_GT(DifferentPixels(WaitForScreen(plain, false), plain), 0) << "nothing drawn";
    }
    PressOverlayKey(digit);
    EXPECT_FALSE(dialog_->Action(kFlagIds[digit - 1])->isChecked());
    EXPECT_EQ(DifferentPixels(WaitForScreen(plain, true), plain), 0) << "not taken away";
  }
}

TEST_P(OverlaysOnX, QuantizerAndMbSizeTakeEachOthersPlace) {
  ASSERT_TRUE(Open());
  SpreadWindows();
  dialog_->activateWindow();
  const QImage plain = SettledScreen();
  ASSERT_FALSE(plain.isNull());
  PressOverlayKey(4);
  const QImage quantizer = WaitForScreen(plain, false);
  PressOverlayKey(6);
  EXPECT_TRUE(dialog_->Action(kMbSize)->isChecked());
  EXPECT_FALSE(dialog_->Action(kQuantizer)->isChecked());
  EXPECT_EQ(dialog_->Settings().m_bMbQuantVisible, 0);
  const QImage mbSize = WaitForScreen(quantizer, false);
  EXPECT_GT(DifferentPixels(mbSize, plain), 0);
  PressOverlayKey(4);
  EXPECT_FALSE(dialog_->Action(kMbSize)->isChecked());
  EXPECT_EQ(dialog_->Settings().m_bMbSizeVisible, 0);
  EXPECT_EQ(DifferentPixels(WaitForScreen(quantizer, true), quantizer), 0);
  PressOverlayKey(4);
  EXPECT_EQ(DifferentPixels(WaitForScreen(plain, true), plain), 0);
}

// MPEG-2 and H.264 pictures have a slice per macroblock row (eight in
// H.264); the MPEG-4 stream has one video packet per picture.
INSTANTIATE_TEST_SUITE_P(Streams, OverlaysOnX,
                         testing::Values(OverlayCase{"ves_mpeg2.m2v", true}, OverlayCase{"es_h264_slices8.264", true},
                                         OverlayCase{"es_mpeg4.m4v", false}),
                         [](const testing::TestParamInfo<OverlayCase>& info) {
                           return test_support::FixtureTestName(info.param.stream);
                         });

}  // namespace
}  // namespace pelisk_xvfb
