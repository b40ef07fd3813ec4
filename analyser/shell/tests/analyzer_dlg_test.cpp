// The main window on real files: opening, the parse worker, the progress,
// the commands, keys, scroll bar and goto slots.

#include "analyser/shell/analyzer_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "analyser/shell/element_view.h"
#include "analyser/shell/help.h"
#include "analyser/shell/hex_dlg.h"
#include "analyser/shell/menu_resources.h"
#include "analyser/shell/owner_draw_menu.h"
#include "analyser/shell/search_dlg.h"
#include "analyser/shell/tests/analyzer_dlg_fixture.h"
#include "analyser/shell/tests/fake_prompter.h"
#include "analyser/shell/text_dlg.h"
#include "platform/registry/registry.h"
#include "analyser/shell/window_placement.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using shell_test::AnalyzerDlgTest;
using shell_test::ElementsOfOneParse;
using shell_test::FakePrompter;
using shell_test::kWaitMs;
using shell_test::TestDlg;
using test_support::ScopedRegistry;
using test_support::TestDataPath;

// The element count is compared with a parse made straight through the model, without window or
// worker, so a lost or repeated element shows as a difference.
TEST_F(AnalyzerDlgTest, ParsesAFixtureToCompletionWithFullProgressAndTheFileInTheCaption) {
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara");
  // Control 1007 is Stop and 1008 is Start. Without a file there is nothing to stop, and at the
  // end of a parse both are disabled.
  EXPECT_FALSE(Control<QPushButton>(1007)->isEnabled()) << "Stop waits for a file";
  const QString path = QString::fromStdString(TestDataPath("ves_mpeg2.m2v"));
  OpenAndComplete("ves_mpeg2.m2v");

  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara - " + path);
  // The bar counts in thousandths, so 1000 is the full bar.
  EXPECT_EQ(Control<QProgressBar>(1020)->value(), 1000);
  EXPECT_EQ(dlg->Store().Count(), ElementsOfOneParse("ves_mpeg2.m2v"));
  EXPECT_FALSE(Control<QPushButton>(1007)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(1008)->isEnabled());
  EXPECT_EQ(Control<QLineEdit>(1036)->text(), path);
  EXPECT_TRUE(Control<QLineEdit>(1036)->isReadOnly());
  const QString info = Control<QPlainTextEdit>(1037)->toPlainText();
  // The size is grouped by spaces, 185871 becoming 185 871, and the overhead line stays empty for
  // this video stream.
  EXPECT_TRUE(info.startsWith("FileSize:    \t185 871\nStreamType:\tVideo\nOverHead:\t\nCountPackets:\t")) << info.toStdString();
  EXPECT_GT(dlg->View()->PaintedRows(), 10) << "the list is filled at the end of the parse";
  EXPECT_EQ(dlg->View()->FirstIndex(), 0);
  EXPECT_TRUE(prompter->messages.empty());
}

// At 4096 bytes a read, the 185871 bytes take 46 reads. With 100 ms before each that is over four
// seconds, which leaves time to press Stop in mid-parse.
TEST_F(AnalyzerDlgTest, StopThenStartEndsWithTheElementsOfOneUninterruptedParse) {
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(WaitUntilParsing());
  // The check of the empty list below holds only while the store has at most 100 elements, so the
  // test ends here if the parse is already further.
  ASSERT_LE(dlg->Store().Count(), 100);
  EXPECT_EQ(dlg->View()->PaintedRows(), 0) << "the list fills while parsing only past 100 elements";

  // The click is followed by no wait: when it returns, the worker must have stopped and the list
  // must be filled. Stop and Start share one place, so one is visible while the other is hidden.
  QTest::mouseClick(Control<QPushButton>(1007), Qt::LeftButton);
  EXPECT_FALSE(dlg->IsParsing());
  EXPECT_GT(dlg->View()->PaintedRows(), 0) << "a stop fills the list";
  EXPECT_TRUE(Control<QPushButton>(1008)->isVisible());
  EXPECT_FALSE(Control<QPushButton>(1007)->isVisible());
  EXPECT_NE(ProgressCaption(), "Parsing progress ( complete )");
  EXPECT_LT(Control<QProgressBar>(1020)->value(), 1000);
  const int64_t paused = dlg->Store().Count();
  QTest::qWait(50);
  EXPECT_EQ(dlg->Store().Count(), paused) << "nothing parses while paused";

  // The source reads the pause anew at each read, so the rest of the file now goes through without
  // delay.
  dlg->pacing->pauseMs = 0;
  QTest::mouseClick(Control<QPushButton>(1008), Qt::LeftButton);
  EXPECT_TRUE(Control<QPushButton>(1007)->isVisible());
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(ProgressCaption(), "Parsing progress ( complete )");
  EXPECT_EQ(dlg->Store().Count(), ElementsOfOneParse("ves_mpeg2.m2v")) << "nothing lost, nothing parsed twice";
}

// The caption gives percent and the bar thousandths of the same progress, so the test multiplies
// the caption's number by ten before comparing them.
TEST_F(AnalyzerDlgTest, ProgressCaptionShowsThePerMilleWhileParsing) {
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ProgressCaption().endsWith(" % )"); }, kWaitMs));
  const QString caption = ProgressCaption();
  // Takes the text between the opening bracket and the next space: "Parsing progress ( 12.5 % )"
  // would give 12.5, for which the bar should stand near 125. The tolerance of 100 is ten
  // percentage points.
  const double percent = caption.mid(QString("Parsing progress ( ").size()).section(' ', 0, 0).toDouble();
  EXPECT_GT(percent, 0.0);
  EXPECT_LT(percent, 100.0);
  EXPECT_NEAR(Control<QProgressBar>(1020)->value(), percent * 10, 100);
}

