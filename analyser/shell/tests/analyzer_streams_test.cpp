// The main window's commands on the streams of a file: the stream tree and
// its check boxes, Show All and Hide All, the element-type commands, and
// the Save, Report and Times Dynamics dialogs.

#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "analyser/model/text_format.h"
#include "analyser/shell/element_view.h"
#include "analyser/shell/interliving_dlg.h"
#include "analyser/shell/menu_resources.h"
#include "analyser/shell/multiplex_fields.h"
#include "analyser/shell/report_dlg.h"
#include "analyser/shell/save_dlg.h"
#include "analyser/shell/save_text.h"
#include "analyser/shell/stream_tree.h"
#include "analyser/shell/times_plot.h"
#include "analyser/shell/tests/analyzer_dlg_fixture.h"

namespace {

using shell_test::AnalyzerDlgTest;
using shell_test::kWaitMs;
using test_support::TempDir;
using test_support::TestDataPath;

using StreamsTest = AnalyzerDlgTest;

// Edited bytes of a fixture in a file of their own, in `dir`.
std::string WriteEdited(const TempDir& dir, const std::vector<uint8_t>& bytes) {
  // The name is fixed, so a second call with the same `dir` overwrites the first file. `dir` has
  // to outlive the window's use of the file, which is why the tests declare it before they open
  // the path.
  const std::string path = dir.File("edited.ts");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns without a value and can't be used in a function that returns a string. The
  // failure is therefore recorded here and the function left by hand on the next line, before a
  // null FILE* reaches fwrite.
  EXPECT_NE(file, nullptr);
  if (!file) return path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  return path;
}

// The tree as indented lines: two blanks per level, "[x]" or "[ ]" for a
// check box.
QString TreeLines(const QTreeWidget* tree) {
  // `walk` is a std::function and not `auto` because the lambda calls itself by name. An item adds
  // its own line before those of its children, so the output has the order of the tree from top to
  // bottom: an ES item at depth 2 gets four blanks.
  QString out;
  std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
    out += QString(depth * 2, ' ');
    // The flag decides whether there is a box at all; an item without it gets bare text. A state
    // other than Qt::Checked, a partial check included, prints as "[ ]".
    if (item->flags() & Qt::ItemIsUserCheckable) out += item->checkState(0) == Qt::Checked ? "[x] " : "[ ] ";
    out += item->text(0) + "\n";
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
  return out;
}

// With `kind` left at 0 the filter is off and visible elements of any kind count. Compared with
// Store().Count() this tells whether anything is hidden.
int64_t CountVisible(const CElementStore& store, int32_t kind = 0) {
  int64_t n = 0;
  store.ForEach([&](int64_t, const CSyntaxElement& e) {
    if (e.IsVisible() && (kind == 0 || e.Kind() == kind)) ++n;
  });
  return n;
}

// Counts hidden elements too, a true comparison adding 1. When CountVisible for the same kind
// gives the same number, none of that kind is hidden.
int64_t CountKind(const CElementStore& store, int32_t kind) {
  int64_t n = 0;
  store.ForEach([&](int64_t, const CSyntaxElement& e) { n += e.Kind() == kind; });
  return n;
}

// Compares the whole tree as text, so a missing, extra, reordered or unchecked item fails in one
// place. The checks after it cover what the text can't show: the expansion and the number each
// item carries.
TEST_F(StreamsTest, AProgramStreamsTreeListsItsStreamsCheckedAndExpanded) {
  OpenAndComplete("ps_ac3.vob");
  const QTreeWidget* tree = Control<QTreeWidget>(1011);
  EXPECT_EQ(TreeLines(tree),
            "[x] Program stream\n"
            "  [x] PES (ID = 0xE0(224))\n"
            "    [x] ES (MPEG-2 Video)\n"
            "  [x] PES (ID = 0xBD(189) 0x80(128))\n"
            "    [x] ES (AC3)\n");
  const QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_TRUE(root->child(1)->isExpanded());
  EXPECT_EQ(root->child(1)->data(0, Qt::UserRole).toLongLong(), 1) << "a PES item holds its stream's index";
  EXPECT_EQ(root->child(1)->child(0)->data(0, Qt::UserRole).toLongLong(), 0);
  EXPECT_TRUE(dlg->StreamTree()->IsBuilt());
}

// Here a stream's item carries the stream id itself, 0xC0 for the audio, where the same level of a
// program stream's tree carries the stream's index.
TEST_F(StreamsTest, ASystemStreamsTreeNamesItsStreamsByStreamId) {
  OpenAndComplete("sys_mpeg1.mpg");
  const QTreeWidget* tree = Control<QTreeWidget>(1011);
  EXPECT_EQ(TreeLines(tree),
            "[x] System stream\n"
            "  [x] SES (ID = 0xE0(224))\n"
            "    [x] ES (MPEG-1 Video)\n"
            "  [x] SES (ID = 0xC0(192))\n"
            "    [x] ES (Audio)\n");
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->data(0, Qt::UserRole).toLongLong(), 0xC0);
}

