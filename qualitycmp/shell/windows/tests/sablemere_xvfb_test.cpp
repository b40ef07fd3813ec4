// The program on a real X server: the main dialog over a session comparing
// two raw files with the picture windows and a graph view, driven with the
// real mouse and keys. A screenshot of the whole screen is left in the
// test's folder for review.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/com/module_loader.h"
#include "qualitycmp/core/control_states.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "qualitycmp/shell/windows/sablemere_window_set.h"
#include "qualitycmp/shell/windows/tests/window_test_support.h"
#include "tests/support/x_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace x_server;
// The size divides evenly into 16 by 16 blocks, 11 across and 9 down, so the changed block at
// column 5, row 3 lies wholly inside the picture.
constexpr int kW = 176, kH = 144;

// Answers each question as if the user had cancelled and keeps each message instead of showing it,
// so no modal box can stall a test. A test can then assert that the program had nothing to say.
class SilentPrompter final : public Prompter {
 public:
  QString AskOpenFile(QWidget*, const QString&) override { return {}; }
  QString AskSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  void Message(QWidget*, const QString& text, const QString&, MessageIcon) override { messages << text; }
  QStringList messages;
};

// Builds the whole program for each test: both files open, one pair compared, and the three
// picture windows on the screen. A test therefore starts from a result that is already computed
// and shown.
class ProgramOnX : public testing::Test {
 protected:
  void SetUp() override {
    // The tests ask the X server for window positions and send input through it, which means
    // nothing under another Qt platform plugin.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_EQ(RegisterServerFile(graph_test::RegisteredComponents::File("GraphView.so")), S_OK);
    // The settings must be stored before LoadSettings(true) further down, or the dialog would not
    // start from this size, format and metric.
    session_test::StoreRawSettings(kW, kH, "YV12", ";PSNR;");
    ASSERT_TRUE(StoreRawSize(kW, kH));
    plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
    windows_test::WriteFile(dir.File("first.yuv"), first, 4);
    windows_test::WriteFile(dir.File("second.yuv"), second, 4);
    sessionPrompter = std::make_unique<QtSessionPrompter>(&prompter);
    // Stands in for the raw parameters dialog: the parameters are accepted as they come, provided
    // the width is positive.
    sessionPrompter->SetRawParametersAsker([](QWidget*, RawParameters* p) { return p->width > 0; });
    session = std::make_unique<SablemereSession>(&plugins, sessionPrompter.get(), &opener);
    dialog = std::make_unique<CSablemereDlg>(session.get(), &windows, &prompter, SablemereDialogs{},
                                             QString::fromStdString(dir.Path()));
    windows.Connect(dialog.get(), session.get());
    sessionPrompter->SetWindow(dialog.get());
    // Keeps the dialog clear of the picture windows, the last of which starts at x = 350 and ends
    // at 350 + 176 = 526.
    dialog->move(600, 300);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), kWaitMs));
    dialog->LoadSettings(true);
    dialog->OpenFirstSource(QString::fromStdString(dir.File("first.yuv")), "yuv", true);
    // The second source is opened only once the first has its window on the screen, so the two
    // openings cannot overlap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.Exists(1) && windows.Window(1)->isVisible(); }, kWaitMs));
    dialog->OpenSecondSource(QString::fromStdString(dir.File("second.yuv")), "yuv", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.Exists(2) && windows.Exists(3); }, kWaitMs));
    // The count of computed pairs is read only when the session is idle. A pair still in work
    // could otherwise raise it later and pass for the step made below.
    session_test::WaitIdle(*session);
    const int64_t before = session->State().pairsComputed;
    // The visualisation is chosen before the step, so the pair computed by that step is already
    // drawn as a comparison.
    Combo(control_id::kVisualisation)->setCurrentIndex(SablemereSession::kComparison);
    session->StepBoth();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.Window(3)->isVisible(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->State().pairsComputed > before; }, kWaitMs));
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.Window(n), kWaitMs)) << n;
  }
  // Takes things down from user to used: the dialog holds a pointer to the session, and the
  // session one to the plugins. SetUp may have stopped at a failed assertion, so the prompter is
  // checked for null; resetting an empty pointer does no harm.
  void TearDown() override {
    if (sessionPrompter) sessionPrompter->Close();
    dialog.reset();
    session.reset();
    plugins.Free();
  }
  // Controls are found by object name, "id_" followed by the control's number. The result is null
  // when no child has both that name and this type, so callers must pass the id of an existing
  // combo box.
  QComboBox* Combo(int id) { return dialog->findChild<QComboBox*>(QStringLiteral("id_%1").arg(id)); }
  QString Text(int id) { return dialog->findChild<QLineEdit*>(QStringLiteral("id_%1").arg(id))->text(); }

  // The sources differ in one block only: the second has block column 5, row 3 raised by 60, which
  // covers x 80 to 95 and y 48 to 63.
  const std::vector<uint8_t> first = windows_test::Yv12Picture(kW, kH);
  const std::vector<uint8_t> second = windows_test::Yv12Picture(kW, kH, 5, 3, 60);
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
  MetricPluginHost plugins;
  SilentPrompter prompter;
  std::unique_ptr<QtSessionPrompter> sessionPrompter;
  // Must stay declared before the opener, which is initialised from its surfaces, and before the
  // session and dialog, which use it until they are destroyed.
  SablemereWindowSet windows{&prompter};
  GraphSourceOpener opener{windows.Surfaces()};
  std::unique_ptr<SablemereSession> session;
  std::unique_ptr<CSablemereDlg> dialog;
};