TEST_F(AnalyzerDlgTest, ClosingWhileParsingJoinsTheWorkerAndSavesThePlacement) {
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(WaitUntilParsing());
  // Taken before closing, as the stored placement is the outer rectangle, frame included, that the
  // window had while open.
  const QRect outer = dlg->frameGeometry();

  // close() has to return with the worker already ended, since the next line asks without running
  // the event loop.
  ASSERT_TRUE(dlg->close());
  EXPECT_FALSE(dlg->IsParsing());
  const int64_t count = dlg->Store().Count();
  QTest::qWait(60);
  EXPECT_EQ(dlg->Store().Count(), count) << "the worker has ended";
  EXPECT_NE(ProgressCaption(), "Parsing progress ( complete )");
  // The fixture's own registry holds the placement, so the value read back is the one this window
  // wrote on closing.
  EXPECT_EQ(RestoredRect(LoadWindowEdges()), outer);
  // Destroys the window within the test body, so that a failure in taking down a window closed in
  // mid-parse appears in this test.
  dlg.reset();
}

TEST_F(AnalyzerDlgTest, AReadErrorEndsTheParseAsAnErrorNeverAsComplete) {
  dlg->pacing->chunk = 4096;
  // Read 1 serves the format detection, reads 2 and 3 deliver up to 4096 bytes each, and read 4
  // fails. The parse has therefore begun, yet is far from the end of the file.
  dlg->pacing->failOnRead = 4;
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(ProgressCaption(), "Parsing progress ( error )");
  EXPECT_LT(Control<QProgressBar>(1020)->value(), 1000);
  // A parse that ended in an error cannot be resumed, so Start is disabled here as well as Stop.
  EXPECT_FALSE(Control<QPushButton>(1007)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(1008)->isEnabled());
  EXPECT_LT(dlg->Store().Count(), ElementsOfOneParse("ves_mpeg2.m2v"));
}

// The file loses its tail while the worker is still near its beginning: at 4096 bytes a read, the
// remaining 100000 bytes take 25 reads. The parse then meets the end of the data before the size
// the file had when opened.
TEST_F(AnalyzerDlgTest, AFileCutShortWhileParsedEndsAsAnErrorShowingTheSizeRead) {
  test_support::TempDir dir;
  const std::string path = dir.File("shrinking.m2v");
  std::filesystem::copy_file(TestDataPath("ves_mpeg2.m2v"), path);
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(path));
  ASSERT_TRUE(WaitUntilParsing());
  std::filesystem::resize_file(path, 100000);
  dlg->pacing->pauseMs = 0;
  ASSERT_TRUE(WaitUntilEnded());

  EXPECT_EQ(ProgressCaption(), "Parsing progress ( error )");
  // The box must give the 100000 bytes that were there to read and not the 185871 the file had at
  // first.
  EXPECT_TRUE(Control<QPlainTextEdit>(1037)->toPlainText().startsWith("FileSize:    \t100 000\n"))
      << Control<QPlainTextEdit>(1037)->toPlainText().toStdString();
  // Every element of the bytes that were read stays listed.
  CFileInputSource source;
  CElementStore store;
  // The session is given the addresses of the source and the store, so it is declared after them
  // and destroyed before them.
  CAnalysisSession session;
  ASSERT_EQ(source.Open(path), S_OK);
  ASSERT_EQ(session.Open(&source, &store), S_OK);
  // The shortened file is complete in itself for a fresh parse, which ends normally and supplies
  // the expected count.
  ASSERT_EQ(session.Parse({}), S_FALSE);
  EXPECT_EQ(dlg->Store().Count(), store.Count());
  EXPECT_TRUE(prompter->messages.empty());
}

// What a failed open is given: a fixture, a path of its own, or a file the
// test makes (a FIFO, a file nobody may read).
enum class Made { kNothing, kFifo, kNoReadPermission };

// One row of the table at the end of this group. The file and its making say what is opened, the
// reason says which box must appear.
struct FailedOpenCase {
  // Becomes the last part of the test's name, so it must be unique among the rows and made of
  // letters and digits only.
  const char* name;
  std::string file;  // in testdata/, a path of its own when absolute, or the name of the made file
  const char* reason;  // of the "Can`t open file!" box; null for "Can`t detect stream format!"
  Made made = Made::kNothing;
};

// Adds to the window fixture a folder in which a case can make its own file, for kinds of file
// that cannot lie ready among the test data.
class FailedOpenTest : public AnalyzerDlgTest, public testing::WithParamInterface<FailedOpenCase> {
 protected:
  // Makes the file where the case needs one, so it is to be called once per test: a second mkfifo
  // on the same path would fail.
  std::string PathOfCase() {
    const FailedOpenCase& c = GetParam();
    switch (c.made) {
      // A leading slash marks a path to be used as it stands, such as /dev/zero; other names are
      // looked up among the test data.
      case Made::kNothing: return c.file.front() == '/' ? c.file : TestDataPath(c.file);
      case Made::kFifo: {
        const std::string fifo = dir.File(c.file);
        // Nothing opens the other end for writing. A plain blocking open for reading would wait
        // for a writer, so the window has to recognise a FIFO before that.
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        return fifo;
      }
      case Made::kNoReadPermission: {
        const std::string file = dir.File(c.file);
        std::filesystem::copy_file(TestDataPath("ves_mpeg2.m2v"), file);
        // Copied first and locked afterwards: the content is a valid stream, so only the missing
        // permission can make the open fail.
        std::filesystem::permissions(file, std::filesystem::perms::none);
        return file;
      }
    }
    // Each value of the enum returns above; this line gives the function a result for the
    // compiler's sake.
    return std::string();
  }