// The programmes are expected with #2 before #1, so the order of the lines is part of the check.
// The numbers kept in the items change meaning by level: a PID on a TS item, a stream index on the
// PES item below it.
TEST_F(StreamsTest, ATransportStreamsTreeGroupsItsStreamsUnderTheirProgrammes) {
  OpenAndComplete("ts_two_programs.ts");
  const QTreeWidget* tree = Control<QTreeWidget>(1011);
  EXPECT_EQ(TreeLines(tree),
            "[x] Transport stream\n"
            "  [x] PSI\n"
            "  [x] Program #2\n"
            "    [x] TS (PID = 0x102(258))\n"
            "      [x] PES (ID = 0xE0(224))\n"
            "        [x] ES (H264/AVC)\n"
            "    [x] TS (PID = 0x103(259))\n"
            "      [x] PES (ID = 0xC0(192))\n"
            "        [x] ES (AAC)\n"
            "  [x] Program #1\n"
            "    [x] TS (PID = 0x100(256))\n"
            "      [x] PES (ID = 0xE0(224))\n"
            "        [x] ES (MPEG-2 Video)\n"
            "    [x] TS (PID = 0x101(257))\n"
            "      [x] PES (ID = 0xC0(192))\n"
            "        [x] ES (Audio)\n");
  const QTreeWidgetItem* h264 = tree->topLevelItem(0)->child(1)->child(0);
  EXPECT_EQ(h264->data(0, Qt::UserRole).toLongLong(), 0x102) << "a TS item holds its PID";
  EXPECT_EQ(h264->child(0)->data(0, Qt::UserRole).toLongLong(), 0) << "its PES item the stream's index";
}

// A programme's check goes down through all three levels below it, TS, PES and ES, and the
// elements follow. The second half makes sure that the other programme and the remaining packets
// are left alone.
TEST_F(StreamsTest, UncheckingAProgrammeHidesEverythingOfItsStreams) {
  OpenAndComplete("ts_two_programs.ts");
  QTreeWidgetItem* program2 = Control<QTreeWidget>(1011)->topLevelItem(0)->child(1);
  ASSERT_EQ(program2->text(0), "Program #2");
  program2->setCheckState(0, Qt::Unchecked);
  // The check is applied to the elements from the event loop, so the test has to let it run. The
  // checks that follow read the store without a wait of their own and rely on this one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return CountVisible(dlg->Store(), kKindH264Slice) == 0; }, kWaitMs));
  for (int i = 0; i < program2->childCount(); ++i) {
    EXPECT_EQ(program2->child(i)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(program2->child(i)->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(program2->child(i)->child(0)->child(0)->checkState(0), Qt::Unchecked);
  }
  EXPECT_EQ(CountVisible(dlg->Store(), kKindAACFrame), 0);
  // The MPEG-2 video belongs to Program #1, which is still checked: none of its picture headers
  // may have been hidden along with the other programme.
  EXPECT_EQ(CountVisible(dlg->Store(), kKindVESPictureHdr), CountKind(dlg->Store(), kKindVESPictureHdr));
  dlg->Store().ForEach([&](int64_t, const CSyntaxElement& e) {
    // Elements that aren't transport packets give null and are skipped. For the rest the rule runs
    // both ways: PIDs 0x102 and 0x103 must be hidden, and a packet of another PID, such as 0x100,
    // must be visible.
    if (const auto* packet = TransportPacketOf(e)) {
      EXPECT_EQ(e.IsVisible(), packet->GetPID() != 0x102 && packet->GetPID() != 0x103) << packet->GetPID();
    }
  });
}

// With no streams to choose between there is nothing to check or uncheck. The tree counts as not
// built although it shows its root line, and no element is hidden.
TEST_F(StreamsTest, AnElementaryStreamHasOnlyItsRootWithoutACheckBox) {
  OpenAndComplete("ves_mpeg2.m2v");
  EXPECT_EQ(TreeLines(Control<QTreeWidget>(1011)), "Elementary stream\n");
  EXPECT_FALSE(dlg->StreamTree()->IsBuilt());
  EXPECT_EQ(CountVisible(dlg->Store()), dlg->Store().Count());
}

TEST_F(StreamsTest, UncheckingADescriptionHidesItsStreamsPayloadAMomentLater) {
  OpenAndComplete("ps_ac3.vob");
  QTreeWidgetItem* ac3 = Control<QTreeWidget>(1011)->topLevelItem(0)->child(1)->child(0);
  ac3->setCheckState(0, Qt::Unchecked);
  // Read before the event loop runs again. A handler that changed the store directly from the
  // check box would fail here.
  EXPECT_GT(CountVisible(dlg->Store(), kKindAC3Frame), 0) << "not at once";
  ASSERT_TRUE(QTest::qWaitFor([&] { return CountVisible(dlg->Store(), kKindAC3Frame) == 0; }, kWaitMs));
  // The ES item stands for the payload alone: the AC3 frames go, while the PES packets that carry
  // them stay visible, since the PES item above is still checked.
  EXPECT_EQ(CountVisible(dlg->Store(), kKindPSPesPacket), CountKind(dlg->Store(), kKindPSPesPacket));
  EXPECT_GT(dlg->View()->PaintedRows(), 0);
}

// A user can't see the box below a collapsed item, so that box follows its parent; below an
// expanded item it keeps its own state. The video takes the expanded path and the audio the
// collapsed one, in the same run.
TEST_F(StreamsTest, ACollapsedStreamPassesItsCheckToItsDescriptionAnExpandedOneDoesNot) {
  OpenAndComplete("ps_ac3.vob");
  QTreeWidgetItem* root = Control<QTreeWidget>(1011)->topLevelItem(0);
  QTreeWidgetItem* video = root->child(0);
  QTreeWidgetItem* audio = root->child(1);
  video->setCheckState(0, Qt::Unchecked);
  // The collapse must come before the check is cleared, because the expansion at the moment of the
  // change decides whether the child follows.
  audio->setExpanded(false);
  audio->setCheckState(0, Qt::Unchecked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return CountVisible(dlg->Store(), kKindAC3Frame) == 0; }, kWaitMs));
  EXPECT_EQ(audio->child(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(video->child(0)->checkState(0), Qt::Checked);
  // The video's packets are hidden but its description is still checked, so its picture headers
  // remain. Packets and payload are switched independently.
  EXPECT_EQ(CountVisible(dlg->Store(), kKindVESPictureHdr), CountKind(dlg->Store(), kKindVESPictureHdr));
  int64_t shownPackets = 0;
  dlg->Store().ForEach([&](int64_t, const CSyntaxElement& e) {
    // PesPacketOf gives null for an element that isn't a PES packet, hence the test of `pes`
    // before its stream_id is read. One counter serves both ids, as neither may have a visible
    // packet left.
    if (const auto* pes = PesPacketOf(e); pes && e.IsVisible() && (pes->stream_id == 0xE0 || pes->stream_id == 0xBD))
      ++shownPackets;
  });
  EXPECT_EQ(shownPackets, 0) << "both streams' packets hidden";
}

// Unlike a single check box, these two buttons act before click() returns: the store, the boxes
// and the painted rows are read with no wait between.
TEST_F(StreamsTest, HideAllAndShowAllSetEveryCheckBoxAndEveryElement) {
  OpenAndComplete("ps_ac3.vob");
  const QTreeWidget* tree = Control<QTreeWidget>(1011);
  const QString all = TreeLines(tree);
  Control<QPushButton>(1017)->click();
  EXPECT_EQ(CountVisible(dlg->Store()), 0);
  // replace() changes the string it is called on, so it works on a copy; `all` is needed again
  // after Show All.
  EXPECT_EQ(TreeLines(tree), QString(all).replace("[x]", "[ ]"));
  EXPECT_EQ(dlg->View()->PaintedRows(), 0);
  Control<QPushButton>(1016)->click();
  EXPECT_EQ(CountVisible(dlg->Store()), dlg->Store().Count());
  EXPECT_EQ(TreeLines(tree), all);
  EXPECT_GT(dlg->View()->PaintedRows(), 0);
}

// Stopping applies the state of the boxes to the store again, so hidden elements must not
// reappear. The checks belong to one file: the next one starts with its boxes checked and its
// elements visible.
TEST_F(StreamsTest, LaterStopsApplyTheChecksAndAnotherFileBringsItsOwnTree) {
  OpenAndComplete("ps_ac3.vob");
  Control<QTreeWidget>(1011)->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return CountVisible(dlg->Store(), kKindPSPackHeader) == 0; }, kWaitMs));
  // The parse is already complete here. The call is made for its side effect on the visibility,
  // not to interrupt anything.
  dlg->StopParsing();
  EXPECT_EQ(CountVisible(dlg->Store(), kKindPSPackHeader), 0) << "the stop applies the same checks";
  OpenAndComplete("ps_mp2.vob");
  EXPECT_TRUE(TreeLines(Control<QTreeWidget>(1011)).startsWith("[x] Program stream\n  [x] PES (ID = 0xE0(224))\n"));
  EXPECT_EQ(CountVisible(dlg->Store()), dlg->Store().Count());
}