// Checks the starting columns first, then moves only the first window. After the align command the
// other two must stand at (40, 60) as well, which shows that they follow its present place and not
// its starting one.
TEST_F(ProgramOnX, WindowsStandAtTheirColumnsAndAlignOnTheFirst) {
  EXPECT_TRUE(WaitForCorner(windows.Window(1), {0, 0}));
  EXPECT_TRUE(WaitForCorner(windows.Window(2), {150, 0}));
  EXPECT_TRUE(WaitForCorner(windows.Window(3), {350, 0}));
  windows.Window(1)->move(40, 60);
  ASSERT_TRUE(WaitForCorner(windows.Window(1), {40, 60}));
  dialog->SystemCommand(CSablemereDlg::kMenuAlign);
  EXPECT_TRUE(WaitForCorner(windows.Window(2), {40, 60}));
  EXPECT_TRUE(WaitForCorner(windows.Window(3), {40, 60}));
}

TEST_F(ProgramOnX, AltDigitsOnTheDialogRaiseEachWindow) {
  dialog->raise();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }, kWaitMs));
  for (int n = 1; n <= 3; ++n) {
    // The active window changes with each round, so it is read again: the dialog gets Alt+1,
    // window 1 gets Alt+2 and window 2 gets Alt+3. The picture windows must thus pass the digits
    // on too.
    QWidget* active = QApplication::activeWindow();
    ASSERT_TRUE(XdoTool({"key", "--window", Number(int(active->winId())), "alt+" + Number(n)})) << n;
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows.Window(n)->isActiveWindow(); }, kWaitMs)) << n;
  }
}

TEST_F(ProgramOnX, CropDraggedInTheResultAt200PercentFillsTheHalvedPoints) {
  Combo(control_id::kScale)->setCurrentIndex(3);  // 200 %
  CSourceWindow* result = windows.Window(3);
  // Resizing goes through the server and takes time. Until it is done the window is 176 wide, and
  // the drag's end at x = 300 would fall outside it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ServerGeometry(result).size() == QSize(2 * kW, 2 * kH); }, kWaitMs));
  dialog->findChild<QCheckBox*>(QStringLiteral("id_%1").arg(control_id::kCropByMouse))->setChecked(true);
  ASSERT_TRUE(result->CropMode());
  // The drag uses real screen points, so a window lying above this one would take the press.
  result->raise();
  const QPoint corner = ServerGeometry(result).topLeft();
  ASSERT_TRUE(Drag(corner + QPoint(100, 50), corner + QPoint(300, 150)));
  // The window is at double size, so (100, 50) to (300, 150) in window pixels becomes (50, 25) to
  // (150, 75) in picture points. The edit fields are polled because the mouse events arrive
  // through the event loop.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return Text(control_id::kCropX1) == "50" && Text(control_id::kCropY1) == "25" &&
               Text(control_id::kCropX2) == "150" && Text(control_id::kCropY2) == "75";
      },
      kWaitMs))
      << Text(control_id::kCropX1).toStdString() << "," << Text(control_id::kCropY1).toStdString() << ","
      << Text(control_id::kCropX2).toStdString() << "," << Text(control_id::kCropY2).toStdString();
}

TEST_F(ProgramOnX, DialogFollowsALeftDrag) {
  dialog->raise();
  const QPoint corner = ServerGeometry(dialog.get()).topLeft();
  ASSERT_NE(corner, QPoint(-1, -1));
  // A point of the dialog's face with no control on it.
  QPoint grip(-1, -1);
  // Scans in steps of 3 pixels. The break leaves only the inner loop; the outer one ends because
  // grip.x() is no longer negative.
  for (int y = 2; y < dialog->height() && grip.x() < 0; y += 3)
    for (int x = 2; x < dialog->width(); x += 3)
      if (dialog->childAt(x, y) == nullptr) {
        grip = QPoint(x, y);
        break;
      }
  ASSERT_GE(grip.x(), 0);
  ASSERT_TRUE(Drag(corner + grip, corner + grip + QPoint(80, 50)));
  // The window must move by exactly the drag's distance, wherever it was gripped: from (600, 300)
  // it would go to (680, 350).
  EXPECT_TRUE(WaitForCorner(dialog.get(), corner + QPoint(80, 50)));
}

