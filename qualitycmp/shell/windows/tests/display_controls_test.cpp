// The program's display controls over a pair on show: the main dialog with
// its picture windows over a session comparing two raw files. Changing the
// visualisation or the channel redraws the windows at once, without
// measuring the pair again.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "platform/com/module_loader.h"
#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/sablemere_settings.h"
#include "qualitycmp/core/tests/session_fixture.h"
#include "qualitycmp/graph/graph_source_opener.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/shell/maindlg/qt_session_prompter.h"
#include "qualitycmp/shell/maindlg/sablemere_dlg.h"
#include "qualitycmp/shell/windows/sablemere_window_set.h"
#include "qualitycmp/shell/windows/tests/window_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using windows_test::FirstDifference;
using windows_test::Grabbed;
using windows_test::Spin;

// A YV12 picture of this size takes 64 · 48 · 3 / 2 = 4608 bytes, its RGB32 form 64 · 48 · 4 =
// 12288.
constexpr int kW = 64, kH = 48;

// The expected pixels come from the program's own converter, so the tests check which picture is
// shown and in which channel, not the conversion itself.
std::vector<uint8_t> Converted(const std::vector<uint8_t>& yv12, int channel) {
  std::vector<uint8_t> rgb(size_t(kW) * kH * 4);
  EXPECT_EQ(ConvertToRgb32(CVideoFrame::kYv12, kW, kH, yv12.data(), rgb.data(), 4 * kW, channel), S_OK);
  return rgb;
}

// The "Result" of `first` against `second`.
std::vector<uint8_t> ResultOf(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second, int channel,
                              int visualisation) {
  // The difference is taken on the YV12 bytes and converted afterwards; only the comparison then
  // has its bands applied, in place, on the RGB32 rows.
  std::vector<uint8_t> difference(first.size());
  DifferencePicture(first.data(), second.data(), difference.data(), difference.size());
  auto rgb = Converted(difference, channel);
  if (visualisation == SablemereSession::kComparison) ComparisonBands(rgb.data(), 4 * kW, kW, kH);
  return rgb;
}

// Opens both sources through the real dialog, session and windows, waits until one pair is
// measured, and keeps the session's state as the baseline that ExpectNotMeasuredAgain compares
// with.
class DisplayControls : public testing::Test {
 protected:
  void SetUp() override {
    session_test::StoreRawSettings(kW, kH, "YV12", ";PSNR;");
    ASSERT_TRUE(StoreRawSize(kW, kH));
    plugins.Load(QUALITYCMP_PLUGIN_DIR, [](const std::string& m) { ADD_FAILURE() << m; });
    windows_test::WriteFile(dir.File("first.yuv"), first, 3);
    windows_test::WriteFile(dir.File("second.yuv"), second, 3);
    sessionPrompter = std::make_unique<QtSessionPrompter>(&prompter);
    session = std::make_unique<SablemereSession>(&plugins, sessionPrompter.get(), &opener);
    dialog = std::make_unique<CSablemereDlg>(session.get(), &windows, &prompter, SablemereDialogs{},
                                             QString::fromStdString(dir.Path()));
    windows.Connect(dialog.get(), session.get());
    sessionPrompter->SetWindow(dialog.get());
    dialog->show();
    dialog->LoadSettings(true);
    // A known starting point: a combo box reports a change only when its index differs, so each
    // test's switch to kComparison counts as one.
    Combo(control_id::kVisualisation)->setCurrentIndex(SablemereSession::kNoResultWindow);
    dialog->OpenFirstSource(QString::fromStdString(dir.File("first.yuv")), "yuv", true);
    // The window is made by a call queued to this thread, so its existence has to be waited for.
    ASSERT_TRUE(Spin([&] { return windows.Exists(1); }));
    dialog->OpenSecondSource(QString::fromStdString(dir.File("second.yuv")), "yuv", true);
    ASSERT_TRUE(Spin([&] { return windows.Exists(2) && windows.Exists(3); }));
    // The rewind's pair, picture 0 of each, measured once.
    ASSERT_TRUE(Spin([&] { return session->State().pairsComputed > 0; }));
    session_test::WaitIdle(*session);
    // Started once the first pair is measured and the session is idle. The single row checked
    // below is the baseline: a pair measured again would add a second.
    session->StartCsvDump(csv);
    session_test::WaitIdle(*session);
    ASSERT_EQ(session_test::ResultRows(csv).size(), 1u);
    before = session->State();
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion before the prompter is made, hence the test. The order
    // matters after that: the dialog uses the session and the session uses the plugins, so each
    // goes before what it relies on.
    if (sessionPrompter) sessionPrompter->Close();
    dialog.reset();
    session.reset();
    plugins.Free();
  }
  // The dialog's controls are found by object name, "id_" followed by the control's number; the
  // result is null when there is no such combo box.
  QComboBox* Combo(int id) { return dialog->findChild<QComboBox*>(QStringLiteral("id_%1").arg(id)); }
  // Waits until window `number` shows `expected`; the difference otherwise.
  std::string Shows(int number, const std::vector<uint8_t>& expected) {
    // Starts out non-empty, so a window that never appears fails with this text instead of passing
    // as equal.
    std::string difference = "no window";
    // Spin's own result is not needed: on a timeout the string still holds the last difference
    // seen, which the test then prints.
    Spin([&] {
      if (!windows.Window(number)) return false;
      difference = FirstDifference(Grabbed(*windows.Window(number)), expected, kW, kH);
      return difference.empty();
    }, 5000);
    return difference;
  }
  // The pair on show was not measured again.
  void ExpectNotMeasuredAgain() {
    // Waiting first lets a measurement that was wrongly started finish, so that it shows in the
    // counts below.
    session_test::WaitIdle(*session);
    const SessionState now = session->State();
    // A new measurement of the same pair could give equal values, so the count of pairs and the
    // rows of the dump are compared as well.
    EXPECT_EQ(now.pairsComputed, before.pairsComputed);
    EXPECT_EQ(now.values, before.values);
    EXPECT_EQ(session_test::ResultRows(csv).size(), 1u);
  }