// The commands are sent as the view's signal with an element index, so no popup menu has to be
// opened. They build on each other: Show only leaves a single type visible, which is why hiding
// that type must bring the total to 0.
TEST_F(StreamsTest, TypeCommandsOfThePopupMenuActOnTheElementsOfTheClickedType) {
  OpenAndComplete("ps_mp2.vob");
  int64_t b = -1;
  dlg->Store().ForEach([&](int64_t i, const CSyntaxElement& e) {
    // Keeps the first match, as `b` stays negative until then. An element without a coding type
    // gives an empty optional, which never equals 3. In MPEG video, coding type 3 is a B picture.
    if (b < 0 && CodingTypeOf(e) == std::optional<uint8_t>(3)) b = i;
  });
  ASSERT_GE(b, 0);
  emit dlg->View()->menuCommand(kCmdShowTypeOnly, b);
  QTest::qWait(10);
  const int64_t shown = CountVisible(dlg->Store());
  // The visible picture headers are as many as the visible elements of any kind, so nothing else
  // is left on show. `shown` is also the count that Show type has to restore further down.
  EXPECT_EQ(CountVisible(dlg->Store(), kKindVESPictureHdr), shown);
  EXPECT_GT(dlg->View()->PaintedRows(), 0);
  emit dlg->View()->menuCommand(kCmdOpenType, b);
  QTest::qWait(10);
  EXPECT_TRUE(dlg->Store().IsOpen(b));
  emit dlg->View()->menuCommand(kCmdHideType, b);
  QTest::qWait(10);
  EXPECT_EQ(CountVisible(dlg->Store()), 0);
  // Two commands follow each other without a wait, so the second must not undo the first:
  // afterwards the type is visible again and the element closed.
  emit dlg->View()->menuCommand(kCmdShowType, b);
  emit dlg->View()->menuCommand(kCmdCloseType, b);
  QTest::qWait(10);
  EXPECT_EQ(CountVisible(dlg->Store()), shown);
  EXPECT_FALSE(dlg->Store().IsOpen(b));
}

// The Save dialog of the window, once the Save button has asked for a file.
CSaveDlg* SaveDialogOf(CAnalyzerDlg* dlg) {
  // The pointer is looked up again at each poll because the dialog appears only after the event
  // loop has run. On a timeout the result is null even if a dialog exists but isn't visible, so
  // callers need one check only.
  CSaveDlg* save = nullptr;
  const bool shown = QTest::qWaitFor([&] { return (save = dlg->findChild<CSaveDlg*>()) && save->isVisible(); }, kWaitMs);
  return shown ? save : nullptr;
}

