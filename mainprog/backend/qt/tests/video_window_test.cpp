#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "mainprog/backend/qt/tests/picture_helpers.h"
#include "mainprog/backend/qt/tests/test_prompter.h"
#include "mainprog/backend/qt/video_window.h"
#include "platform/gui/bitmap_file.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pelisk_test;

// Answers at once with the 16 × 16 macroblock under the point.
class ImmediateQuery : public MbRectQuery {
 public:
  void QueryMbRect(int x, int y, std::function<void(RECT)> answer) override {
    ++asked;
    // Integer division rounds down to the macroblock's corner: the point (20, 20) gives 16, 16,
    // 32, 32.
    answer(RECT{x / 16 * 16, y / 16 * 16, x / 16 * 16 + 16, y / 16 * 16 + 16});
  }
  int asked = 0;
};

// Red follows x and green follows y, so a shifted, mirrored or transposed picture differs from the
// expected one. Both wrap at a byte: x = 37 gives 259, stored as 3.
uint32_t Gradient(int x, int y) { return uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x40; }

// The window on a published 64 × 48 picture at the given scale, shown.
struct Shown {
  // The window keeps pointers to the surface, the query and the prompter, so they are declared
  // before it and destroyed after it.
  RenderSurface surface;
  ImmediateQuery query;
  TestPrompter prompter;
  std::unique_ptr<VideoWindow> window;
  std::vector<int> messages;

  explicit Shown(int scaleMode, int width = 64, int height = 48) {
    surface.Create(width, height);
    PublishPicture(surface, Gradient);
    window = std::make_unique<VideoWindow>(&surface, &query, &prompter);
    window->SetPictureSize(width, height);
    window->UpdateWindowSize(width, height, scaleMode);
    window->PicturePublished();
    const std::pair<void (VideoWindow::*)(), int> owned[] = {
        {&VideoWindow::SelectionMoved, 0x404}, {&VideoWindow::Closed, 0x405},
        {&VideoWindow::PictureSizeChanged, 0x407}, {&VideoWindow::NextPicture, 0x409},
        {&VideoWindow::PreviousPicture, 0x40A}};
    // The signals carry no number of their own; each is recorded under the one paired with it
    // here. The number is copied into the lambda because the loop variable is gone by the time a
    // signal arrives.
    for (const auto& [signal, number] : owned)
      QObject::connect(window.get(), signal, window.get(), [this, n = number] { messages.push_back(n); });
    QApplication::processEvents();
    QApplication::processEvents();
  }
};

TEST(VideoWindow, ShowsThePublishedPictureScaledWithTheSelectedMacroblocksOutline) {
  for (int mode : {3, 4}) {
    Shown s(mode);
    const int factor = mode == 4 ? 2 : 1;
    ASSERT_EQ(s.window->size(), QSize(64 * factor, 48 * factor));
    QTest::mouseMove(s.window.get(), QPoint(20 * factor, 20 * factor));
    QApplication::processEvents();
    // The mouse position is in window pixels and the selection in picture pixels: at mode 4 the
    // point (40, 40) must come back to (20, 20), whose macroblock starts at 16.
    ASSERT_EQ(s.window->Model().Selection().GetRect().left, 16);
    const QImage shot = s.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = Expected(*s.surface.Published(), RECT{16, 16, 32, 32}, factor);
    ASSERT_EQ(shot.size(), expected.size());
    EXPECT_TRUE(shot == expected) << "at scale mode " << mode;
  }
}

// 200 % of a picture wider than the screen allows: the window is smaller,
// but of the picture's shape.
TEST(VideoWindow, AWindowLimitedByTheScreenKeepsThePicturesShape) {
  const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
  const int width = room.width(), height = room.width() * 9 / 16;  // 16:9, twice the screen's width at 200 %
  Shown s(4, width, height);
  const QSize size = s.window->size();
  EXPECT_LE(size.width(), room.width());
  EXPECT_LE(size.height(), room.height());
  // The tolerance lets the width be 2 pixels off the exact shape, which leaves room for rounding
  // to whole pixels: at 16:9 and a height of 450, 798 to 802 pass.
  EXPECT_NEAR(double(size.width()) / size.height(), double(width) / height, 2.0 / size.height());
}

// The messages must match exactly and in order, so an empty list demands silence and a repeated
// signal fails the case.
struct MessageCase {
  const char* name;
  std::function<void(VideoWindow&)> act;
  std::vector<int> messages;
};

class VideoWindowMessages : public testing::TestWithParam<MessageCase> {};

void Wheel(VideoWindow& w, int delta) {
  // The angle delta's y carries the turn; 120 is one notch of an ordinary wheel. The event can
  // live on the stack because sendEvent delivers it before returning.
  QWheelEvent e(QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &e);
}

