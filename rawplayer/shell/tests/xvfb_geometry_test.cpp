// The windows on a real X server: where the reference, difference and
// inspector windows stand against the source window and the main dialog,
// the size limit, Ctrl+drag with the real mouse, and what the screen shows.
// A screenshot of the whole screen is left in the test's folder for review.

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <fstream>
#include <vector>

#include "rawplayer/shell/accelerators.h"
#include "rawplayer/shell/golden_eye.h"
#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/tests/qorv_fixture.h"
#include "tests/support/x_server.h"

namespace qorv_test {
namespace {

using x_server::kWaitMs;
using x_server::ServerGeometry;
using x_server::WaitForCorner;
using x_server::XdoTool;

class OnXServer : public QorvTest {
 protected:
  void SetUp() override {
    QorvTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), kWaitMs));
    ASSERT_TRUE(OpenQcif());
    ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
    dlg->Views().SetDiffMode(kDiffSubtraction);
    dlg->Views().Redraw();
    for (int kind : {kKindSource, kKindOriginal, kKindResult})
      ASSERT_TRUE(QTest::qWaitForWindowExposed(Window(kind), kWaitMs));
  }
  CRender* Window(int kind) { return dlg->Views().Window(kind); }
};

TEST_F(OnXServer, ReferenceAndDifferenceWindowsStandCascadedThenStacked) {
  const QRect source = ServerGeometry(Window(kKindSource));
  // 100 and 200 pixels right of the source window.
  EXPECT_TRUE(WaitForCorner(Window(kKindOriginal), source.topLeft() + QPoint(100, 0)));
  EXPECT_TRUE(WaitForCorner(Window(kKindResult), source.topLeft() + QPoint(200, 0)));
  EXPECT_FALSE(ServerGeometry(Window(kKindSource)).intersects(dlg->frameGeometry()));
  const QPoint corner = source.topLeft();
  Key(Window(kKindSource), Qt::Key_F4);
  EXPECT_EQ(dlg->Views().RenderOrder(), 0);
  EXPECT_TRUE(WaitForCorner(Window(kKindOriginal), corner));
  EXPECT_TRUE(WaitForCorner(Window(kKindResult), corner));
}

TEST_F(OnXServer, InspectorStandsAgainstTheMainDialogAndFollowsIt) {
  dlg->ToggleInspector();
  CGoldenEye* inspector = dlg->Inspector();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector, kWaitMs));
  auto corner = [this] {
    const QRect frame = dlg->frameGeometry();
    return QPoint(frame.x() + frame.width(), frame.y());
  };
  EXPECT_TRUE(WaitForCorner(inspector, corner()));
  // The main dialog was placed under the source window.
  EXPECT_EQ(dlg->frameGeometry().top(), Window(kKindSource)->frameGeometry().bottom() + 1);
  dlg->move(dlg->pos() + QPoint(40, 30));
  EXPECT_TRUE(WaitForCorner(inspector, corner()));
}

TEST_F(OnXServer, PictureWindowGrowsAtMostToTwiceItsSize) {
  CRender* window = Window(kKindSource);
  window->resize(1000, 1000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ServerGeometry(window).size() == QSize(352, 288); }, kWaitMs));
  Key(window, Qt::Key_N);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ServerGeometry(window).size() == QSize(176, 144); }, kWaitMs));
}