// Save as `path`, with "Visible packets" set as asked: the file's text, or
// an empty string when the dialog does not come and go.
std::string SaveThroughDialog(CAnalyzerDlg* dlg, shell_test::FakePrompter* prompter,
                              const std::string& path, bool visiblePackets) {
  // The answer has to be in place before the click, since the prompter is asked while the click is
  // handled. The other boxes keep their defaults; only "Visible packets" is set.
  prompter->saveAnswer = QString::fromStdString(path);
  dlg->findChild<QToolButton*>("id_1006")->click();
  CSaveDlg* save = SaveDialogOf(dlg);
  if (!save) return std::string();
  save->findChild<QCheckBox*>("id_1027")->setChecked(visiblePackets);
  save->findChild<QPushButton*>("id_3")->click();
  // Waits for the dialog to be destroyed, not merely hidden. `save` dangles from then on and must
  // not be used. The file is read only after this, when the writing is over.
  if (!QTest::qWaitFor([&] { return !dlg->findChild<CSaveDlg*>(); }, kWaitMs)) return std::string();
  const auto bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Follows a save step by step, from the filter and suffix given to the file prompt and the default
// boxes to the exact text written. The information block is taken from the window's own text box,
// so the file must repeat what the window shows.
TEST_F(StreamsTest, SaveWritesTheCheckedSectionsToTheChosenFile) {
  OpenAndComplete("ps_ac3.vob");
  TempDir dir;
  prompter->saveAnswer = QString::fromStdString(dir.File("info.txt"));
  Control<QToolButton>(1006)->click();
  EXPECT_EQ(prompter->saveFilter, "Text file (*.txt)");
  EXPECT_EQ(prompter->saveSuffix, "txt");
  CSaveDlg* save = SaveDialogOf(dlg.get());
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->windowTitle(), "Save");
  EXPECT_EQ(save->findChild<QLineEdit*>("id_1036")->text(), prompter->saveAnswer);
  EXPECT_TRUE(save->findChild<QCheckBox*>("id_1028")->isChecked());
  EXPECT_TRUE(save->findChild<QCheckBox*>("id_1029")->isChecked());
  // "Visible packets" is the one box that starts unchecked, which is why the expected text below
  // ends with the report and has no Stream section.
  EXPECT_FALSE(save->findChild<QCheckBox*>("id_1027")->isChecked());
  EXPECT_TRUE(save->findChild<QCheckBox*>("id_1030")->isChecked());
  save->findChild<QPushButton*>("id_3")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->findChild<CSaveDlg*>(); }, kWaitMs)) << "closed and gone";

  const auto bytes = test_support::ReadFileBytes(dir.File("info.txt"));
  const std::string text(bytes.begin(), bytes.end());
  const std::string info = Control<QPlainTextEdit>(1037)->toPlainText().toStdString();
  EXPECT_EQ(text,
            "FileName:  \t" + TestDataPath("ps_ac3.vob") + "\n" + info + "\n\n" +
                "=========================<<< Stream Tree >>>==========================\n\n"
                "Program stream\n\n"
                "PES (ID = 0xE0(224))\n\tES (MPEG-2 Video)\n\n"
                "PES (ID = 0xBD(189) 0x80(128))\n\tES (AC3)\n\n\n\n"
                "============================<<< Report >>>============================\n\n"
                "TS counters: \n            It is not transport stream!\n\n"
                "Start indicators: \n            It is not transport stream!\n\n"
                "Delta PCR: \n            It is not transport stream!\n\n");
  EXPECT_NE(info.find("OverHead:\t"), std::string::npos);
  // The label followed directly by a line end would mean an empty figure, so the label alone isn't
  // enough.
  EXPECT_EQ(info.find("OverHead:\t\n"), std::string::npos) << "a program stream has an overhead figure";
}

// The parse is slowed down so that it is still running when the dialog opens. Saving has to hold
// it back, write the elements present at that moment and then let it continue, without losing or
// repeating any.
TEST_F(StreamsTest, SavingElementsRunsOnTheEventLoopWithProgressWhileTheParseWaits) {
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(WaitUntilParsing());
  TempDir dir;
  prompter->saveAnswer = QString::fromStdString(dir.File("elements.txt"));
  Control<QToolButton>(1006)->click();
  CSaveDlg* save = SaveDialogOf(dlg.get());
  ASSERT_NE(save, nullptr);
  save->findChild<QCheckBox*>("id_1027")->setChecked(true);
  save->findChild<QPushButton*>("id_3")->click();

  // OK returns at once: the file is written from the event loop.
  EXPECT_TRUE(save->IsWriting());
  EXPECT_EQ(save->windowTitle(), "Save ( 0.0 % )");
  EXPECT_FALSE(save->findChild<QPushButton*>("id_3")->isEnabled());
  EXPECT_FALSE(dlg->IsParsing()) << "nothing is added while the elements are written";
  // Taken while the parse is held, so this is the number of elements the file must contain. The
  // store grows again once the dialog has gone.
  const int64_t saved = dlg->Store().Count();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->findChild<CSaveDlg*>(); }, kWaitMs));
  EXPECT_TRUE(prompter->messages.empty());

  // The parse goes on where it was and ends as one uninterrupted parse.
  dlg->pacing->pauseMs = 0;
  ASSERT_TRUE(WaitUntilEnded());
  EXPECT_EQ(ProgressCaption(), "Parsing progress ( complete )");
  // Compared with the count of a parse that was never interrupted: an element dropped or added
  // twice at the pause would show as a difference.
  EXPECT_EQ(dlg->Store().Count(), shell_test::ElementsOfOneParse("ves_mpeg2.m2v"));

  const auto bytes = test_support::ReadFileBytes(dir.File("elements.txt"));
  const std::string text(bytes.begin(), bytes.end());
  const std::string banner = "============================<<< Stream >>>============================\n\n";
  ASSERT_NE(text.find(banner), std::string::npos);
  std::string elements;
  // Builds the expected text from the first `saved` elements of the finished store. This relies on
  // the resumed parse leaving the index and text of earlier elements as they were.
  for (int64_t i = 0; i < saved; ++i) AppendElementText(dlg->Store(), i, elements);
  // The Stream section is the last one, so the rest of the file after its banner must match
  // exactly; a single element too many would fail.
  EXPECT_EQ(text.substr(text.find(banner) + banner.size()), elements) << "the elements there when OK was pressed";
}