  const std::vector<uint8_t> first = windows_test::Yv12Picture(kW, kH);
  const std::vector<uint8_t> second = windows_test::Yv12Picture(kW, kH, 2, 1, 40);
  graph_test::RegisteredComponents components;
  test_support::TempDir dir;
  // Initialised from dir, so it has to be declared after it.
  const std::string csv = dir.File("results.csv");
  MetricPluginHost plugins;
  windows_test::RecordingPrompter prompter;
  std::unique_ptr<QtSessionPrompter> sessionPrompter;
  // Declared before opener, which takes its surfaces from here. The surfaces call back into the
  // window set's factory, so it must outlive the session that holds the sources; TearDown resets
  // the session while this member still stands.
  SablemereWindowSet windows{&prompter};
  GraphSourceOpener opener{windows.Surfaces()};
  std::unique_ptr<SablemereSession> session;
  std::unique_ptr<CSablemereDlg> dialog;
  SessionState before;
};

TEST_F(DisplayControls, SwitchingToComparisonShowsThePairOnShowInTheResultWindow) {
  Combo(control_id::kVisualisation)->setCurrentIndex(SablemereSession::kComparison);
  EXPECT_EQ(Shows(3, ResultOf(first, second, kChannelYuv, SablemereSession::kComparison)), "");
  // Going from comparison to subtraction shows that the bands are dropped: the picture expected
  // here is the same difference without ComparisonBands.
  Combo(control_id::kVisualisation)->setCurrentIndex(SablemereSession::kSubtraction);
  EXPECT_EQ(Shows(3, ResultOf(first, second, kChannelYuv, SablemereSession::kSubtraction)), "");
  ExpectNotMeasuredAgain();
}

TEST_F(DisplayControls, AChannelChangeRedrawsBothSourcesAndTheResultInIt) {
  Combo(control_id::kVisualisation)->setCurrentIndex(SablemereSession::kComparison);
  // The channel constants serve as the combo box's indexes. The test above finds kChannelYuv
  // without choosing it, so beginning with kChannelY and ending on kChannelYuv makes each step a
  // real change, the return to the start included.
  for (int channel : {kChannelY, kChannelU, kChannelV, kChannelYuv}) {
    Combo(control_id::kChannel)->setCurrentIndex(channel);
    EXPECT_EQ(Shows(1, Converted(first, channel)), "") << "channel " << channel;
    EXPECT_EQ(Shows(2, Converted(second, channel)), "") << "channel " << channel;
    EXPECT_EQ(Shows(3, ResultOf(first, second, channel, SablemereSession::kComparison)), "") << "channel " << channel;
  }
  // Checked once after all four channels, since the counts would keep the trace of a measurement
  // made at any step.
  ExpectNotMeasuredAgain();
}

}  // namespace