TEST_F(OnXServer, CtrlDragWithTheMouseMovesTheWindow) {
  CRender* window = Window(kKindResult);
  const QRect before = ServerGeometry(window);
  const QPoint grip = before.topLeft() + QPoint(60, 60);
  const auto number = [](int v) { return QString::number(v); };
  ASSERT_TRUE(XdoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), number(grip.x()), number(grip.y())}));
  ASSERT_TRUE(XdoTool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
  ASSERT_TRUE(XdoTool({QStringLiteral("mousedown"), QStringLiteral("1")}));
  ASSERT_TRUE(XdoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), number(grip.x() + 50), number(grip.y() + 30)}));
  ASSERT_TRUE(XdoTool({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(XdoTool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
  EXPECT_TRUE(WaitForCorner(window, before.topLeft() + QPoint(50, 30)));
  EXPECT_FALSE(window->Zoom()->Patch().frozen) << "a Ctrl click does not freeze the zoom";
}

TEST_F(OnXServer, ScreenShowsEachWindowsPicture) {
  dlg->ToggleInspector();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg->Inspector(), kWaitMs));
  const QPoint source = ServerGeometry(Window(kKindSource)).topLeft();
  ASSERT_TRUE(WaitForCorner(Window(kKindResult), source + QPoint(200, 0)));
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage shot;
  // Painting reaches the screen after the windows are exposed: poll until
  // the source window's corner pixel shows.
  const QImage& sourceSurface = dlg->Views().Display(kKindSource).Surface();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = ServerGeometry(Window(kKindResult)).topLeft() + QPoint(175, 143);
        return shot.pixel(source + QPoint(5, 5)) == sourceSurface.pixel(5, 5) &&
               shot.pixel(at) == dlg->Views().Display(kKindResult).Surface().pixel(175, 143);
      },
      kWaitMs));
  ASSERT_TRUE(shot.save(QStringLiteral("qorv_screen.png")));
  std::printf("screenshot: %s/qorv_screen.png\n", qPrintable(QDir::currentPath()));
  // Cascaded, each window shows its picture up to where the next one
  // covers it; the difference window shows the whole of its picture.
  for (int kind : {kKindSource, kKindOriginal, kKindResult}) {
    const QPoint corner = ServerGeometry(Window(kind)).topLeft();
    const QImage& surface = dlg->Views().Display(kind).Surface();
    const int shown = kind == kKindResult ? 176 : 100;
    for (int y = 0; y < 144; y += 13)
      for (int x = 0; x < shown; x += 11)
        ASSERT_EQ(shot.pixel(corner + QPoint(x, y)) & 0xFFFFFF, surface.pixel(x, y) & 0xFFFFFF)
            << "window " << kind << " at " << x << "," << y;
  }
}

// A PAL picture beside a dialog in the middle of the screen, with its
// reference: every window wholly on the screen, the reference and the
// difference clear of the dialog, and the inspector clear of the source
// picture. The dialog stands where the picture has room right of it, but
// not right of the inspector, and none under it; a cascade from the
// picture would cover the dialog.
class PalOnXServer : public QorvTest {};

TEST_F(PalOnXServer, EveryWindowIsWhollyOnTheScreenAndTheInspectorClearOfThePicture) {
  const std::string path = dir.File("pal.yuv");
  std::ofstream(path, std::ios::binary) << std::string(720 * 576 * 2 * 2, '\x80');
  geometry = {kFormatUyvy, 720, 576, 25};
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), kWaitMs));
  const QPoint corner(1920 - 722 - dlg->frameGeometry().width(), 530);
  dlg->move(corner);
  ASSERT_TRUE(WaitForCorner(dlg.get(), corner));
  ASSERT_TRUE(dlg->Open(QString::fromStdString(path)));
  ASSERT_TRUE(dlg->OpenOriginal(QString::fromStdString(path)));
  if (!dlg->Inspector()->isVisible()) dlg->ToggleInspector();
  std::vector<QWidget*> windows = {dlg.get(), dlg->Inspector()};
  for (int kind : {kKindSource, kKindOriginal, kKindResult}) windows.push_back(dlg->Views().Window(kind));
  for (QWidget* w : windows) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kWaitMs));
    ASSERT_TRUE(WaitForCorner(w, w->pos())) << w->windowTitle().toStdString();
  }
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (QWidget* w : windows)
    EXPECT_TRUE(screen.contains(ServerGeometry(w))) << w->windowTitle().toStdString() << " off the screen";
  const QRect source = ServerGeometry(dlg->Views().Window(kKindSource));
  EXPECT_FALSE(source.intersects(ServerGeometry(dlg.get())));
  EXPECT_FALSE(source.intersects(ServerGeometry(dlg->Inspector()))) << "the inspector covers the picture";
  for (int kind : {kKindOriginal, kKindResult})
    EXPECT_FALSE(ServerGeometry(dlg->Views().Window(kind)).intersects(ServerGeometry(dlg.get())))
        << "window " << kind << " over the dialog";
}

// A window manager frames the windows only after they were placed (as when
// the program starts with a file): the windows are placed again with their
// frames, the picture where it was and the dialog clear of it.
class FramedOnXServer : public QorvTest {
 protected:
  // The dialog at (600, 200), the QCIF file opened there with no frame
  // yet; `framed` gives every window borders of 2 and a title bar of 30.
  void OpenUnframed() {
    dlg->frameOf = [this](const QWidget* w) { return QRect(w->pos(), w->size() + (framed ? kFrame : QSize(0, 0))); };
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), kWaitMs));
    dlg->move(600, 200);
    ASSERT_TRUE(WaitForCorner(dlg.get(), QPoint(600, 200)));
    ASSERT_TRUE(OpenQcif());
    source = dlg->Views().Window(kKindSource);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(source, kWaitMs));
    picture = source->pos();
    ASSERT_TRUE(WaitForCorner(dlg.get(), picture + QPoint(0, 144))) << "placed as windows without frames";
  }
  // Where the dialog stands once the frames are counted.
  QPoint Under() const { return picture + QPoint(0, 144 + kFrame.height()); }

  static constexpr QSize kFrame{4, 34};
  bool framed = false;
  CRender* source = nullptr;
  QPoint picture;
};