// Between OK and Cancel no event loop runs, so the writing can't finish first. Both results are
// then read directly: the partial file must be gone and the parse running again by the time the
// Cancel click returns.
TEST_F(StreamsTest, CancellingASaveStopsItRemovesTheFileAndResumesTheParse) {
  dlg->pacing->Slow();
  dlg->OpenStream(QString::fromStdString(TestDataPath("ves_mpeg2.m2v")));
  ASSERT_TRUE(WaitUntilParsing());
  TempDir dir;
  prompter->saveAnswer = QString::fromStdString(dir.File("elements.txt"));
  Control<QToolButton>(1006)->click();
  CSaveDlg* save = SaveDialogOf(dlg.get());
  ASSERT_NE(save, nullptr);
  save->findChild<QCheckBox*>("id_1027")->setChecked(true);
  save->findChild<QPushButton*>("id_3")->click();
  ASSERT_TRUE(save->IsWriting());
  save->findChild<QPushButton*>("id_2")->click();
  EXPECT_FALSE(std::filesystem::exists(dir.File("elements.txt")));
  EXPECT_TRUE(dlg->IsParsing());
}

TEST_F(StreamsTest, TheSavedFileNamesAFileOfAnyNameInUtf8WithLineFeedsOnly) {
  TempDir dir;
  const std::string name = "Gr\u00f6\u00dfe \u2116 1.vob";
  // The fixture is copied under a name with letters outside ASCII, so the name passes through
  // opening the file, the FileName line and the saved text. The output file has such a name as
  // well.
  std::filesystem::copy_file(TestDataPath("ps_ac3.vob"), dir.File(name));
  dlg->OpenStream(QString::fromStdString(dir.File(name)));
  ASSERT_TRUE(WaitUntilEnded());
  const std::string text = SaveThroughDialog(dlg.get(), prompter, dir.File("\u00e9l\u00e9ments.txt"), true);
  // rfind with position 0 can only match at the very start, so this means "begins with". The name
  // must come out byte for byte as it went in.
  EXPECT_EQ(text.rfind("FileName:  \t" + dir.File(name) + "\nFileSize:    \t", 0), 0u) << text.substr(0, 200);
  // The file is read back as raw bytes, so a carriage return added by a text-mode write would be
  // found here.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("============================<<< Stream >>>============================\n\n0x00000000 "),
            std::string::npos)
      << "the elements from the first";
}

// The folders in the path don't exist, so opening the file fails. The failure is reported before
// the OK click returns, and the same dialog must then be able to save to another file without the
// user starting again.
TEST_F(StreamsTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
  OpenAndComplete("ves_mpeg2.m2v");
  TempDir dir;
  prompter->saveAnswer = QString::fromStdString(dir.File("no/such/folder.txt"));
  Control<QToolButton>(1006)->click();
  CSaveDlg* save = SaveDialogOf(dlg.get());
  ASSERT_NE(save, nullptr);
  save->findChild<QCheckBox*>("id_1027")->setChecked(true);
  save->findChild<QPushButton*>("id_3")->click();
  ASSERT_EQ(prompter->messages.size(), 1u);
  EXPECT_EQ(prompter->messages[0].first, "Can't save file!");
  EXPECT_EQ(prompter->messages[0].second, QCoreApplication::applicationName());
  EXPECT_TRUE(save->isVisible());
  EXPECT_TRUE(save->findChild<QCheckBox*>("id_1027")->isChecked()) << "settings kept";

  prompter->saveAnswer = QString::fromStdString(dir.File("other.txt"));
  // Asks for a file again from inside the dialog; the new answer replaces the path in the edit
  // field, and the next OK writes there.
  save->findChild<QPushButton*>("id_1041")->click();
  EXPECT_EQ(save->findChild<QLineEdit*>("id_1036")->text(), prompter->saveAnswer);
  for (int id : {1028, 1029, 1027, 1030}) save->findChild<QCheckBox*>(QStringLiteral("id_%1").arg(id))->setChecked(false);
  save->findChild<QPushButton*>("id_3")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->findChild<CSaveDlg*>(); }, kWaitMs));
  EXPECT_TRUE(test_support::ReadFileBytes(dir.File("other.txt")).empty()) << "no box: an empty file";
}

// Without an open file the user isn't even asked for a name. With one the prompt comes, but
// `saveAnswer` was never set, which stands for a cancelled choice.
TEST_F(StreamsTest, SaveDoesNothingWithoutAFileOrWhenTheFileChoiceIsCancelled) {
  Control<QToolButton>(1006)->click();
  EXPECT_EQ(prompter->askedToSave, 0);
  OpenAndComplete("ves_mpeg2.m2v");
  Control<QToolButton>(1006)->click();
  EXPECT_EQ(prompter->askedToSave, 1);
  // The dialog would only come up from the event loop, so its absence means something only after
  // the loop has run for a while.
  QTest::qWait(20);
  EXPECT_EQ(dlg->findChild<CSaveDlg*>(), nullptr);
}

