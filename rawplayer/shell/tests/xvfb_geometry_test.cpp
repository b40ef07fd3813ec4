// The windows on a real X server: where the reference, difference and
// inspector windows stand against the source window and the main dialog,
// the size limit, Ctrl+drag with the real mouse, and what the screen shows.
// A screenshot of the whole screen is left in the test's folder for review.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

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
  const QPoint source = ServerGeometry(Window(kKindSource)).topLeft();
  EXPECT_TRUE(WaitForCorner(Window(kKindOriginal), source + QPoint(100, 0)));
  EXPECT_TRUE(WaitForCorner(Window(kKindResult), source + QPoint(200, 0)));
  Key(Window(kKindSource), Qt::Key_F4);
  EXPECT_EQ(dlg->Views().RenderOrder(), 0);
  EXPECT_TRUE(WaitForCorner(Window(kKindOriginal), source));
  EXPECT_TRUE(WaitForCorner(Window(kKindResult), source));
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
  // Each window's uncovered part: the source left of the reference, the
  // reference left of the difference, the whole difference.
  const struct {
    int kind;
    int visibleWidth;
  } parts[] = {{kKindSource, 100}, {kKindOriginal, 100}, {kKindResult, 176}};
  for (const auto& part : parts) {
    const QPoint corner = ServerGeometry(Window(part.kind)).topLeft();
    const QImage& surface = dlg->Views().Display(part.kind).Surface();
    for (int y = 0; y < 144; y += 13)
      for (int x = 0; x < part.visibleWidth; x += 11)
        ASSERT_EQ(shot.pixel(corner + QPoint(x, y)) & 0xFFFFFF, surface.pixel(x, y) & 0xFFFFFF)
            << "window " << part.kind << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace qorv_test
