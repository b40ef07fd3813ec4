// The main dialog: opening, stepping, playback on its timer, its keys and
// the settings it keeps between runs.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/gui/help_file.h"
#include "rawplayer/shell/accelerators.h"
#include "rawplayer/shell/golden_eye.h"
#include "rawplayer/shell/par_dlg.h"
#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/tests/qorv_fixture.h"
#include "tests/support/address_space_cap.h"

namespace qorv_test {
namespace {

// Runs the main dialog on fixture files and on files written to the test's own folder, and checks
// that its fields, buttons, picture windows and saved settings agree after opening, stepping,
// playing, failing and closing. A raw file takes its geometry from the fixture's parameter dialog
// hook, while a file with a header brings its own. Whatever the dialog tells the user lands in the
// fake prompter, where the tests read the text and the icon. Playback uses a real timer, so a test
// either lets the event loop turn until it stops or ends it itself. Settings are checked by
// loading them afresh from the registry after the dialog has closed.
constexpr int kStepButtons[] = {1009, 1010, 1013, 1014};

class MainDlg : public QorvTest {
 protected:
  // Asking for a plain QWidget lets one helper serve buttons, sliders and edits alike.
  bool Enabled(int id) { return Control<QWidget>(id)->isEnabled(); }
  // Waits for the playback to stop, at most `ms`.
  bool WaitForStop(int ms) { return QTest::qWaitFor([this] { return !dlg->IsPlaying(); }, ms); }
};

struct RateCase {
  const char* name;
  int rate;
  // Whole milliseconds, rounded down: 1000 / 30 is 33.3 and gives 33.
  int intervalMs;
};

class TimerInterval : public MainDlg, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerInterval, IsAThousandDividedByTheRate) {
  ASSERT_TRUE(OpenQcif(GetParam().rate));
  EXPECT_EQ(Text(1006), QString::number(GetParam().rate));
  dlg->Play(kForward);
  EXPECT_TRUE(dlg->IsPlaying());
  // The interval is read straight after Play, so no tick has to be waited for and the slow rate of
  // 1 costs no time.
  EXPECT_EQ(dlg->PlaybackTimer().interval(), GetParam().intervalMs);
  dlg->Stop();
}

INSTANTIATE_TEST_SUITE_P(Rates, TimerInterval,
                         ::testing::Values(RateCase{"Rate25", 25, 40}, RateCase{"Rate30", 30, 33},
                                           RateCase{"Rate1", 1, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDlg, OpenFillsTheFieldsAndEnablesTheControls) {
  // The buttons are checked before the open too, so that finding them enabled afterwards proves a
  // change.
  for (int id : kStepButtons) EXPECT_FALSE(Enabled(id));
  ASSERT_TRUE(OpenQcif());
  EXPECT_EQ(parameterDialogs, 1);
  EXPECT_EQ(Text(1000), Fixture("rawplayer/qcif_iyuv.yuv"));
  EXPECT_EQ(Text(1004), QStringLiteral("YUV 4:2:0 (IYUV)"));
  EXPECT_EQ(Text(1005), QStringLiteral("176 x 144"));
  EXPECT_EQ(Text(1015), QStringLiteral("0"));
  // This field holds the last frame's index, not the number of frames: three frames give 2, and
  // the slider's maximum agrees.
  EXPECT_EQ(Text(1016), QStringLiteral("2"));
  EXPECT_EQ(Control<QSlider>(1007)->maximum(), 2);
  for (int id : kStepButtons) EXPECT_TRUE(Enabled(id));
  EXPECT_TRUE(dlg->FileOpen());
}

TEST_F(MainDlg, HeaderFileOpensWithoutTheParameterDialog) {
  ASSERT_TRUE(dlg->Open(Fixture("rawplayer/qcif_yv12.qorv")));
  // The header already gives the type, size and rate, so nobody is asked for them.
  EXPECT_EQ(parameterDialogs, 0);
  EXPECT_EQ(Text(1004), QStringLiteral("YUV 4:2:0 (YV12)"));
}

TEST_F(MainDlg, PlayingOntoTheLastFrameStopsWithTheStepButtonsEnabled) {
  // At a rate of 100 a tick comes every 10 ms, so the three frames are over quickly. The 5000 ms
  // below are only an upper limit.
  ASSERT_TRUE(OpenQcif(100));
  dlg->Play(kForward);
  // No tick has run yet, so Play itself must have disabled the buttons.
  for (int id : kStepButtons) EXPECT_FALSE(Enabled(id));
  EXPECT_FALSE(Enabled(1002));
  ASSERT_TRUE(WaitForStop(5000));
  EXPECT_EQ(dlg->Document().CurrentFrame(), 2);
  EXPECT_EQ(Text(1015), QStringLiteral("2"));
  EXPECT_EQ(Control<QSlider>(1007)->value(), 2);
  for (int id : kStepButtons) EXPECT_TRUE(Enabled(id));
  EXPECT_TRUE(Enabled(1002));
}

TEST_F(MainDlg, UpWhilePlayingBackwardReversesWithoutRestartingTheTimer) {
  // A rate of 1 means a second between ticks, so the key arrives before the first one and the
  // frame does not move meanwhile.
  ASSERT_TRUE(OpenQcif(1));
  // Starting from the last frame leaves room to play backward.
  dlg->SeekAndUpdate(2);
  dlg->Play(kBackward);
  // While playing, the button of the current direction is disabled and the opposite one stays
  // enabled. The two swap when the direction does.
  EXPECT_TRUE(Enabled(1011));
  EXPECT_FALSE(Enabled(1012));
  // The id belongs to the running timer, so finding the same one after the key shows that it was
  // not stopped and started again.
  const int timer = dlg->PlaybackTimer().timerId();
  Key(dlg.get(), Qt::Key_Up);
  EXPECT_EQ(dlg->Direction(), kForward);
  EXPECT_EQ(dlg->PlaybackTimer().timerId(), timer);
  EXPECT_FALSE(Enabled(1011));
  EXPECT_TRUE(Enabled(1012));
  dlg->Stop();
}

// This needs no dialog. It looks on the disk in the folder that the build passes in as a macro.
TEST(QorvHelp, PageLiesBesideTheProgram) {
  const QFileInfo page(HelpFilePath(QStringLiteral(QORV_PROGRAM_FOLDER), QStringLiteral("Qorv.html")));
  EXPECT_TRUE(page.isFile());
  EXPECT_GT(page.size(), 0);
}

TEST_F(MainDlg, HelpThatCannotBeShownSaysWhereThePageShouldBe) {
  const QString folder = QCoreApplication::applicationDirPath();
  // With a page beside the test program there would be no message to check, so the test is
  // skipped.
  if (QFileInfo(HelpFilePath(folder, QStringLiteral("Qorv.html"))).exists()) GTEST_SKIP() << "a page beside the tests";
  Key(dlg.get(), Qt::Key_F1);
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_TRUE(prompter->messages[0].first.startsWith(QStringLiteral("The help page Qorv.html is not found")))
      << prompter->messages[0].first.toStdString();
  EXPECT_TRUE(prompter->messages[0].first.endsWith(HelpFilePath(folder, QStringLiteral("Qorv.html"))));
}

TEST_F(MainDlg, EnterDoesNothing) {
  dlg->show();
  ASSERT_TRUE(OpenQcif());
  // Return and the keypad's Enter are different keys in Qt, and a QDialog by default answers both
  // by clicking its default button, which could close the dialog or the file.
  QTest::keyClick(dlg.get(), Qt::Key_Return);
  QTest::keyClick(dlg.get(), Qt::Key_Enter);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(dlg->FileOpen());
}

TEST_F(MainDlg, KeysDoNothingWithoutAFile) {
  dlg->show();
  Key(dlg.get(), Qt::Key_2);
  Key(dlg.get(), Qt::Key_G);
  // The same key 2 changes the mode further down, once a file is open, so it is the missing file
  // that holds it back here.
  EXPECT_EQ(dlg->Views().VisualMode(), kVisualColour);
  EXPECT_FALSE(dlg->Views().Grid().enabled);
  ASSERT_TRUE(OpenQcif());
  Key(dlg.get(), Qt::Key_2);
  EXPECT_EQ(dlg->Views().VisualMode(), kVisualY);
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  int startFrame;
  int frameAfter;
};

class StepKeys : public MainDlg, public ::testing::WithParamInterface<KeyCase> {};

// The keys reach the dialog from a picture window as well.
TEST_P(StepKeys, MoveTheFrameFromAPictureWindow) {
  dlg->show();
  ASSERT_TRUE(OpenQcif());
  // The start frame is set through the dialog, and the key then goes to the picture window, so the
  // key has to find its way back to the dialog.
  dlg->SeekAndUpdate(GetParam().startFrame);
  Key(dlg->Views().Window(kKindSource), GetParam().key);
  EXPECT_EQ(dlg->Document().CurrentFrame(), GetParam().frameAfter);
  EXPECT_EQ(Text(1015), QString::number(GetParam().frameAfter));
}

// The file has frames 0 to 2. Left on frame 0 stays there and does not wrap round to frame 2.
INSTANTIATE_TEST_SUITE_P(Keys, StepKeys,
                         ::testing::Values(KeyCase{"Right", Qt::Key_Right, 0, 1}, KeyCase{"Left", Qt::Key_Left, 1, 0},
                                           KeyCase{"LeftAtFirst", Qt::Key_Left, 0, 0},
                                           KeyCase{"End", Qt::Key_End, 0, 2}, KeyCase{"Home", Qt::Key_Home, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDlg, WheelStepsBeforeTheSliderMoves) {
  ASSERT_TRUE(OpenQcif());
  // A negative delta goes to the next frame and a positive one to the previous.
  dlg->WheelStep(-120);
  EXPECT_EQ(dlg->Document().CurrentFrame(), 1);
  dlg->WheelStep(120);
  EXPECT_EQ(dlg->Document().CurrentFrame(), 0);
  // Already on the first frame, so this step must leave it at 0.
  dlg->WheelStep(120);
  EXPECT_EQ(dlg->Document().CurrentFrame(), 0);
}

TEST_F(MainDlg, CommandLineFileOpensWhenTheDialogShows) {
  // Replaces the dialog from SetUp with one that is given a file, as the command line would give
  // it.
  Make(Fixture("rawplayer/qcif_yv12.qorv"));
  dlg->show();
  // The open may finish after show has returned, so the event loop is given time to get there.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->FileOpen(); }, 5000));
  EXPECT_EQ(Text(1000), Fixture("rawplayer/qcif_yv12.qorv"));
  ASSERT_NE(dlg->Views().Window(kKindSource), nullptr);
}

TEST_F(MainDlg, FailedOpenLeavesTheFieldsAsTheyWere) {
  ASSERT_TRUE(OpenQcif());
  // The missing file ends the open document, yet the fields go on showing the earlier file's name
  // and size.
  ASSERT_FALSE(dlg->Open(QString::fromStdString(dir.File("missing.yuv"))));
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_TRUE(prompter->messages[0].first.startsWith(QStringLiteral("Cant open file  \"")));
  EXPECT_EQ(prompter->icons, std::vector<MessageIcon>{MessageIcon::kError});
  EXPECT_EQ(Text(1000), Fixture("rawplayer/qcif_iyuv.yuv"));
  EXPECT_EQ(Text(1005), QStringLiteral("176 x 144"));
  // Stepping over the closed document shows nothing and breaks nothing.
  Key(dlg.get(), Qt::Key_Right);
  EXPECT_EQ(dlg->Views().Redraw(), E_FAIL);
}

// Damaged files are refused with the reason, or opened with a warning when
// only their last picture is cut (that picture is not shown).
struct DamagedCase {
  const char* name;
  std::string header;
  // The number of picture bytes written after the header.
  size_t bytes;
  bool opens;
  // Read only when the file opens, so the refused cases leave it at 0.
  int lastIndex;
  const char* says;
  MessageIcon icon;
};

class DamagedFile : public MainDlg, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsRefusedOrWarnedOf) {
  const DamagedCase& c = GetParam();
  const std::string path = dir.File("damaged.qorv");
  // The stream is a temporary, closed at the end of this statement, so the whole file is on the
  // disk before Open reads it.
  std::ofstream(path, std::ios::binary) << c.header << std::string(c.bytes, '\x80');
  EXPECT_EQ(dlg->Open(QString::fromStdString(path)), c.opens);
  // Exactly one message is expected in every case, whether the file is refused or opened with a
  // warning.
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_TRUE(prompter->messages[0].first.contains(QString::fromLatin1(c.says)))
      << prompter->messages[0].first.toStdString();
  EXPECT_TRUE(prompter->messages[0].first.contains(QString::fromStdString(path)));
  EXPECT_EQ(prompter->icons, std::vector<MessageIcon>{c.icon});
  if (c.opens) {
    EXPECT_EQ(Text(1016), QString::number(c.lastIndex));
  }
}

// A 16 x 16 picture in 4:2:0 takes 256 + 64 + 64 = 384 bytes. 384 * 5 / 2 is 960, which is two
// whole pictures (768) and 192 bytes over, so the file opens with 1 as its last index.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(DamagedCase{"UnknownType", "Qorv 1 16 16 NV12 25\n", 384 * 3, false, 0,
                                  "Unknown picture type \"NV12\"", MessageIcon::kError},
                      DamagedCase{"HeaderOnly", "Qorv 1 16 16 420 25\n", 0, false, 0, "No whole picture",
                                  MessageIcon::kError},
                      DamagedCase{"TwoAndAHalfPictures", "Qorv 1 16 16 420 25\n", 384 * 5 / 2, true, 1,
                                  "The last 192 bytes make no whole picture", MessageIcon::kWarning}),
    [](const auto& info) { return std::string(info.param.name); });

// A reference opened on a later frame brings both files back to their first
// frames: the frame field says so, and what was seen of the earlier pair is
// forgotten.
TEST_F(MainDlg, OpeningAReferenceShowsFrameZeroAndForgetsTheFirstDifferences) {
  ASSERT_TRUE(OpenQcif());
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
  // The reference differs in frame 1's U plane.
  dlg->SeekAndUpdate(1);
  // Each plane keeps the number of the first frame seen to differ, in the order Y, U, V, with -1
  // for none. Index 1 is therefore U, and its value 1 is the frame.
  ASSERT_EQ(dlg->Document().diff.firstDiff[1], 1) << "tracked with the difference mode None";
  ASSERT_EQ(Text(1015), QStringLiteral("1"));
  // The source file itself becomes the reference, so no frame can differ and a value left over
  // from the earlier pair would show.
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv.yuv")));
  EXPECT_EQ(dlg->Document().CurrentFrame(), 0);
  EXPECT_EQ(Text(1015), QStringLiteral("0"));
  EXPECT_EQ(Control<QSlider>(1007)->value(), 0);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(dlg->Document().diff.firstDiff[p], -1) << p;
}

TEST_F(MainDlg, APictureWindowWithoutADisplayIsSaidSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator reports running out of memory itself";
#endif
  // One 4096 x 4096 IYUV picture (24 MiB) fits under the cap; its 64 MiB
  // display does not.
  const std::string path = dir.File("large.qorv");
  const std::string header = "Qorv 1 4096 4096 420 25\n";
  std::ofstream(path, std::ios::binary) << header;
  // Growing the file gives it exactly one picture of zero bytes without writing 24 MiB. A size
  // that was off would bring a message about a cut picture and upset the count below.
  std::filesystem::resize_file(path, header.size() + 4096 * 4096 * 3 / 2);
  bool opened = false;
  {
    // Only the open runs under the cap. The result is carried out of the block so that the checks,
    // which allocate too, run after the cap's scope has ended.
    test_support::AddressSpaceCap cap(48);
    ASSERT_TRUE(cap.Active());
    opened = dlg->Open(QString::fromStdString(path));
  }
  ASSERT_TRUE(opened);
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_EQ(prompter->messages[0], std::pair(QStringLiteral("\nin CreateWindowedDisplay() function"), QStringLiteral("error")));
  EXPECT_EQ(prompter->icons, std::vector<MessageIcon>{MessageIcon::kError});
  CRender* window = dlg->Views().Window(kKindSource);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->NativeSize(), QSize(4096, 4096)) << "the window keeps the picture's size";
  // Redrawing over a closed document gives E_FAIL, but a missing display is no error: the document
  // is still open.
  EXPECT_EQ(dlg->Views().Redraw(), S_OK) << "a frame without a display draws nothing";
}