// The button's effect depends on whether a report is visible: a shown one is removed, while a
// missing or closed one leads to a new report. Opening another file removes it too, as its rows
// belong to the old file.
TEST_F(StreamsTest, ReportButtonTogglesANewReportThatSaysWhenTheFileIsNoTransportStream) {
  OpenAndComplete("ps_mp2.vob");
  Control<QToolButton>(1009)->click();
  CReportDlg* report = dlg->ReportDialog();
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->isVisible());
  EXPECT_EQ(report->windowTitle(), "Report");
  const QListWidget* checks = report->findChild<QListWidget*>("id_1022");
  // The three checks stay in the list for a file that isn't a transport stream; their captions say
  // so, and the error table is empty.
  ASSERT_EQ(checks->count(), 3);
  EXPECT_EQ(checks->item(0)->text(), "Transport counters (Not TS)");
  EXPECT_EQ(checks->item(1)->text(), "Start idicators (Not TS)");
  EXPECT_EQ(checks->item(2)->text(), "Delta PCR (Not TS)");
  const QTableWidget* errors = report->findChild<QTableWidget*>("id_1021");
  EXPECT_EQ(errors->rowCount(), 0);
  EXPECT_EQ(errors->horizontalHeaderItem(0)->text(), QString::fromUtf8("\u2116"));
  EXPECT_EQ(errors->horizontalHeaderItem(4)->text(), "Real counter");

  Control<QToolButton>(1009)->click();
  EXPECT_EQ(dlg->ReportDialog(), nullptr) << "a shown report goes";
  Control<QToolButton>(1009)->click();
  ASSERT_NE(dlg->ReportDialog(), nullptr);
  // Closing the window only hides it, which is a different state from the removal by the button.
  // The next click must therefore show a report and not take one away.
  dlg->ReportDialog()->close();
  Control<QToolButton>(1009)->click();
  ASSERT_NE(dlg->ReportDialog(), nullptr) << "a hidden one is replaced by a new one";
  EXPECT_TRUE(dlg->ReportDialog()->isVisible());
  OpenAndComplete("ps_ac3.vob");
  EXPECT_EQ(dlg->ReportDialog(), nullptr) << "another file takes it away";
}

// Makes one counter error at a known place and follows it from the report's row to the element
// list: the double click must make the packet visible, open it and highlight it.
TEST_F(StreamsTest, AReportedPacketIsShownWhenItsRowIsDoubleClicked) {
  // The 40th packet of the video PID gets another counter.
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  int seen = 0;
  size_t edited = 0;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    // The PID is the low five bits of byte 1 followed by byte 2: 0x41 0x00 gives 0x01 << 8 | 0x00
    // = 0x100. The || stops at a foreign PID, so `seen` advances only for packets of 0x100, and it
    // equals 40 just once.
    if (((ts[at + 1] & 0x1F) << 8 | ts[at + 2]) != 0x100 || ++seen != 40) continue;
    // The low four bits of byte 3 are the continuity counter. Flipping bit 3 moves it by 8, say
    // from 5 to 13, and leaves the flags in the upper half alone.
    ts[at + 3] ^= 0x08;
    edited = at;
  }
  TempDir dir;
  dlg->OpenStream(QString::fromStdString(WriteEdited(dir, ts)));
  ASSERT_TRUE(WaitUntilEnded());

  Control<QToolButton>(1009)->click();
  CReportDlg* report = dlg->ReportDialog();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->findChild<QListWidget*>("id_1022")->item(0)->text(), "Transport counters");
  QTableWidget* errors = report->findChild<QTableWidget*>("id_1021");
  // One changed counter breaks the sequence twice: at the edited packet, and at the next one,
  // whose unchanged counter no longer follows it.
  ASSERT_EQ(errors->rowCount(), 2);
  EXPECT_EQ(errors->item(0, 0)->text(), "1");
  EXPECT_EQ(errors->item(0, 2)->text(), "0x100");
  const int64_t element = errors->item(0, 1)->text().toLongLong();
  // Ties the row to the edit: column 1 holds the index of the element, and its position must be
  // the byte offset at which the packet was changed.
  EXPECT_EQ(dlg->Store().GetElement(element)->Position(), static_cast<int64_t>(edited));

  // Hidden on purpose, so that its being visible later can only come from the double click.
  dlg->Store().SetVisible(element, false);
  // Item views take their mouse events on the viewport, and visualItemRect gives viewport
  // coordinates, so point and target widget belong together.
  const QPoint cell = errors->visualItemRect(errors->item(0, 1)).center();
  QTest::mouseClick(errors->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  QTest::mouseDClick(errors->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_EQ(report->ElementIndex(), element);
  EXPECT_TRUE(dlg->Store().IsVisible(element));
  // The list shows the packet highlighted.
  const auto highlighted = [&] {
    // The element may land in any slot of the list, so they are all searched. The caller polls
    // this, as the rows are refreshed later than the click.
    for (int slot = 0; slot < element_view::kSlots; ++slot)
      if (dlg->View()->Row(slot).index == element && dlg->View()->Row(slot).highlighted) return true;
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(highlighted, kWaitMs));
  EXPECT_TRUE(dlg->Store().IsOpen(element));

  // Choosing another check refills the table with its own rows and columns: three columns here,
  // where the counter check has at least five.
  report->findChild<QListWidget*>("id_1022")->setCurrentRow(1);
  EXPECT_EQ(errors->rowCount(), 0);
  EXPECT_EQ(errors->columnCount(), 3);
}

// MPEG-2 transport allows a packet to be sent twice in a row with the same counter. The report and
// the saved text must both accept this and not take the repeat for a break in the sequence.
TEST_F(StreamsTest, ADuplicatedPacketIsNoCounterErrorInTheReportNorInTheSavedFile) {
  // The 40th packet of the video PID is sent twice, as a multiplexer may.
  std::vector<uint8_t> ts = test_support::ReadTestData("ts_mpeg2_mp2.ts");
  int seen = 0;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    if (((ts[at + 1] & 0x1F) << 8 | ts[at + 2]) != 0x100 || ++seen != 40) continue;
    // The packet is copied out first, because a vector's insert may not take its source range from
    // the same vector: the insertion moves or reallocates the bytes.
    const std::vector<uint8_t> packet(ts.begin() + static_cast<std::ptrdiff_t>(at),
                                      ts.begin() + static_cast<std::ptrdiff_t>(at + 188));
    ts.insert(ts.begin() + static_cast<std::ptrdiff_t>(at + 188), packet.begin(), packet.end());
    // One duplicate is enough, and leaving the loop keeps it from walking on into the inserted
    // copy.
    break;
  }
  TempDir dir;
  dlg->OpenStream(QString::fromStdString(WriteEdited(dir, ts)));
  ASSERT_TRUE(WaitUntilEnded());

  Control<QToolButton>(1009)->click();
  ASSERT_NE(dlg->ReportDialog(), nullptr);
  EXPECT_EQ(dlg->ReportDialog()->findChild<QTableWidget*>("id_1021")->rowCount(), 0);
  const std::string text = SaveThroughDialog(dlg.get(), prompter, dir.File("duplicate.txt"), false);
  EXPECT_NE(text.find("TS counters: \n        No errors\n\n"), std::string::npos) << text;
}

