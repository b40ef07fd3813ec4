// The comparer's windows on a real X server over a session comparing two
// raw files: where the windows stand, the crop dragged with the real mouse
// in the "Result" window at 200 %, a source window dragged, Alt+digits, and
// what the screen shows of each window. A screenshot of the whole screen
// is left in the test's folder for review.

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/shell/windows/graph_view_wnd.h"
#include "qualitycmp/shell/windows/source_window_factory.h"
#include "qualitycmp/shell/windows/tests/window_test_support.h"
#include "tests/support/x_server.h"
#include "platform/com/module_loader.h"
#include "tests/support/temp_dir.h"

namespace {

// Both sizes are whole multiples of 16, so the picture is 11 × 9 luma blocks and block (5, 3) lies
// wholly inside it.
constexpr int kW = 176, kH = 144;

using namespace x_server;

// Sets up one comparison for each test: two raw files go through the session, the factory supplies
// windows 1 and 2, and the fixture itself makes the result window. The session holds pointers to
// plugins, prompter and opener, so these are declared before it and outlive it.
class WindowsOnX : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(RegisterServerFile(graph_test::RegisteredComponents::File("GraphView.so")), S_OK);
    session_test::StoreRawSettings(kW, kH, "YV12", ";PSNR;");
    plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
    // Four equal frames in each file. The second differs from the first only in luma block (5, 3),
    // x 80–95 and y 48–63, raised by 60. The highest raised value is 60 + 99 + 60 = 219, so no
    // sample wraps.
    windows_test::WriteFile(dir.File("first.yuv"), windows_test::Yv12Picture(kW, kH), 4);
    windows_test::WriteFile(dir.File("second.yuv"), windows_test::Yv12Picture(kW, kH, 5, 3, 60), 4);
    session = std::make_unique<SablemereSession>(&plugins, &prompter, &opener);
    session->LoadSettings(true);
    session->SetVisualisation(SablemereSession::kComparison);
    session->OpenFirstSource(dir.File("first.yuv"), "yuv", true);
    session->OpenSecondSource(dir.File("second.yuv"), "yuv", true);
    session->StepBoth();
    session_test::WaitIdle(*session);
    // The factory's windows are waited for here because the loop below calls show() on each
    // pointer without a null check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return factory.Window(1) && factory.Window(2); }, kWaitMs));
    result = std::make_unique<CSourceWindow>(CSourceWindow::kResultNumber, kW, kH, nullptr);
    ASSERT_TRUE(result->Create("Result", 350));
    // Kept in the fixture because the last test compares the screen with these same bytes.
    resultPicture = session->ResultPicture();
    ASSERT_EQ(result->ShowPicture(resultPicture.data(), kW, kH), S_OK);
    for (CSourceWindow* window : Windows()) {
      window->show();
      // The tests use the real pointer and real screen pixels, so each window must be exposed
      // before a test body starts.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    }
  }
  // The window goes first, while resultPicture still exists, then the session, while opener,
  // factory and plugins are still there. This also runs when SetUp stopped early; resetting an
  // empty pointer does nothing.
  void TearDown() override {
    result.reset();
    session.reset();
  }
  std::vector<CSourceWindow*> Windows() { return {factory.Window(1), factory.Window(2), result.get()}; }

  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
  MetricPluginHost plugins;
  session_test::RecordingPrompter prompter;
  // Must stay above opener, whose initialiser already calls factory.Surfaces().
  SourceWindowFactory factory{nullptr};
  GraphSourceOpener opener{factory.Surfaces()};
  std::unique_ptr<SablemereSession> session;
  std::unique_ptr<CSourceWindow> result;
  std::vector<uint8_t> resultPicture;
};

// With windows 176 wide, the second covers the first from x = 150 on and ends at 326, so the
// result window at 350 overlaps neither. The last test relies on this for its visible widths.
TEST_F(WindowsOnX, WindowsStandAtTheirColumnsAlongTheTop) {
  EXPECT_TRUE(WaitForCorner(factory.Window(1), {0, 0}));
  EXPECT_TRUE(WaitForCorner(factory.Window(2), {150, 0}));
  EXPECT_TRUE(WaitForCorner(result.get(), {350, 0}));
}

TEST_F(WindowsOnX, CropDraggedInTheResultWindowAt200PercentTakesHalvedPoints) {
  result->SetCropMode(true);
  result->Scale(2.0);
  // The server applies a resize some time after the call, so the drag waits until the window
  // really measures 352 × 288.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ServerGeometry(result.get()).size() == QSize(2 * kW, 2 * kH); }, kWaitMs));
  const QPoint corner = ServerGeometry(result.get()).topLeft();
  // The dialog reads the points when it is told of them.
  CropPoints told{};
  QObject::connect(result.get(), &CSourceWindow::CropMoved, [&] { told = result->Crop(); });
  // Screen distances are twice the picture's at 200 %: (100, 50) to (300, 150) in the window must
  // become the crop (50, 25) to (150, 75).
  ASSERT_TRUE(Drag(corner + QPoint(100, 50), corner + QPoint(300, 150)));
  // CropMoved may come several times during one drag, so the wait is for the final points and not
  // for the first signal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return told == CropPoints{50, 25, 150, 75}; }, kWaitMs))
      << told.x1 << "," << told.y1 << "," << told.x2 << "," << told.y2;
  // In crop mode the same left drag must leave the window where it stood.
  EXPECT_EQ(ServerGeometry(result.get()).topLeft(), corner);
}