TEST_F(FramedOnXServer, WindowsFramedAfterTheyWerePlacedArePlacedAgainClearOfEachOther) {
  ASSERT_NO_FATAL_FAILURE(OpenUnframed());
  framed = true;
  ASSERT_TRUE(dlg->frameOf(source).intersects(dlg->frameOf(dlg.get())));
  QMoveEvent moved(source->pos(), source->pos());
  QCoreApplication::sendEvent(source, &moved);
  EXPECT_EQ(source->pos(), picture) << "the picture stays";
  EXPECT_EQ(dlg->pos(), Under());
  EXPECT_FALSE(dlg->frameOf(source).intersects(dlg->frameOf(dlg.get())));
  EXPECT_TRUE(WaitForCorner(dlg.get(), dlg->pos()));
}

// The frame may come with no event on either window (the window system
// gives its size apart from the move, or at high load after the last
// move), and however late: the windows are placed again all the same.
TEST_F(FramedOnXServer, AFrameThatComesWithoutAnEventStillPlacesTheWindowsAgain) {
  for (const int lateMs : {100, 6000}) {
    SCOPED_TRACE(lateMs);
    TearDown();
    SetUp();
    framed = false;
    ASSERT_NO_FATAL_FAILURE(OpenUnframed());
    QTest::qWait(lateMs);  // every event of the placement is over
    framed = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->pos() == Under(); }, kWaitMs))
        << "the dialog's title bar over the picture";
    EXPECT_EQ(source->pos(), picture) << "the picture stays";
  }
}

// The window system carries out a move it was asked for before the frames
// came only after they came, putting the dialog's title bar back over the
// picture: the windows are placed again.
TEST_F(FramedOnXServer, AMoveTheWindowSystemMakesAfterTheFramesCameIsUndone) {
  ASSERT_NO_FATAL_FAILURE(OpenUnframed());
  framed = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->pos() == Under(); }, kWaitMs));
  dlg->move(picture + QPoint(0, 144 + kFrame.height() - 20));
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->pos() == Under(); }, kWaitMs))
      << "the dialog's title bar over the picture's bottom 20 rows";
  EXPECT_EQ(source->pos(), picture) << "the picture stays";
}

// Started with a file without a header: its parameters are asked while the
// dialog first shows (the question runs its own event loop). The dialog
// keeps the size of its controls, and the picture stands clear of it.
class StartedOnXServer : public QorvTest {};

TEST_F(StartedOnXServer, WithAHeaderlessFileTheDialogKeepsItsSizeAndThePictureStandsClear) {
  Make(Fixture("metrics/cif420_ref.yuv"));
  geometry = {kFormatIyuv, 352, 288, 25};
  dlg->parameterDialog = [this](ViewerSettings* s) {
    ++parameterDialogs;
    QTest::qWait(300);  // the user reads the question
    s->initialFileMode = geometry.format;
    s->initialWidth = geometry.width;
    s->initialHeight = geometry.height;
    s->initialRate = geometry.rate;
  };
  dlg->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->FileOpen(); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), kWaitMs));
  CRender* source = dlg->Views().Window(kKindSource);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(source, kWaitMs));
  QTest::qWait(200);
  EXPECT_EQ(ServerGeometry(dlg.get()).size(), dlg->sizeHint());
  EXPECT_EQ(ServerGeometry(source).size(), QSize(352, 288));
  EXPECT_FALSE(ServerGeometry(source).intersects(ServerGeometry(dlg.get())));
  // A second file opens where the first one's window stood.
  source->move(60, 70);
  ASSERT_TRUE(WaitForCorner(source, QPoint(60, 70)));
  ASSERT_TRUE(OpenQcif());
  source = dlg->Views().Window(kKindSource);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(source, kWaitMs));
  EXPECT_TRUE(WaitForCorner(source, QPoint(60, 70)));
  EXPECT_FALSE(ServerGeometry(source).intersects(ServerGeometry(dlg.get())));
}

}  // namespace
}  // namespace qorv_test