TEST_F(MainDlg, RateZeroIsRefusedWithAMessage) {
  // The hook copies this geometry into the settings when the file is opened, so it has to be set
  // first.
  geometry = {kFormatIyuv, 176, 144, 0};
  ASSERT_FALSE(dlg->Open(Fixture("rawplayer/qcif_iyuv.yuv")));
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_TRUE(prompter->messages[0].first.contains(QStringLiteral("rate"))) << prompter->messages[0].first.toStdString();
  EXPECT_FALSE(dlg->FileOpen());
  // With no file open, Play must not start the timer.
  dlg->Play(kForward);
  EXPECT_FALSE(dlg->IsPlaying());
}

TEST_F(MainDlg, CloseEmptiesTheFieldsAndDisablesTheControls) {
  ASSERT_TRUE(OpenQcif());
  Control<QPushButton>(1003)->click();
  EXPECT_TRUE(Text(1000).isEmpty());
  EXPECT_TRUE(Text(1015).isEmpty());
  for (int id : kStepButtons) EXPECT_FALSE(Enabled(id));
  EXPECT_FALSE(dlg->FileOpen());
  // Closing the file also takes its picture window away, so views hand out null until the next
  // open.
  EXPECT_EQ(dlg->Views().Window(kKindSource), nullptr);
}