  // A member and not a local of PathOfCase, so the folder lasts as long as the test that uses the
  // returned path.
  test_support::TempDir dir;
};

TEST_P(FailedOpenTest, SaysWhyAndKeepsThePreviousFileAndItsElements) {
  // Whoever may read anything reads a file without read permission too.
  if (GetParam().made == Made::kNoReadPermission && geteuid() == 0) GTEST_SKIP() << "running as root";
  // A complete file comes first, so that there are a title, elements and a session that the failed
  // open could damage.
  OpenAndComplete("ves_mpeg1.m1v");
  const QString title = dlg->windowTitle();
  const int64_t count = dlg->Store().Count();
  // The pointer is compared later: the same session object must stay in place, and not an equal
  // one made anew.
  CAnalysisSession* session = dlg->Session();

  const QString path = QString::fromStdString(PathOfCase());
  dlg->OpenStream(path);
  // The result comes through the event loop, so the box can be expected only once IsOpening has
  // turned false.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->IsOpening(); }, kWaitMs));

  // Exactly one box: a failure must not be reported by both the opening and the format detection.
  ASSERT_EQ(prompter->messages.size(), 1u);
  if (GetParam().reason)
    EXPECT_EQ(prompter->messages[0].first, "Can`t open file!\n" + path + "\n" + GetParam().reason);
  else
    EXPECT_EQ(prompter->messages[0].first, "Can`t detect stream format!");
  EXPECT_EQ(prompter->messages[0].second, "Error");
  EXPECT_EQ(prompter->icons[0], MessageIcon::kError) << "a box titled \"Error\" shows the error icon";
  EXPECT_EQ(dlg->windowTitle(), title);
  EXPECT_EQ(dlg->Store().Count(), count);
  EXPECT_EQ(dlg->Session(), session);
  EXPECT_EQ(ProgressCaption(), "Parsing progress ( complete )");
  EXPECT_GT(dlg->View()->PaintedRows(), 0);

  // The previous file is still the open one: "Restart parse" parses it again.
  QTest::mouseClick(Control<QToolButton>(1030), Qt::LeftButton);
  // The second parse of the old file must give the same title and count, which shows that its path
  // survived the failed open too.
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(dlg->windowTitle(), title);
  EXPECT_EQ(dlg->Store().Count(), count);
}

// The rows with a null reason are files that open but hold no known format. The others fail before
// any format is looked for, each with its own reason. The lambda uses the row's name in the test's
// name, as in ".../EmptyFile".
INSTANTIATE_TEST_SUITE_P(
    Files, FailedOpenTest,
    testing::Values(FailedOpenCase{"UndetectedFormat", "refuse_random.bin", nullptr},
                    FailedOpenCase{"ForeignContainer", "refuse.avi", nullptr},
                    FailedOpenCase{"EmptyFile", "refuse_empty.bin", nullptr},
                    FailedOpenCase{"MissingFile", "/nonexistent/stream.m2v", "No such file or directory"},
                    FailedOpenCase{"Folder", "/tmp", "Is a directory"},
                    FailedOpenCase{"Device", "/dev/zero", "Is a device, not a file"},
                    FailedOpenCase{"Fifo", "stream.fifo", "Is a FIFO (named pipe), not a file", Made::kFifo},
                    FailedOpenCase{"NoReadPermission", "locked.m2v", "Permission denied", Made::kNoReadPermission}),
    [](const auto& info) { return std::string(info.param.name); });

// The elements live in the store and not in the file, so a restart that fails at opening must
// leave them listed.
TEST_F(AnalyzerDlgTest, RestartAfterTheFileWasDeletedSaysSoAndKeepsItsElements) {
  test_support::TempDir dir;
  const std::string path = dir.File("deleted.m1v");
  std::filesystem::copy_file(TestDataPath("ves_mpeg1.m1v"), path);
  dlg->OpenStream(QString::fromStdString(path));
  ASSERT_TRUE(WaitUntilEnded());
  const int64_t count = dlg->Store().Count();
  // Removed only after the parse has ended, so the restart is the first to miss the file.
  std::filesystem::remove(path);

  QTest::mouseClick(Control<QToolButton>(1030), Qt::LeftButton);
  // Checked directly after the click: unlike the opens above, this failure must be reported before
  // the click returns.
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_EQ(prompter->messages[0].first,
            "Can`t open file!\n" + QString::fromStdString(path) + "\nNo such file or directory");
  EXPECT_EQ(dlg->Store().Count(), count);
  EXPECT_EQ(dlg->FilePath(), QString::fromStdString(path));
  EXPECT_GT(dlg->View()->PaintedRows(), 0);
}

TEST_F(AnalyzerDlgTest, ACommandLineFileThatCannotBeOpenedIsNamedInAnErrorBox) {
  // Replaces the window made by SetUp, and the prompter pointer with it, so the messages below are
  // those of the new window.
  Create(QStringLiteral("/nonexistent/stream.m2v"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter->messages.empty(); }, kWaitMs));
  EXPECT_EQ(prompter->messages[0].first, "Can`t open file!\n/nonexistent/stream.m2v\nNo such file or directory");
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara");
}

