// The main dialog on a real X server over the real engine: every picture
// of three streams stepped through in stream and in display order, its six
// fields and its type picture against FFmpeg's packet and frame lists.

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/class_components.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_xvfb_fixture.h"
#include "mainprog/shell/mainwnd/window_placement.h"
#include "mainprog/shell/tests/screenshot.h"

namespace pelisk_xvfb {
namespace {

class FieldsOnX : public MainDialogOnX {
 protected:
  // Steps with "|>" from the first picture to the last; `order` lists the
  // pictures' stream places in the order they must show.
  void StepThrough(const std::vector<ExpectedPicture>& pictures, const std::vector<size_t>& order);
};

void FieldsOnX::StepThrough(const std::vector<ExpectedPicture>& pictures, const std::vector<size_t>& order) {
  CVantopelDlg& dialog = *dialog_;
  FieldsOnX& test = *this;
  const std::string duration = " / " + FormatReferenceTime(dialog.Bridge().Navigator().Duration());
  for (size_t step = 0; step < order.size(); ++step) {
    const size_t i = order[step];
    const ExpectedPicture& p = pictures[i];
    const std::string stream = FormatGroupedInt(static_cast<int32_t>(i));
    const std::string display = FormatGroupedInt(p.display);
    ASSERT_TRUE(pelisk_test::Spin(
        [&] { return test.Field(1007) == stream && test.Field(1006) == display; }, 10000))
        << "step " << step << ": picture " << i << " never shown; at " << test.Field(1007);
    EXPECT_EQ(test.Field(1011), FormatGroupedInt(p.gop)) << i;
    EXPECT_EQ(test.Field(1009), FormatGroupedInt(p.size)) << i;
    EXPECT_EQ(test.Field(1008), FormatReferenceTime(p.time) + duration) << i;
    EXPECT_EQ(test.Field(1010), FormatHex64(p.offset)) << i;
    EXPECT_EQ(test.TypePicture(), TypePictureOf(p.type)) << i;
    dialog.RunCommand(pelisk_cmd::kNextFrame);
  }
}

TEST_P(FieldsOnX, StreamOrderShowsEveryPictureWithFFmpegsNumbersSizeTimeOffsetAndType) {
  AppSettings settings;
  settings.m_eNavigationMode = 1;
  ASSERT_TRUE(Open(settings));
  const std::vector<ExpectedPicture> pictures = ExpectedPictures(GetParam());
  ASSERT_EQ(dialog_->Bridge().Navigator().GetFrameCount(), static_cast<int32_t>(pictures.size()));
  // The duration is one frame time past the last picture's time.
  int64_t last = 0;
  for (const ExpectedPicture& p : pictures) last = std::max(last, p.time);
  EXPECT_EQ(dialog_->Bridge().Navigator().Duration(), last + last / static_cast<int64_t>(pictures.size() - 1));
  std::vector<size_t> order(pictures.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  StepThrough(pictures, order);
}

TEST_P(FieldsOnX, DisplayOrderShowsEveryPictureWithFFmpegsNumbersSizeTimeOffsetAndType) {
  AppSettings settings;
  settings.m_eNavigationMode = 0;
  ASSERT_TRUE(Open(settings));
  const std::vector<ExpectedPicture> pictures = ExpectedPictures(GetParam());
  ASSERT_EQ(dialog_->Bridge().Navigator().GetFrameCount(), static_cast<int32_t>(pictures.size()));
  std::vector<size_t> order(pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) order[static_cast<size_t>(pictures[i].display)] = i;
  StepThrough(pictures, order);
}

INSTANTIATE_TEST_SUITE_P(Streams, FieldsOnX, testing::ValuesIn(kStreams), StreamTestName);

// On first use (nothing stored but a dialog place above the screen) every
// window is wholly on the screen and none covers the main dialog: the
// information window and each stream's video window go beside it.
class FirstPlacesOnX : public MainDialogOnXBase, public testing::WithParamInterface<const char*> {
 protected:
  std::string Stream() const override { return GetParam(); }
};

TEST_P(FirstPlacesOnX, EveryWindowIsOnTheScreenAndNoneCoversTheDialog) {
  RegisterClassComponents(PELISK_PROGRAM_FOLDER);  // the AVI splitter
  AppSettings settings;
  settings.m_dlgMainPos = {0, -20};
  settings.m_bDlgInfoVisible = 1;
  settings.m_bUseCustomTmpDir = 1;
  settings.m_strCustomTmpDir = tmp_.Path();
  dialog_ = std::make_unique<CVantopelDlg>(settings, &store_, &views_, &prompter_);
  dialog_->show();
  PlaceMainWindows(dialog_.get(), dialog_->InfoWindow(), {0, -20}, {0, 0});
  dialog_->OpenMediaFile(test_support::TestDataPath(GetParam()));
  ASSERT_TRUE(pelisk_test::Spin([&] { return !dialog_->Files().Opening(); }, 60000));
  ASSERT_TRUE(dialog_->Files().FileOpen()) << prompter_.messages.join("|").toStdString();
  ASSERT_TRUE(pelisk_test::Spin([&] { return VideoWindowShown() && dialog_->InfoWindow()->isVisible(); }, 10000));
  QApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QWidget* windows[] = {dialog_.get(), Video(), dialog_->InfoWindow()};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(screen.contains(windows[i]->frameGeometry())) << "off the screen";
    for (size_t j = i + 1; j < 3; ++j)
      EXPECT_FALSE(windows[i]->frameGeometry().intersects(windows[j]->frameGeometry())) << "over window " << j;
  }
  // The whole screen, for review: the three windows side by side.
  if (const QString dir = ShotDirectory(); !dir.isEmpty())
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/pelisk_first_places_") +
                                                         QString::fromLatin1(GetParam()) + QStringLiteral(".png"));
}

// A CIF MPEG-2 stream, an MP4 and an AVI file, whose windows opened over
// the dialog.
INSTANTIATE_TEST_SUITE_P(Streams, FirstPlacesOnX,
                         testing::Values("ves_mpeg2.m2v", "mp4_h264_aac.mp4", "avi_xvid_bf1_mp3.avi"),
                         StreamTestName);

// A picture too large to go beside the dialog puts its window over it; the
// next stream's smaller window does not open where that one was but
// beside the dialog again, wholly on the screen.
class NextPlacesOnX : public MainDialogOnXBase {
 protected:
  std::string Stream() const override { return "es_h264_1080.264"; }
  // Opens `fixture` and waits for a new video window showing its picture
  // at `width` x `height`.
  VideoWindow* OpenAndShow(const char* fixture, int width, int height) {
    const QPointer<VideoWindow> before = Video();
    dialog_->OpenMediaFile(test_support::TestDataPath(fixture));
    if (!pelisk_test::Spin([&] { return !dialog_->Files().Opening(); }, 60000) || !dialog_->Files().FileOpen())
      return nullptr;
    pelisk_test::Spin(
        [&] {
          VideoWindow* video = Video();
          return video && video != before.data() && VideoWindowShown() && video->Model().PictureWidth() == width &&
                 video->Model().PictureHeight() == height;
        },
        10000);
    QApplication::processEvents();
    return Video();
  }
};

TEST_F(NextPlacesOnX, AfterALargePictureTheNextWindowOpensBesideTheDialog) {
  ASSERT_TRUE(Open());
  dialog_->move(0, 0);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPointer<VideoWindow> large = Video();
  ASSERT_NE(large, nullptr);
  ASSERT_TRUE(pelisk_test::Spin([&] { return large->Model().PictureWidth() == 1920; }, 10000));
  QApplication::processEvents();
  // The case to mend: no side of the dialog has room for it.
  ASSERT_TRUE(large->frameGeometry().intersects(dialog_->frameGeometry()));
  VideoWindow* small = OpenAndShow("ves_mpeg2.m2v", 352, 288);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(screen.contains(small->frameGeometry())) << "off the screen";
  EXPECT_FALSE(small->frameGeometry().intersects(dialog_->frameGeometry())) << "over the dialog";
}

// A window the user put above the dialog grows down over it at 200 %: it
// moves clear of the dialog, wholly on the screen.
class ScaledPlacesOnX : public MainDialogOnXBase {
 protected:
  std::string Stream() const override { return "ves_mpeg2.m2v"; }
};

TEST_F(ScaledPlacesOnX, AWindowThatGrowsOverTheDialogMovesClearOfIt) {
  ASSERT_TRUE(Open());
  dialog_->move(0, 400);
  QPointer<VideoWindow> video = Video();
  ASSERT_NE(video, nullptr);
  QApplication::processEvents();
  const QRect dialog = dialog_->frameGeometry();
  video->move(0, dialog.top() - video->frameGeometry().height() - 4);
  QApplication::processEvents();
  ASSERT_FALSE(video->frameGeometry().intersects(dialog));
  const int width = video->width();
  dialog_->RunCommand(pelisk_cmd::kScale200);
  ASSERT_TRUE(pelisk_test::Spin([&] { return video && video->width() > width; }, 10000));
  QApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(video->frameGeometry())) << "off the screen";
  EXPECT_FALSE(video->frameGeometry().intersects(dialog_->frameGeometry())) << "over the dialog";
}

}  // namespace
}  // namespace pelisk_xvfb