TEST_F(StreamsTest, ATransportStreamsSavedTreeListsItsProgrammes) {
  OpenAndComplete("ts_two_programs.ts");
  TempDir dir;
  const std::string text = SaveThroughDialog(dlg.get(), prompter, dir.File("ts.txt"), false);
  // The programmes as the tree groups them, and the report of a transport
  // stream.
  EXPECT_NE(text.find("<<< Stream Tree >>>==========================\n\n"
                      "Transport stream\n\n"
                      "Program #2\n"
                      "\tTS (PID = 0x102(258))\n"),
            std::string::npos)
      << text;
  // The saved tree indents with tabs, one per level below the programme, so an ES line has three.
  // The audio of Program #1 is the last entry and the report follows it directly.
  EXPECT_NE(text.find("\t\t\tES (Audio)\n\n\n\n"
                      "============================<<< Report >>>============================\n\n"
                      "TS counters: \n        No errors\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("StreamType:\tTransport\nOverHead:\t"), std::string::npos) << text.substr(0, 300);
}

// Goes through the life of the dialog in one sequence, each part starting from the stream, curve
// and zoom the one before left: lists, double click, curve change, base change, zoom, close and
// reopen, and finally another file.
TEST_F(StreamsTest, TimesDynamicsListsTheStreamsAndADoubleClickedPointShowsItsElement) {
  Control<QToolButton>(1032)->click();
  EXPECT_EQ(dlg->TimesDialog(), nullptr) << "no file yet";
  OpenAndComplete("ps_mp2.vob");
  Control<QToolButton>(1032)->click();
  CInterlivingDlg* times = dlg->TimesDialog();
  ASSERT_NE(times, nullptr);
  EXPECT_TRUE(times->isVisible());
  EXPECT_EQ(times->windowTitle(), "Times Dynamics");
  auto* base = times->findChild<QComboBox*>("id_1015");
  auto* complementary = times->findChild<QComboBox*>("id_1016");
  ASSERT_EQ(base->count(), 2);
  EXPECT_EQ(base->itemText(0), "ID: 0xE0");
  EXPECT_EQ(base->itemText(1), "ID: 0xC0");
  // The stream chosen as base isn't offered as its own partner. With two streams that leaves one,
  // followed by the two dynamic curves, so three entries.
  ASSERT_EQ(complementary->count(), 3);
  EXPECT_EQ(complementary->itemText(0), "ID: 0xC0");
  EXPECT_EQ(complementary->itemText(1), "Dynamic PTS/DTS");
  EXPECT_EQ(complementary->itemText(2), "Dynamic PCR");
  EXPECT_TRUE(times->findChild<QRadioButton*>("id_1023")->isChecked());
  ASSERT_GT(times->Series().Count(), 10) << "video against audio from the start";

  // A double click on point 5 shows the video packet and its audio partner.
  times->resize(900, 560);
  // Lets the layout settle after the resize; the plot's rectangle is read next, and an older size
  // would put the click in the wrong place.
  QTest::qWait(20);
  const times_plot::PlotRect rect = times->Plot()->Rect();
  // A reference, so the zoom checks at the end read the state as it is then, not a copy from this
  // point.
  const TimesPlotState& state = times->PlotState();
  const QPoint at(times_plot::PointX(rect, state.window, 5), rect.Height() / 2);
  QTest::mouseDClick(times->Plot(), Qt::LeftButton, Qt::NoModifier, at);
  const int64_t element = times->Series().Element(5);
  const int64_t partner = times->Series().Partner(5);
  // The dialog keeps the pair in index order, whichever stream is the base: for element 120 with
  // partner 95, Element1 is 95 and Element2 is 120.
  EXPECT_EQ(times->Element1(), std::min(element, partner));
  EXPECT_EQ(times->Element2(), std::max(element, partner));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->View()->FindVisibleSlot(times->Element2(), false) >= 0; }, kWaitMs));
  EXPECT_TRUE(dlg->Store().IsOpen(element));
  EXPECT_TRUE(dlg->Store().IsOpen(partner));

  // "Dynamic PCR" has nothing to choose between PTS and DTS, and a program
  // stream no PCR.
  complementary->setCurrentIndex(2);
  // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so the
  // test sends it itself. The same holds for the later changes of either box.
  emit complementary->activated(2);
  EXPECT_FALSE(times->findChild<QRadioButton*>("id_1023")->isEnabled());
  EXPECT_EQ(times->Series().Count(), 0);
  complementary->setCurrentIndex(1);
  emit complementary->activated(1);
  EXPECT_TRUE(times->findChild<QRadioButton*>("id_1023")->isEnabled());
  EXPECT_GT(times->Series().Count(), 10);

  // The audio's own steps: 47 points, enough to zoom into.
  base->setCurrentIndex(1);
  emit base->activated(1);
  // The list is rebuilt for the new base, its first entry now being the video, but the chosen
  // curve must survive the rebuild.
  EXPECT_EQ(complementary->currentText(), "Dynamic PTS/DTS") << "the curve chosen before";
  EXPECT_EQ(complementary->itemText(0), "ID: 0xE0");
  EXPECT_EQ(times->Series().Count(), 47);

  // Zoomed out to every point, Escape zooms in; the close box only hides.
  times->findChild<QToolButton*>("id_3")->click();
  ASSERT_EQ(state.window.page, 1000);
  // Zoomed out fully, the window covers the whole series: 47 points have the indices 0 to 46.
  EXPECT_EQ(state.window.first, 0);
  EXPECT_EQ(state.window.last, 46);
  // In a plain dialog Escape would close the window. Here it is a zoom step that halves the page
  // from 1000 to 500, so the window must still be visible.
  QTest::keyClick(times, Qt::Key_Escape);
  EXPECT_TRUE(times->isVisible());
  EXPECT_EQ(state.window.page, 500);
  times->close();
  EXPECT_FALSE(times->isVisible());
  Control<QToolButton>(1032)->click();
  // The same object comes back after a close, where the report dialog is built anew. Only another
  // file removes this one.
  EXPECT_EQ(dlg->TimesDialog(), times);
  EXPECT_TRUE(times->isVisible());
  OpenAndComplete("ps_ac3.vob");
  EXPECT_EQ(dlg->TimesDialog(), nullptr);
}