// Opening another file stops the running parse first. If that open fails, the old parse must be
// left in a state from which Start can go on.
TEST_F(AnalyzerDlgTest, AFailedOpenDuringAParseLeavesThatParsePaused) {
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(WaitUntilParsing());
  dlg->OpenStream(QString::fromStdString(TestDataPath("refuse_random.bin")));
  // Waits for the box, as WaitUntilEnded looks for the end of a parse and this one stops halfway.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter->messages.empty(); }, kWaitMs));
  EXPECT_FALSE(dlg->IsParsing());
  EXPECT_TRUE(Control<QPushButton>(1008)->isVisible());
  // Visible is not enough: a disabled Start would leave the paused parse with no way on, and the
  // click below would do nothing.
  ASSERT_TRUE(Control<QPushButton>(1008)->isEnabled());

  dlg->pacing->pauseMs = 0;
  QTest::mouseClick(Control<QPushButton>(1008), Qt::LeftButton);
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(ProgressCaption(), "Parsing progress ( complete )");
  // An equal count shows that the refused file changed neither the stored elements nor the place
  // at which the parse resumes.
  EXPECT_EQ(dlg->Store().Count(), ElementsOfOneParse("ves_mpeg2.m2v"));
}

TEST_F(AnalyzerDlgTest, DroppingTwoFilesOpensOnlyTheFirst) {
  const QString first = QString::fromStdString(TestDataPath("ves_mpeg2.m2v"));
  // The events below hold only a pointer to this object, so it has to outlive them both.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(QString::fromStdString(TestDataPath("ves_mpeg1.m1v")))});
  const QPoint point(400, 300);
  // sendEvent delivers directly, without a real drag. The enter event comes first, as a window
  // must accept it before a drop is offered to it.
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.get(), &drop);
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara - " + first);
  EXPECT_EQ(dlg->Store().Count(), ElementsOfOneParse("ves_mpeg2.m2v"));
}

// The letter O is also the window's key for opening a file. The typed characters must reach the
// field without setting off that command.
TEST_F(AnalyzerDlgTest, ATypedPathOpensOnReturnNotWhileTyping) {
  QLineEdit* edit = Control<QLineEdit>(1036);
  edit->setFocus();
  const QString path = QString::fromStdString(TestDataPath("ves_mpeg2.m2v"));
  QTest::keyClicks(edit, path);
  // Runs the event loop briefly, so that an open wrongly started by a keystroke would show in the
  // checks below.
  QTest::qWait(20);
  EXPECT_EQ(edit->text(), path) << "an O typed into the path is text";
  EXPECT_EQ(prompter->asked, 0);
  EXPECT_FALSE(dlg->IsOpening());
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara");

  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara - " + path);

  // Once a file is open the field shows its path and takes no other: Open,
  // the O key or a drop open the next file.
  EXPECT_TRUE(edit->isReadOnly());
  // Keys sent to the read-only field must change nothing, and Return must not open the shown path
  // a second time.
  QTest::keyClicks(edit, QStringLiteral("x"));
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_EQ(edit->text(), path);
  EXPECT_FALSE(dlg->IsOpening());
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara - " + path);
}

TEST_F(AnalyzerDlgTest, KeyOAsksForAFileAndOpensIt) {
  // The fake prompter hands this path back in place of a file dialog and counts in "asked" how
  // often it was called.
  prompter->answer = QString::fromStdString(TestDataPath("ves_mpeg1.m1v"));
  dlg->setFocus();
  QTest::keyClick(dlg.get(), Qt::Key_O);
  EXPECT_EQ(prompter->asked, 1);
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara - " + prompter->answer);

  // An empty path is what a cancelled dialog returns: the prompter is asked, but no open may
  // follow.
  prompter->answer.clear();
  QTest::mouseClick(Control<QToolButton>(1004), Qt::LeftButton);
  EXPECT_EQ(prompter->asked, 2);
  EXPECT_FALSE(dlg->IsOpening()) << "cancelled";
}