TEST_F(MainDlg, ClosingDuringPlaybackStopsAndSavesTheSettings) {
  // At a rate of 1 the three frames last for seconds, so playback is surely still running when the
  // dialog is rejected.
  ASSERT_TRUE(OpenQcif(1));
  dlg->Views().SetGrid({1, 3, 4});
  dlg->Play(kForward);
  dlg->reject();
  EXPECT_FALSE(dlg->IsPlaying());
  EXPECT_FALSE(dlg->PlaybackTimer().isActive());
  ViewerSettings saved;
  // Loaded into a fresh object, so the values can only have come from what the closing dialog
  // stored.
  LoadViewerSettings(&saved);
  EXPECT_EQ(saved.gridEnabled, 1);
  EXPECT_EQ(saved.gridSizeCx, 3);
  EXPECT_EQ(saved.gridSizeCy, 4);
}

TEST_F(MainDlg, EscInAPictureWindowEndsTheProgramAfterSavingTheSettings) {
  dlg->show();
  ASSERT_TRUE(OpenQcif());
  dlg->Views().SetRenderOrder(0);
  Key(dlg->Views().Window(kKindSource), Qt::Key_Escape);
  // The dialog may hide only after the key press has been handled, so the test waits for it before
  // reading the settings.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->isVisible(); }, 5000));
  ViewerSettings saved;
  LoadViewerSettings(&saved);
  EXPECT_EQ(saved.renderOrder, 0);
}