TEST_F(WindowsOnX, SourceWindowFollowsALeftDrag) {
  CSourceWindow* second = factory.Window(2);
  second->raise();
  ASSERT_TRUE(WaitForCorner(second, {150, 0}));
  // Pressed 60 pixels right of and below the window's corner and moved by (70, 40), so the corner
  // must go from (150, 0) to (220, 40). The press at x = 210 lies right of the first window, which
  // ends at 176.
  ASSERT_TRUE(Drag({150 + 60, 60}, {150 + 60 + 70, 60 + 40}));
  EXPECT_TRUE(WaitForCorner(second, {220, 40}));
}

TEST_F(WindowsOnX, AltDigitsPressedOnAWindowReachTheDialog) {
  CSourceWindow* first = factory.Window(1);
  first->raise();
  first->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->isActiveWindow(); }, kWaitMs));
  // The spy is connected before the keys are sent, so that no digit is missed.
  QSignalSpy digits(first, &CSourceWindow::SystemDigit);
  for (const char* key : {"alt+1", "alt+2", "alt+3"}) ASSERT_TRUE(XdoTool({"key", "--window", Number(int(first->winId())), key}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return digits.count() == 3; }, kWaitMs));
  // Checks order as well as count: the n-th signal must carry the digit n + 1.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(digits[n][0].toInt(), n + 1);
}

TEST_F(WindowsOnX, ScreenShowsEachWindowsPictureAndTheGraphView) {
  auto* view = new CGraphViewWnd(1);
  QSignalSpy shown(view, &CGraphViewWnd::Shown);
  view->Show("Graph of first stream", session.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view, kWaitMs));
  // Each window's model: the sources' pictures converted, the result.
  const auto first = windows_test::Yv12Picture(kW, kH), second = windows_test::Yv12Picture(kW, kH, 5, 3, 60);
  std::vector<uint8_t> rgb1(size_t(kW) * kH * 4), rgb2(rgb1.size());
  // The rows are written 4 · kW bytes apart, the spacing BufferPixel assumes when it reads the
  // models back.
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, first.data(), rgb1.data(), 4 * kW, kChannelYuv), S_OK);
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, second.data(), rgb2.data(), 4 * kW, kChannelYuv), S_OK);
  // The uncovered part of each: the first left of the second, the second
  // left of the result, the whole result.
  const struct {
    CSourceWindow* window;
    const std::vector<uint8_t>* model;
    int visibleWidth;
  } parts[] = {{factory.Window(1), &rgb1, 150}, {factory.Window(2), &rgb2, kW}, {result.get(), &resultPicture, kW}};
  // Raised in the order of the table, so the second window ends up above the first, which is why
  // only 150 columns of the first are compared.
  for (const auto& part : parts) part.window->raise();
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage shot;
  // Compares a grid of every 5th column and 7th row. It still meets the changed block, for example
  // at x = 80, 85, 90, 95 and y = 49, 56, 63. The lambda reads `shot` by reference, so it judges
  // the latest grab.
  auto matches = [&] {
    for (const auto& part : parts) {
      const QPoint corner = ServerGeometry(part.window).topLeft();
      for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < part.visibleWidth; x += 5)
          if ((shot.pixel(corner + QPoint(x, y)) & 0xFFFFFF) != (windows_test::BufferPixel(*part.model, kW, x, y) & 0xFFFFFF))
            return false;
    }
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Grabbed anew on each try, since raised windows are repainted some time after raise()
        // returns. Window id 0 means the whole screen.
        shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        return matches();
      },
      kWaitMs));
  ASSERT_TRUE(shot.save(QStringLiteral("sablemere_screen.png")));
  std::printf("screenshot: %s/sablemere_screen.png\n", qPrintable(QDir::currentPath()));
  // The comparison's colours stand exactly over the changed block.
  const QPoint corner = ServerGeometry(result.get()).topLeft();
  // (88, 56) is the middle of the changed block and must be coloured; (79, 56) is the last column
  // before it and must be black.
  EXPECT_NE(shot.pixel(corner + QPoint(5 * 16 + 8, 3 * 16 + 8)) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(corner + QPoint(5 * 16 - 1, 3 * 16 + 8)) & 0xFFFFFF, 0u);
  EXPECT_TRUE(view->Text().contains("first.yuv"));
  // Deleted here, while the session given to Show() is still alive; TearDown ends the session only
  // afterwards.
  delete view;
}

}  // namespace