TEST_F(AnalyzerDlgTest, KeysScrollTheListWhateverHasTheFocus) {
  OpenAndComplete("ves_mpeg2.m2v");
  CElementView* view = dlg->View();
  QScrollBar* bar = Control<QScrollBar>(1003);
  // The focus goes to a button, which would normally take keys for itself; the list must scroll
  // all the same.
  Control<QPushButton>(1016)->setFocus();

  QTest::keyClick(dlg.get(), Qt::Key_PageDown);
  const int64_t afterPage = view->FirstIndex();
  EXPECT_GT(afterPage, 10) << "a page of rows further";
  // The bar's place is derived from the first shown index and the element count by the same
  // function the window uses, so list and bar must agree after each key.
  EXPECT_EQ(bar->value(), element_view::ScrollBarPosition(afterPage, dlg->Store().Count()));

  QTest::keyClick(dlg.get(), Qt::Key_Down);
  // One line down shifts the rows by 17 while a line up takes the shift back to 0, leaving the
  // same first element as after the page.
  EXPECT_EQ(view->ScrollOffset(), -17);
  QTest::keyClick(dlg.get(), Qt::Key_Up);
  EXPECT_EQ(view->ScrollOffset(), 0);
  EXPECT_EQ(view->FirstIndex(), afterPage);

  QTest::keyClick(dlg.get(), Qt::Key_End);
  const int64_t count = dlg->Store().Count();
  // At the end the last painted row must hold the last element, so the list does not scroll on
  // into empty space.
  EXPECT_EQ(view->Row(view->PaintedRows() - 1).index, count - 1) << "the last element in view";
  EXPECT_EQ(bar->value(), element_view::ScrollBarPosition(view->FirstIndex(), count));
  const int atEnd = bar->value();
  QTest::keyClick(dlg.get(), Qt::Key_PageUp);
  EXPECT_LT(bar->value(), atEnd);
  QTest::keyClick(dlg.get(), Qt::Key_Home);
  EXPECT_EQ(view->FirstIndex(), 0);
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(AnalyzerDlgTest, ScrollBarAndWheelMoveTheListAndAnnounceItsFirstElement) {
  OpenAndComplete("ves_mpeg2.m2v");
  CElementView* view = dlg->View();
  QScrollBar* bar = Control<QScrollBar>(1003);
  const int64_t count = dlg->Store().Count();
  EXPECT_EQ(bar->pageStep(), element_view::ScrollBarPage(view->PaintedRows(), count));
  // Page and maximum add up to 1000: the thumb's length is the page, and the bar's range ends
  // where the thumb touches the end.
  EXPECT_EQ(bar->maximum(), 1000 - bar->pageStep());
  std::vector<qint64> announced;
  // Connected after the file is complete, so that only the moves made below are counted.
  QObject::connect(dlg.get(), &CAnalyzerDlg::viewScrolled, [&](qint64 first) { announced.push_back(first); });

  bar->setSliderPosition(500);  // a drag of the thumb
  EXPECT_EQ(view->FirstIndex(), element_view::ThumbTarget(500, count));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced.back(), view->FirstIndex());

  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(view->ScrollOffset(), -17);

  // An angle of 120 is one notch of a common wheel, turned away from the user. It is sent to the
  // information field and must undo the single step made just before.
  QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Control<QPlainTextEdit>(1037)->viewport(), &up);
  EXPECT_EQ(view->ScrollOffset(), 0) << "the wheel scrolls the list wherever it turns";
  // The drag, the single step and the wheel make one announcement each.
  EXPECT_EQ(announced.size(), 3u);
}

// An empty list is the edge case of the scroll bar: with no rows painted the page must still be 1,
// which gives a maximum of 1000 - 1 = 999.
TEST_F(AnalyzerDlgTest, HideAllLeavesNoRowsWithAPageOfOneAndShowAllBringsThemBack) {
  OpenAndComplete("ves_mpeg2.m2v");
  QScrollBar* bar = Control<QScrollBar>(1003);
  QTest::mouseClick(Control<QPushButton>(1017), Qt::LeftButton);
  EXPECT_EQ(dlg->View()->PaintedRows(), 0);
  EXPECT_EQ(bar->pageStep(), 1);
  EXPECT_EQ(bar->maximum(), 999);
  EXPECT_FALSE(dlg->Store().IsVisible(0));

  QTest::mouseClick(Control<QPushButton>(1016), Qt::LeftButton);
  EXPECT_GT(dlg->View()->PaintedRows(), 10);
  EXPECT_EQ(dlg->View()->FirstIndex(), 0);
  // The last element stands for those far outside the painted rows, which Show All must reach as
  // well.
  EXPECT_TRUE(dlg->Store().IsVisible(dlg->Store().Count() - 1));
}

TEST_F(AnalyzerDlgTest, OpenAllAndCloseAllKeepTheListShowingFromItsFirstElement) {
  OpenAndComplete("ves_mpeg2.m2v");
  // Scrolls away from the top first; from element 0, a list that jumped back to the beginning
  // would go unnoticed.
  QTest::keyClick(dlg.get(), Qt::Key_PageDown);
  const int64_t first = dlg->View()->FirstIndex();
  const int closedRows = dlg->View()->PaintedRows();
  QTest::mouseClick(Control<QPushButton>(1013), Qt::LeftButton);
  EXPECT_TRUE(dlg->Store().IsOpen(0));
  // The first and the last element are both checked, since Open All is meant for the whole store
  // and not just for the rows in view.
  EXPECT_TRUE(dlg->Store().IsOpen(dlg->Store().Count() - 1));
  EXPECT_EQ(dlg->View()->FirstIndex(), first);
  EXPECT_LT(dlg->View()->PaintedRows(), closedRows) << "open rows are taller";
  QTest::mouseClick(Control<QPushButton>(1012), Qt::LeftButton);
  EXPECT_FALSE(dlg->Store().IsOpen(0));
  // Closed rows have their old height again, so exactly as many fit as before.
  EXPECT_EQ(dlg->View()->PaintedRows(), closedRows);
}