TEST_F(MainDlg, FirstRunProposes320By240At25InIyuv) {
  // The registry is the test's own and starts without stored settings, so the dialog shows the
  // defaults.
  CDlgPar dialog(&dlg->Settings(), dlg.get());
  EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("id_1019"))->currentText(), QStringLiteral("IYUV"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("id_1021"))->text(), QStringLiteral("320"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("id_1020"))->text(), QStringLiteral("240"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("id_1006"))->text(), QStringLiteral("25"));
}

TEST_F(MainDlg, ParameterDialogSaysEachFormatsPlaneOrder) {
  CDlgPar dialog(&dlg->Settings(), dlg.get());
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("id_1019"));
  // The loops below read four entries, so the count is asserted before them.
  ASSERT_EQ(combo->count(), 4);
  const char* const names[] = {"IYUV", "YV12", "YV16", "UYVY"};
  const char* const planes[] = {"planes Y, U, V (4:2:0)", "planes Y, V, U (4:2:0)", "planes Y, U, V (4:2:2)",
                                "packed U, Y, V, Y (4:2:2)"};
  auto* shown = dialog.findChild<QLabel*>(QStringLiteral("planes"));
  ASSERT_NE(shown, nullptr) << "the plane order beside the list";
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(combo->itemText(k), QLatin1String(names[k]));
    EXPECT_EQ(combo->itemData(k, Qt::ToolTipRole).toString(), QLatin1String(planes[k]));
  }
  // The chosen entry's, as the choice changes.
  for (int k : {0, 3, 1, 2, 0}) {
    combo->setCurrentIndex(k);
    EXPECT_EQ(shown->text(), QLatin1String(planes[k])) << k;
  }
}