// Whether a read-out field shows its whole text, frame and margins aside.
bool ShowsWhole(const QLineEdit* edit, const QString& text) {
  // The 12 pixels stand for the frame and margins: a text 300 pixels wide needs a field of at
  // least 312.
  return edit->fontMetrics().horizontalAdvance(text) + 12 <= edit->width();
}

TEST_F(StreamsTest, TimesDynamicsShowsTheWholeReadOutsAtItsDefaultSize) {
  OpenAndComplete("ts_mpeg2_mp2.ts");
  Control<QToolButton>(1032)->click();
  CInterlivingDlg* times = dlg->TimesDialog();
  ASSERT_NE(times, nullptr);
  // The fields have their final widths only once the window is on screen; measured earlier, the
  // comparison would say nothing about what the user sees.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(times));
  EXPECT_EQ(times->width(), 760);
  auto* cursor = times->findChild<QLineEdit*>("id_1036");
  auto* point = times->findChild<QLineEdit*>("id_1037");

  // Pointing at a point fills both read-outs.
  ASSERT_GT(times->Series().Count(), 10);
  const times_plot::PlotRect rect = times->Plot()->Rect();
  const QPoint at(times_plot::PointX(rect, times->PlotState().window, 5), rect.Height() / 2);
  QMouseEvent move(QEvent::MouseMove, at, times->Plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent handles the event before it returns and doesn't take ownership, so the event can
  // live on the stack and the read-outs are ready on the next line.
  QCoreApplication::sendEvent(times->Plot(), &move);
  // An empty text would fit a field of any width and make the two checks below pass without
  // showing anything.
  ASSERT_FALSE(point->text().isEmpty());
  EXPECT_TRUE(ShowsWhole(cursor, cursor->text())) << cursor->text().toStdString();
  EXPECT_TRUE(ShowsWhole(point, point->text())) << point->text().toStdString();

  // The longest read-outs: 33-bit times and deltas, a packet number past 2^32.
  const std::string most = FormatGroupedNumber(-8589934591);
  // The largest 33-bit value is 2^33 - 1 = 8589934591; at 90 ticks per millisecond that is
  // 95443717 ms. The deltas are negative because the minus sign makes the text longer still.
  const QString longestCursor = QString::fromStdString("PacketNum: " + FormatGroupedNumber(4294967296) + " Delta: " +
                                                       FormatGroupedNumber(-95443717) + " ms (" + most + ")");
  const QString longestPoint =
      QString::fromStdString("DTS: " + FormatTime90kHz(8589934591) + " (" + FormatGroupedNumber(8589934591) +
                             ") Delta: " + FormatGroupedNumber(-95443717) + " ms (" + most + ")");
  // Only the widths are compared; the long texts are never put into the fields, so no file with
  // such extreme times is needed.
  EXPECT_TRUE(ShowsWhole(cursor, longestCursor));
  EXPECT_TRUE(ShowsWhole(point, longestPoint));
}

// An elementary stream has no table of streams to plot against each other, so the button leaves
// the window without a dialog, even though a file is open.
TEST_F(StreamsTest, TimesDynamicsNeedsAStreamTable) {
  OpenAndComplete("ves_mpeg2.m2v");
  Control<QToolButton>(1032)->click();
  EXPECT_EQ(dlg->TimesDialog(), nullptr);
}

}  // namespace