// The three slots serve the report, the search and the timing graph. They share the showing and
// highlighting, but differ in whether they scroll and in which element they mark.
TEST_F(AnalyzerDlgTest, GotoSlotsShowAndHighlightTheNamedElement) {
  OpenAndComplete("ves_mpeg2.m2v");
  CElementView* view = dlg->View();
  const int64_t far = dlg->Store().Count() / 2;

  // Hidden beforehand, so the slot has to make the element visible before it can scroll to it.
  dlg->Store().SetVisible(far, false);
  dlg->OnGotoReportElement(far);
  EXPECT_TRUE(dlg->Store().IsVisible(far));
  EXPECT_TRUE(dlg->Store().IsOpen(far));
  EXPECT_EQ(view->FirstIndex(), far);
  EXPECT_TRUE(view->Row(0).highlighted);
  EXPECT_EQ(view->Row(0).highlightLine, 0);
  EXPECT_EQ(Control<QScrollBar>(1003)->value(), element_view::ScrollBarPosition(far, dlg->Store().Count()));

  dlg->OnGotoSearchResult(far + 2, 1);
  // The element two further on is already in view, so the list stays where it is and only the
  // highlight moves. A slot of 0 would mean that it had scrolled.
  const int slot = view->FindVisibleSlot(far + 2, false);
  ASSERT_GT(slot, 0) << "shown below: only highlighted";
  EXPECT_EQ(view->FirstIndex(), far);
  EXPECT_EQ(view->Row(slot).highlightLine, 1);
  EXPECT_FALSE(view->Row(0).highlighted);

  // Two elements are given: the first, 3, is scrolled to the top and opened, while the second, 5,
  // gets the highlight.
  dlg->OnGotoTimesElement(3, 5);
  EXPECT_EQ(view->FirstIndex(), 3) << "scrolls to the first element";
  EXPECT_TRUE(dlg->Store().IsOpen(3));
  EXPECT_TRUE(view->Row(view->FindVisibleSlot(5, false)).highlighted) << "highlights the second";

  // An index of -1 means that nothing was found. It must be handled before it is used as an
  // element number.
  dlg->OnGotoSearchResult(-1, -1);
  EXPECT_EQ(view->FirstIndex(), 0) << "no result: the list shows from its first visible element";
}

TEST_F(AnalyzerDlgTest, FindButtonAndKeyFShowAndHideTheFindDialogOnceAFileIsOpen) {
  CSearchDlg* find = dlg->FindDialog();
  ASSERT_NE(find, nullptr) << "made with the window";
  // Without a file the key must leave the dialog hidden although the dialog already exists.
  QTest::keyClick(dlg.get(), Qt::Key_F);
  EXPECT_FALSE(find->isVisible()) << "no file yet";
  OpenAndComplete("ves_mpeg2.m2v");
  // The button and the key work the same toggle, so each press reverses the state left by the one
  // before, whichever of the two was used.
  QTest::mouseClick(Control<QToolButton>(1029), Qt::LeftButton);
  EXPECT_TRUE(find->isVisible());
  QTest::keyClick(dlg.get(), Qt::Key_F);
  EXPECT_FALSE(find->isVisible());
  QTest::keyClick(dlg.get(), Qt::Key_F);
  EXPECT_TRUE(find->isVisible());
}

// Follows a search from the dialog to the list and back: a found element is highlighted in the
// main window, and the place the list shows decides where the next search begins.
TEST_F(AnalyzerDlgTest, FoundElementsAreShownHighlightedAndF3AndScrollingSteerTheNextSearch) {
  OpenAndComplete("ves_mpeg2.m2v");
  QTest::mouseClick(Control<QToolButton>(1029), Qt::LeftButton);
  CSearchDlg* find = dlg->FindDialog();
  CElementView* view = dlg->View();
  // The element's row is highlighted at the line (the goto arrives queued).
  auto shows = [&](qint64 index, int line) {
    // Polls while the event loop runs. As long as the element is not highlighted the answer is
    // false and the wait goes on; once it is, its highlighted line has to match too.
    return QTest::qWaitFor(
        [&] {
          for (int slot = 0; slot < view->PaintedRows(); ++slot) {
            const CElementRow& row = view->Row(slot);
            if (row.index == index && row.highlighted) return row.highlightLine == line;
          }
          return false;
        },
        kWaitMs);
  };
  // A search runs on after the click that starts it, so FoundIndex may be read only when the
  // dialog reports that it has finished.
  auto idle = [&] { return QTest::qWaitFor([&] { return !find->IsSearching(); }, kWaitMs); };

  find->findChild<QComboBox*>("id_1033")->setEditText("PICTURE_coding_type=3");  // a B picture
  find->findChild<QPushButton*>("id_1")->click();
  ASSERT_TRUE(idle());
  const qint64 first = find->FoundIndex();
  // Above 0, since -1 stands for no result and an element found at the very top could not be told
  // from a list that had not moved.
  ASSERT_GT(first, 0);
  EXPECT_TRUE(shows(first, find->FoundLine()));
  EXPECT_TRUE(dlg->Store().IsOpen(first));

  QTest::keyClick(dlg.get(), Qt::Key_F3);
  ASSERT_TRUE(idle());
  const qint64 second = find->FoundIndex();
  // F3 repeats the search behind the last result, so the same element must not be found again.
  EXPECT_GT(second, first);
  EXPECT_TRUE(shows(second, find->FoundLine()));

  QTest::keyClick(dlg.get(), Qt::Key_Home);  // the next search starts at the top again
  QTest::keyClick(dlg.get(), Qt::Key_F3);
  ASSERT_TRUE(idle());
  // The first result comes up again, which proves that the search started from the scrolled list
  // and not from the second result.
  EXPECT_EQ(find->FoundIndex(), first);

  const qint64 last = dlg->Store().Count() - 1;
  // This choice makes the dialog read the text as an element number instead of a field to match.
  // The last valid number is used, one less than the count.
  find->findChild<QRadioButton*>("id_1023")->click();
  find->findChild<QComboBox*>("id_1033")->setEditText(QString::number(last));
  find->findChild<QPushButton*>("id_1")->click();
  EXPECT_TRUE(shows(last, 0));
  EXPECT_TRUE(prompter->messages.empty());
}