TEST_F(MainDlg, ParameterDialogShowsTheStoredFormatsPlaneOrderAtOnce) {
  // Stored formats count from 1 and the list from 0: 1 is the first entry, IYUV, and 4 is the
  // last, UYVY.
  const std::pair<int, const char*> stored[] = {{1, "planes Y, U, V (4:2:0)"}, {2, "planes Y, V, U (4:2:0)"},
                                                 {4, "packed U, Y, V, Y (4:2:2)"}};
  for (const auto& [mode, planes] : stored) {
    ViewerSettings settings;
    settings.initialFileMode = mode;
    // A new dialog for each format, with no choice made in it, so the constructor alone has to
    // fill the label.
    CDlgPar dialog(&settings, nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("planes"))->text(), QLatin1String(planes)) << mode;
  }
}

TEST_F(MainDlg, ParameterDialogCancelKeepsThePreviousValues) {
  ViewerSettings settings;
  // The dialog works on the caller's settings through this pointer, so they must outlive it.
  CDlgPar dialog(&settings, nullptr);
  dialog.findChild<QLineEdit*>(QStringLiteral("id_1021"))->setText(QStringLiteral("640"));
  dialog.reject();
  EXPECT_EQ(settings.initialWidth, 320);
  dialog.findChild<QComboBox*>(QStringLiteral("id_1019"))->setCurrentIndex(3);
  // The 640 typed before the cancel is still in the edit, so accepting writes it together with the
  // new format.
  dialog.accept();
  EXPECT_EQ(settings.initialWidth, 640);
  EXPECT_EQ(settings.initialFileMode, kFormatUyvy);
}