TEST_F(ProgramOnX, ScreenShowsBothSourcesTheComparisonAndAGraphView) {
  dialog->findChild<QPushButton*>(QStringLiteral("id_%1").arg(control_id::kGraphFirst))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return windows.GraphView(1) && windows.GraphView(1)->isVisible(); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.GraphView(1), kWaitMs));
  std::vector<uint8_t> rgb1(size_t(kW) * kH * 4), rgb2(rgb1.size());
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, first.data(), rgb1.data(), 4 * kW, kChannelYuv), S_OK);
  ASSERT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, second.data(), rgb2.data(), 4 * kW, kChannelYuv), S_OK);
  const std::vector<uint8_t> result = session->ResultPicture();
  ASSERT_EQ(result.size(), rgb1.size());
  // Only 150 columns of the first window can be compared, since the second stands at x = 150 and
  // covers the rest. The second ends at 150 + 176 = 326, short of the third at 350, so those two
  // are seen in full.
  const struct {
    int number;
    const std::vector<uint8_t>* model;
    int visibleWidth;
  } parts[] = {{1, &rgb1, 150}, {2, &rgb2, kW}, {3, &result, kW}};
  // Raised in the order of their numbers, which puts the second above the first as the visible
  // widths assume, and all three above the graph view just opened.
  for (const auto& part : parts) windows.Window(part.number)->raise();
  QScreen* screen = QGuiApplication::primaryScreen();
  QImage shot;
  // Compares a sample of every 5th column and 7th row with the expected pictures, leaving out the
  // unused top byte. It reads whatever grab is in shot at the time.
  auto matches = [&] {
    for (const auto& part : parts) {
      const QPoint corner = ServerGeometry(windows.Window(part.number)).topLeft();
      for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < part.visibleWidth; x += 5)
          if ((shot.pixel(corner + QPoint(x, y)) & 0xFFFFFF) !=
              (windows_test::BufferPixel(*part.model, kW, x, y) & 0xFFFFFF))
            return false;
    }
    return true;
  };
  // Each try takes a new grab, because raising and painting reach the screen with a delay. The
  // grab left in shot is the one that matched, and it is used for the file and the checks below.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        return matches();
      },
      kWaitMs));
  ASSERT_TRUE(shot.save(QStringLiteral("sablemere_program_screen.png")));
  std::printf("screenshot: %s/sablemere_program_screen.png\n", qPrintable(QDir::currentPath()));
  // "Comparison": coloured over the changed block only.
  const QPoint corner = ServerGeometry(windows.Window(3)).topLeft();
  // The point (88, 56) is in the middle of the changed block, and (79, 56) is the last pixel to
  // the left of it.
  EXPECT_NE(shot.pixel(corner + QPoint(5 * 16 + 8, 3 * 16 + 8)) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(corner + QPoint(5 * 16 - 1, 3 * 16 + 8)) & 0xFFFFFF, 0u);
  EXPECT_TRUE(windows.GraphView(1)->Text().contains("first.yuv"));
  // Its close reaches the dialog, which enables the graph buttons again.
  windows.GraphView(1)->close();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return dialog->findChild<QPushButton*>(QStringLiteral("id_%1").arg(control_id::kGraphFirst))->isEnabled(); },
      kWaitMs));
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join("|").toStdString();
}

TEST_F(ProgramOnX, ClosingOneGraphViewClosesBothAndGivesTheControlsBack) {
  auto button = [&](int id) { return dialog->findChild<QPushButton*>(QStringLiteral("id_%1").arg(id)); };
  button(control_id::kGraphFirst)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return windows.GraphView(1) && windows.GraphView(1)->isVisible(); }, kWaitMs));
  button(control_id::kGraphSecond)->click();
  // The second view is opened while the first is still there, so the close below has two views to
  // take away.
  ASSERT_TRUE(QTest::qWaitFor([&] { return windows.GraphView(2) && windows.GraphView(2)->isVisible(); }, kWaitMs));
  EXPECT_FALSE(button(control_id::kRun)->isEnabled());
  windows.GraphView(2)->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.GraphView(1) && !windows.GraphView(2); }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return button(control_id::kRun)->isEnabled(); }, kWaitMs));
  // These are checked without waiting: once Run is enabled, both graph buttons must be enabled
  // too.
  EXPECT_TRUE(button(control_id::kGraphFirst)->isEnabled());
  EXPECT_TRUE(button(control_id::kGraphSecond)->isEnabled());
}

}  // namespace