TEST_F(AnalyzerDlgTest, HexButtonTogglesTheViewerAndAnotherFileTakesItAway) {
  QTest::mouseClick(Control<QToolButton>(1031), Qt::LeftButton);
  EXPECT_EQ(dlg->HexViewer(), nullptr) << "no file yet";
  OpenAndComplete("ves_mpeg2.m2v");
  QTest::mouseClick(Control<QToolButton>(1031), Qt::LeftButton);
  // The viewer exists only from its first use, unlike the Find dialog, so before that the pointer
  // is null.
  CHexDlg* hex = dlg->HexViewer();
  ASSERT_NE(hex, nullptr);
  EXPECT_TRUE(hex->isVisible());
  EXPECT_EQ(hex->FileSize(), 185871) << "read through its own handle after the parse closed the file";
  QTest::mouseClick(Control<QToolButton>(1031), Qt::LeftButton);
  EXPECT_FALSE(hex->isVisible());
  // Hiding keeps the object, so the next press can show the same viewer again.
  EXPECT_EQ(dlg->HexViewer(), hex);

  CSearchDlg* find = dlg->FindDialog();
  OpenAndComplete("ves_mpeg1.m1v");
  // The viewer reads the file it was made for. It must go when another file opens, or it would
  // show the old file's bytes.
  EXPECT_EQ(dlg->HexViewer(), nullptr);
  EXPECT_EQ(dlg->FindDialog(), find) << "the Find dialog stays";
}

// The command carries an element index, while the viewer works with byte positions. The element's
// own position has to become the start of the page shown.
TEST_F(AnalyzerDlgTest, ViewInHexModeShowsTheBytesOfTheElementUnderThePopupPoint) {
  OpenAndComplete("ves_mpeg2.m2v");
  const int64_t element = dlg->Store().Count() / 2;
  // Raises the view's signal directly, with the element that the popup menu would have passed, so
  // no menu has to be opened.
  emit dlg->View()->menuCommand(kCmdViewHex, element);
  CHexDlg* hex = dlg->HexViewer();
  ASSERT_NE(hex, nullptr);
  EXPECT_TRUE(hex->isVisible());
  EXPECT_EQ(hex->PagePosition(), dlg->Store().GetElement(element)->Position());
  EXPECT_EQ(hex->windowTitle(), "Hex Viewer");
}

TEST_F(AnalyzerDlgTest, TextViewerCommandShowsTheElementUnderThePopupPoint) {
  OpenAndComplete("ves_mpeg2.m2v");
  emit dlg->View()->menuCommand(kCmdTextViewer, 0);
  // The window offers no accessor for this viewer, so it is looked up among the window's children
  // by its type.
  CTextDlg* viewer = dlg->findChild<CTextDlg*>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(viewer->Text().startsWith("0x00000000 ")) << viewer->Text().toStdString();
  // The viewer's text holds the element's details, yet making it must not open the element's row
  // in the list.
  EXPECT_FALSE(dlg->Store().IsOpen(0)) << "the list's element stays closed";
  viewer->close();
}

TEST_F(AnalyzerDlgTest, RestartParsesTheOpenFileAgainAndDoesNothingWithoutOne) {
  // Without a file the button is a no-op: no open starts and the title stays bare.
  QTest::mouseClick(Control<QToolButton>(1030), Qt::LeftButton);
  EXPECT_FALSE(dlg->IsOpening());
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara");

  OpenAndComplete("ves_mpeg1.m1v");
  const int64_t count = dlg->Store().Count();
  // Leaves a mark on the old elements. If element 0 is visible again afterwards, the store was
  // filled anew and did not keep its former contents.
  dlg->Store().SetVisible(0, false);
  QTest::mouseClick(Control<QToolButton>(1030), Qt::LeftButton);
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(dlg->Store().Count(), count);
  EXPECT_TRUE(dlg->Store().IsVisible(0)) << "new elements";
}

TEST_F(AnalyzerDlgTest, ToolButtonsCarryTheirTooltipsAndEveryCommandIsEnabled) {
  // Each tool button is found by its number and must carry exactly this text, as the buttons are
  // told apart by their tooltips.
  const std::pair<int, const char*> tools[] = {{1004, "Open stream"}, {1006, "Save information about stream"},
                                               {1030, "Restart parse"}, {1009, "Report"}, {1029, "Find"},
                                               {1031, "HEX Viewer"}, {1032, "Times Dynamics"}, {1005, "Exit"}};
  for (const auto& [id, tip] : tools) EXPECT_EQ(Control<QToolButton>(id)->toolTip(), tip);
  for (const auto& [id, tip] : tools) EXPECT_TRUE(Control<QToolButton>(id)->isEnabled()) << id;
  // The popup menu's actions are named "id_" plus the command number, such as id_32787, and are
  // looked up in the menu itself.
  for (int command : {32787, 32784, 32776, 32786, 32783, 32782, 32785, 32780})
    EXPECT_TRUE(dlg->View()->PopupMenu()->findChild<QAction*>(QStringLiteral("id_%1").arg(command))->isEnabled())
        << command;
  EXPECT_NE(dlg->findChild<QAction*>("id_16"), nullptr) << "About in the window's menu";
  EXPECT_GE(dlg->minimumWidth(), 1000);
  EXPECT_GE(dlg->minimumHeight(), 430);
}