TEST_F(MainDlg, ArrangementKeyStacksTheWindows) {
  ASSERT_TRUE(OpenQcif());
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
  CPictureViews& views = dlg->Views();
  // The other two windows are placed relative to the source window, so it is moved before the
  // order is set.
  views.Window(kKindSource)->move(50, 60);
  views.SetRenderOrder(1);
  // Cascaded: 100 and 200 pixels right of the source window.
  EXPECT_EQ(views.Window(kKindOriginal)->pos(), QPoint(150, 60));
  EXPECT_EQ(views.Window(kKindResult)->pos(), QPoint(250, 60));
  // The command switches between the two arrangements, so this call stacks the windows and the
  // next one cascades them again.
  dlg->OnAccelerator(kCmdArrangement, dlg.get());
  EXPECT_EQ(views.Window(kKindOriginal)->pos(), QPoint(50, 60));
  EXPECT_EQ(views.Window(kKindResult)->pos(), QPoint(50, 60));

  // Against the screen's right edge the cascade goes left, wholly on the screen.
  const QRect screen = views.Window(kKindSource)->screen()->availableGeometry();
  // QRect::right() is the last pixel inside, hence the + 1. The source window, 176 wide, ends 10
  // pixels short of the edge, so a shift of 100 to the right would run off the screen.
  const QPoint corner(screen.right() + 1 - 176 - 10, 60);
  views.Window(kKindSource)->move(corner);
  dlg->OnAccelerator(kCmdArrangement, dlg.get());
  EXPECT_EQ(views.Window(kKindOriginal)->pos(), corner - QPoint(100, 0));
  EXPECT_EQ(views.Window(kKindResult)->pos(), corner - QPoint(200, 0));
}

}  // namespace
}  // namespace qorv_test

namespace qorv_test {
namespace {

TEST_F(MainDlg, GridStepsOutOfRangeInTheRegistryReadAsNone) {
  ViewerSettings stored;
  stored.gridEnabled = 1;
  stored.gridSizeCx = 99;
  stored.gridSizeCy = -3;
  // Stored before Make, because the new dialog takes its grid from the registry as it is built.
  SaveViewerSettings(stored);
  Make(QString());
  EXPECT_EQ(dlg->Views().Grid().cx, 0);
  EXPECT_EQ(dlg->Views().Grid().cy, 0);
  ASSERT_TRUE(OpenQcif());
  // The grid is enabled but both of its steps are 0. Nothing is checked afterwards: the test is
  // that the mouse position is handled and the call returns.
  dlg->OnPictureMouse(100, 100, kKindSource, true);
}

}  // namespace
}  // namespace qorv_test