TEST_P(VideoWindowMessages, TellTheOwnerWhatHappened) {
  Shown s(3);
  // Drops whatever opening the window recorded, leaving only what the action causes.
  s.messages.clear();
  GetParam().act(*s.window);
  QApplication::processEvents();
  EXPECT_EQ(s.messages, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, VideoWindowMessages,
    testing::Values(
        MessageCase{"MouseMove", [](VideoWindow& w) { QTest::mouseMove(&w, QPoint(30, 30)); }, {0x404}},
        MessageCase{"FreezingClick", [](VideoWindow& w) { QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(30, 30)); },
                    {}},
        MessageCase{"ReleasingClick",
                    [](VideoWindow& w) {
                      // The first press freezes the selection silently; the second releases it
                      // over another macroblock, (32, 16) instead of (16, 16), and gives the
                      // single 0x404.
                      QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(30, 30));
                      QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(40, 30));
                    },
                    {0x404}},
        MessageCase{"WheelForward", [](VideoWindow& w) { Wheel(w, 120); }, {0x409}},
        MessageCase{"WheelBackward", [](VideoWindow& w) { Wheel(w, -120); }, {0x40A}},
        MessageCase{"RightKey", [](VideoWindow& w) { QTest::keyClick(&w, Qt::Key_Right); }, {0x409}},
        MessageCase{"LeftKey", [](VideoWindow& w) { QTest::keyClick(&w, Qt::Key_Left); }, {0x40A}},
        MessageCase{"Close", [](VideoWindow& w) { w.close(); }, {0x405}},
        MessageCase{"NewPictureSize", [](VideoWindow& w) { w.SetPictureSize(32, 32); }, {0x407}},
        MessageCase{"SamePictureSize", [](VideoWindow& w) { w.SetPictureSize(64, 48); }, {}}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(VideoWindow, CtrlDragMovesTheWindowWithoutAskingForMacroblocks) {
  Shown s(3);
  const QPoint start = s.window->pos();
  const int asked = s.query.asked;
  QTest::mousePress(s.window.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  QTest::mouseMove(s.window.get(), QPoint(30, 25));
  // The window follows the mouse by the distance from the press: (30, 25) less (10, 10).
  EXPECT_EQ(s.window->pos(), start + QPoint(20, 15));
  EXPECT_EQ(s.query.asked, asked);
  EXPECT_EQ(s.window->cursor().shape(), Qt::SizeAllCursor);
}

TEST(VideoWindow, SavedBitmapIsThePictureBottomRowFirstAndReadsBackEqual) {
  Shown s(1, 720, 576);
  test_support::TempDir dir;
  s.prompter.saveAnswer = QString::fromStdString(dir.Path() + "/picture.BMP");
  s.window->SaveBitmapAs();
  EXPECT_EQ(s.prompter.asked, QStringList{QStringLiteral(".bmp (*.bmp)")});
  // The upper-case ending typed by the user does not count as the extension, so .bmp is added
  // after it.
  const QString written = QString::fromStdString(dir.Path() + "/picture.BMP.bmp");
  QFile file(written);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // 720 × 576 pixels of 4 bytes are 1658880, and the headers add 54.
  ASSERT_EQ(bytes.size(), 1658934);
  auto picture = s.surface.Published();
  for (int x = 0; x < 720; ++x) {
    const char* pixel = bytes.constData() + kBitmapHeaderBytes + x * 4;
    // The file's first row is the picture's last, 575. Only the three colour bytes are compared,
    // since the fourth is written as 0xFF whatever the surface holds there.
    ASSERT_EQ(std::memcmp(pixel, picture->Row(575) + x * 4, 3), 0) << "pixel " << x;
    ASSERT_EQ(uint8_t(pixel[3]), 0xFF) << "pixel " << x;
  }
  const QImage back(written);
  ASSERT_EQ(back.size(), QSize(720, 576));
  // This rectangle lies outside the picture, so no outline is expected in the saved file.
  const QImage expected = Expected(*picture, RECT{-1, -1, -2, -2}, 1);
  EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == expected);
}

TEST(VideoWindow, SavingToAnUnwritablePlaceFailsAndLeavesNoFile) {
  Shown s(3);
  test_support::TempDir dir;
  const std::string path = dir.Path() + "/missing/folder/shot.bmp";
  // Saving does not create the missing folders; it reports the failure.
  EXPECT_TRUE(FAILED(s.window->SaveBitmap(path)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST(VideoWindow, NothingPublishedSavesNothing) {
  RenderSurface surface;
  TestPrompter prompter;
  // The surface was not even created, and the null query is enough because no mouse event reaches
  // this window.
  VideoWindow window(&surface, nullptr, &prompter);
  EXPECT_EQ(window.SaveBitmap("/tmp/never-written.bmp"), E_POINTER);
}

}  // namespace