TEST_F(AnalyzerDlgTest, F1WithoutAHelpPageBesideTheProgramSaysWhereItBelongs) {
  const QString folder = QCoreApplication::applicationDirPath();
  // A page beside the test program would be opened instead of reported missing, so the test has
  // nothing to check then.
  if (QFileInfo(HelpFilePath(folder)).exists()) GTEST_SKIP() << "a page beside the tests";
  QTest::keyClick(dlg.get(), Qt::Key_F1);
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_TRUE(prompter->messages[0].first.startsWith("The help page Tanvore.html is not found"))
      << prompter->messages[0].first.toStdString();
  // The message ends with the full path where the page is expected, written with the platform's
  // own separators.
  EXPECT_TRUE(prompter->messages[0].first.endsWith(QDir::toNativeSeparators(HelpFilePath(folder))));
}

// The page the program is built with lies beside it and names what the
// window offers.
TEST(TanvoreHelp, PageBesideTheProgramNamesEveryCommand) {
  // The folder is fixed at build time and is that of the program itself, whereas
  // applicationDirPath would give the folder of the tests.
  QFile page(HelpFilePath(QStringLiteral(TANVORE_PROGRAM_FOLDER)));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
  const QString text = QString::fromUtf8(page.readAll());
  for (const char* command : {"Open", "Stop", "Start", "Restart parse", "Open All", "Close All", "Show All",
                              "Hide All", "OverHead:", "Find", "F3", "Report", "Times Dynamics",
                              "Save information about stream", "HEX Viewer", "F1"})
    EXPECT_TRUE(text.contains(QLatin1String(command))) << command;
}

TEST_F(AnalyzerDlgTest, TheCommandLineFileOpensOnlyAfterTheWindowHasShown) {
  const QString path = QString::fromStdString(TestDataPath("ves_mpeg1.m1v"));
  Create(path);
  // Create returns as soon as the window is exposed. The title must still be bare then, as the
  // open waits for the event loop to run on.
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara") << "not during the first paint";
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->windowTitle() != "Veloran Tenvara"; }, kWaitMs));
  EXPECT_EQ(dlg->windowTitle(), "Veloran Tenvara - " + path);
}

// Where a stored outer rectangle comes back for this window: on the
// screen's available area, frame included, never below its minimum size.
QRect OnScreen(const QWidget& window, const QRect& stored) {
  // The outer size minus the inner one is what the frame adds. Stored rectangles include the
  // frame, so the minimum needs it too: with a frame of 10 by 40, a minimum of 1000 by 430 becomes
  // 1010 by 470.
  const QSize frame = window.frameGeometry().size() - window.size();
  return PlaceOnScreen(stored, QGuiApplication::primaryScreen()->availableGeometry(), window.minimumSize() + frame);
}

TEST(AnalyzerDlgPlacement, TheWindowTakesTheStoredRectangleAndStoresItsOwnOnExit) {
  ScopedRegistry registry;
  const QRect stored(30, 40, 1100, 600);
  ASSERT_TRUE(SaveWindowPlacement(stored));
  // Declared outside the block, because the window is destroyed at its end and the size is still
  // needed for the last check.
  QSize size;
  {
    CAnalyzerDlg dlg(QString(), std::make_unique<FakePrompter>());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.frameGeometry(), OnScreen(dlg, stored));
    size = dlg.frameGeometry().size();
    // move() places the corner of the frame, so the outer rectangle now begins at 60, 70 and keeps
    // its size.
    dlg.move(60, 70);
    QTest::qWait(10);
    dlg.close();
  }
  // Read after the window is gone: the moved rectangle must have replaced the one stored at the
  // beginning.
  EXPECT_EQ(RestoredRect(LoadWindowEdges()), QRect(QPoint(60, 70), size));
}

// Started three times, the window keeps the rectangle it had: it neither
// grows by its frame nor strays from the screen (the stored one lies left
// of it).
TEST(AnalyzerDlgPlacement, RestartsNeitherGrowNorMoveTheWindow) {
  ScopedRegistry registry;
  // Only this first rectangle is set by hand; each later start reads what the window before it
  // stored.
  ASSERT_TRUE(SaveWindowPlacement(QRect(-300, 30, 1024, 500)));
  QRect first;
  for (int start = 1; start <= 3; ++start) {
    CAnalyzerDlg dlg(QString(), std::make_unique<FakePrompter>());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The first start may still correct the stored rectangle. Its result is the measure for the
    // later ones, where a frame added at each start would show as growth.
    if (start == 1) first = dlg.frameGeometry();
    EXPECT_EQ(dlg.frameGeometry(), first) << "start " << start;
    dlg.close();
    EXPECT_EQ(RestoredRect(LoadWindowEdges()), first) << "start " << start;
  }
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The left edge is brought from -300 to that of the screen, while the top of 30 and the height
  // of 500 are kept.
  EXPECT_EQ(first.topLeft(), QPoint(screen.left(), 30));
  EXPECT_EQ(first.height(), 500);
}

// The stored rectangle lies beyond the right and the lower edge at once, as after a larger screen
// was taken away.
TEST(AnalyzerDlgPlacement, ARectangleOffTheScreenComesBackOnIt) {
  ScopedRegistry registry;
  const QRect stored(5000, 9000, 1100, 600);
  ASSERT_TRUE(SaveWindowPlacement(stored));
  CAnalyzerDlg dlg(QString(), std::make_unique<FakePrompter>());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.frameGeometry(), OnScreen(dlg, stored));
  // The line above computes its expectation with the window's own placement function, so this one
  // checks against the screen itself.
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(dlg.frameGeometry()));
}

}  // namespace
