// The inspector's pages: crop edits, statistics method and the metric
// shown, the log, the values under the mouse and the first differences.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <string>

#include "rawplayer/shell/common_page.h"
#include "rawplayer/shell/compare_page.h"
#include "rawplayer/shell/golden_eye.h"
#include "rawplayer/shell/render_window.h"
#include "rawplayer/shell/settings_dlg.h"
#include "rawplayer/shell/tests/qorv_fixture.h"

namespace qorv_test {
namespace {

// Drives the inspector's two pages through the main dialog that the base fixture builds for each
// test, then checks the text of the widgets or the document and statistics behind them. A widget
// is found by its number within one page, because numbers repeat: 1061 is a combo box on the
// common page and a label on the compare page. The tests open their files first, since the values
// shown are those of an open picture or pair. Choices, clicks, seeks and mouse events follow, and
// results are read straight afterwards without waiting on the event loop.
class Inspector : public QorvTest {
 protected:
  QWidget* Common() { return dlg->Inspector()->Common(); }
  QWidget* Compare() { return dlg->Inspector()->Compare(); }
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the helper sends it
  // by hand. Without it a slot connected to activated would never run.
  void Choose(QWidget* page, int id, int index) {
    auto* combo = Control<QComboBox>(id, page);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  QString Label(QWidget* page, int id) { return Control<QLabel>(id, page)->text(); }
  // The reference is opened only if the source opened, so a false result can come from either
  // file.
  bool OpenCifPair() {
    return OpenCif() && dlg->OpenOriginal(Fixture("metrics/cif420_dist.yuv"));
  }
};

struct CropCase {
  const char* name;
  int edit;  // 1039 x1, 1040 y1, 1041 x2, 1042 y2
  const char* typed;
  const char* shown;
  int stored;
};

class CropEdits : public Inspector, public ::testing::WithParamInterface<CropCase> {};

// The edit is read back right after setText, with no turn of the event loop, so the replacement
// has to happen inside that call.
TEST_P(CropEdits, OutOfRangeValuesAreReplaced) {
  const CropCase& c = GetParam();
  ASSERT_TRUE(OpenCif());
  Choose(Common(), 1082, 1);
  auto* edit = Control<QLineEdit>(c.edit, Common());
  ASSERT_TRUE(edit->isEnabled());
  edit->setText(QString::fromLatin1(c.typed));
  EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
  const MetricRegion& r = dlg->Document().statistics.region;
  // The order matches the ids 1039 to 1042, so the id less 1039 picks the field: 1041 gives index
  // 2, which is x2.
  const int fields[4] = {r.x1, r.y1, r.x2, r.y2};
  EXPECT_EQ(fields[c.edit - 1039], c.stored);
}

// The picture is 352 x 288. A bad x1 or y1 falls back to 0, even when it was too large (400),
// while an x2 or y2 beyond the picture becomes its width or height.
INSTANTIATE_TEST_SUITE_P(Cif, CropEdits,
                         ::testing::Values(CropCase{"X2TooWide", 1041, "9999", "352", 352},
                                           CropCase{"Y1Negative", 1040, "-5", "0", 0},
                                           CropCase{"X1PastWidth", 1039, "400", "0", 0},
                                           CropCase{"Y2TooHigh", 1042, "300", "288", 288},
                                           CropCase{"X1Inside", 1039, "16", "16", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Inspector, CropEditsAreDisabledWithoutACropMode) {
  ASSERT_TRUE(OpenCif());
  EXPECT_FALSE(Control<QLineEdit>(1039, Common())->isEnabled());
  // The right edge shows the picture's width even though no crop mode is chosen.
  EXPECT_EQ(Control<QLineEdit>(1041, Common())->text(), QStringLiteral("352"));
}

TEST_F(Inspector, CropRectangleIsDrawnOnTheSourceWindow) {
  ASSERT_TRUE(OpenCif());
  CQorvDisplay& display = dlg->Views().Display(kKindSource);
  Choose(Common(), 1082, 1);
  Control<QLineEdit>(1039, Common())->setText(QStringLiteral("10"));
  // This image must stay as it was while the next edit redraws the surface, or the comparisons
  // below would compare a picture with itself.
  const QImage withRectangle = display.Surface();
  Control<QLineEdit>(1039, Common())->setText(QStringLiteral("20"));
  // The old left edge is erased and the new one drawn.
  EXPECT_NE(display.Surface().pixel(10, 100), withRectangle.pixel(10, 100));
  EXPECT_NE(display.Surface().pixel(20, 100), withRectangle.pixel(20, 100));
}

TEST_F(Inspector, MetricButtonCyclesPsnrNqiVqmInModeAll) {
  ASSERT_TRUE(OpenCifPair());
  Choose(Common(), 1061, kStatAll);
  EXPECT_EQ(Label(Compare(), 1084), QStringLiteral("psnr"));
  auto* next = Control<QPushButton>(1083, Compare());
  // Mode All starts on psnr, so the third click has to wrap round to it.
  const char* const cycle[] = {"nqi", "vqm", "psnr"};
  for (const char* name : cycle) {
    next->click();
    EXPECT_EQ(Label(Compare(), 1084), QString::fromLatin1(name));
  }
}

TEST_F(Inspector, ChoosingNqiShowsItAtOnce) {
  ASSERT_TRUE(OpenCifPair());
  Choose(Common(), 1061, kStatNqi);
  EXPECT_EQ(Label(Compare(), 1084), QStringLiteral("nqi"));
  // No seek comes between the choice and this check, so choosing the method must itself have
  // measured the pair on show.
  EXPECT_NE(Label(Compare(), 1061), QStringLiteral("0.000"));
  Control<QPushButton>(1083, Compare())->click();
  EXPECT_EQ(Label(Compare(), 1084), QStringLiteral("nqi")) << "the button acts only in mode All";
}

TEST_F(Inspector, LogNamedStatsStartsStatsCsvAtTheCurrentFrame) {
  ASSERT_TRUE(OpenCifPair());
  Choose(Common(), 1061, kStatPsnr);
  dlg->SeekAndUpdate(3);
  // The answer has to be set before the click that asks for it. It has no extension, yet the file
  // read below is stats.csv, so the extension is added on the way.
  prompter->saveAnswer = QString::fromStdString(dir.File("stats"));
  Control<QPushButton>(1076, Compare())->click();
  ASSERT_TRUE(dlg->Document().statistics.recording);
  // Recording is still on here, so the row must already have reached the file.
  std::ifstream log(dir.File("stats.csv"));
  ASSERT_TRUE(log.good());
  std::string line, last;
  int rows = 0;
  // Only lines that begin with a digit count as rows, which passes over any heading.
  while (std::getline(log, line))
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++rows, last = line;
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(last.substr(0, 2), "3,");
  // The same button ends the recording it started.
  Control<QPushButton>(1076, Compare())->click();
  EXPECT_FALSE(dlg->Document().statistics.recording);
}

TEST_F(Inspector, ResetStatMeasuresThePairOnShowOnceAndLogsIt) {
  ASSERT_TRUE(OpenCifPair());
  Choose(Common(), 1061, kStatPsnr);
  prompter->saveAnswer = QString::fromStdString(dir.File("reset"));
  Control<QPushButton>(1076, Compare())->click();
  dlg->SeekAndUpdate(1);
  dlg->SeekAndUpdate(2);
  const CStatistics& statistics = dlg->Document().statistics;
  // Frame 0 was measured before the two seeks, so frames 0, 1 and 2 make three.
  ASSERT_EQ(statistics.FramesMeasured(), 3);
  const QString average = Label(Compare(), 1070);

  Control<QPushButton>(1073, Compare())->click();
  EXPECT_EQ(statistics.FramesMeasured(), 1) << "the pair on show, once";
  EXPECT_NE(Label(Compare(), 1061), QStringLiteral("0.000"));
  EXPECT_EQ(Label(Compare(), 1070), Label(Compare(), 1061)) << "the average of that pair alone";
  EXPECT_NE(Label(Compare(), 1070), average);
  // A redraw measures nothing again.
  dlg->Views().Redraw();
  EXPECT_EQ(statistics.FramesMeasured(), 1);

  // Recording is ended before the file is read, so the log is complete.
  Control<QPushButton>(1076, Compare())->click();
  std::ifstream log(dir.File("reset.csv"));
  std::vector<std::string> frames;
  for (std::string line; std::getline(log, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) frames.push_back(line.substr(0, 2));
  EXPECT_EQ(frames, (std::vector<std::string>{"0,", "1,", "2,", "2,"})) << "the reset pair logged again";
}

TEST_F(Inspector, MouseAtOriginShowsThatPixelsSamples) {
  ASSERT_TRUE(OpenQcif());
  CRender* window = dlg->Views().Window(kKindSource);
  Mouse(window, QEvent::MouseMove, QPoint(0, 0));
  // In this planar 4:2:0 picture Y fills the first 176 * 144 = 25344 bytes and U the next quarter
  // of that, 6336, so V starts at 25344 * 5 / 4 = 31680.
  const std::vector<uint8_t>& picture = dlg->Document().SourcePicture();
  // Samples are shown as three digits with leading zeros, so 16 reads "016".
  const auto sample = [](int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
  EXPECT_EQ(Control<QLineEdit>(1027, Common())->text(), QStringLiteral("0x0"));
  EXPECT_EQ(Label(Common(), 1087), sample(picture[0]));
  EXPECT_EQ(Label(Common(), 1086), sample(picture[176 * 144]));
  EXPECT_EQ(Label(Common(), 1085), sample(picture[176 * 144 * 5 / 4]));
}

TEST_F(Inspector, ResizedWindowShows255) {
  ASSERT_TRUE(OpenQcif());
  CRender* window = dlg->Views().Window(kKindSource);
  // The window no longer has the picture's 176 x 144. All three labels then show 255, even for a
  // point that would lie inside the picture.
  window->resize(300, 250);
  Mouse(window, QEvent::MouseMove, QPoint(5, 5));
  for (int id : {1087, 1086, 1085}) EXPECT_EQ(Label(Common(), id), QStringLiteral("255"));
}

TEST_F(Inspector, GridCellFollowsTheGridSteps) {
  ASSERT_TRUE(OpenQcif());
  dlg->Views().SetGrid({1, 3, 4});
  dlg->OnPictureMouse(20, 40, kKindSource, true);
  EXPECT_EQ(Control<QLineEdit>(1028, Common())->text(), QStringLiteral("2x2"));
  // The expected values fit cells of 8 x 16 pixels, two to the power of the steps 3 and 4: 20 / 8
  // = 2 across, 40 / 16 = 2 down, and 176 / 8 = 22 cells in a row, so the cell's number is 2 + 2 *
  // 22 = 46.
  EXPECT_EQ(Control<QLineEdit>(1036, Common())->text(), QString::number(2 + 2 * 22));
}

TEST_F(Inspector, FirstDifferenceIsShownAndGoToSeeksIt) {
  ASSERT_TRUE(OpenQcif());
  dlg->Views().SetDiffMode(kDiffSubtraction);
  ASSERT_TRUE(dlg->OpenOriginal(Fixture("rawplayer/qcif_iyuv_patched.yuv")));
  Control<QPushButton>(1067, Compare())->click();
  EXPECT_EQ(dlg->Document().CurrentFrame(), 0) << "\"none\" goes nowhere";
  dlg->SeekAndUpdate(1);
  // Going on to frame 2 keeps the first difference at 1 and gives the button below a frame to jump
  // back from.
  dlg->SeekAndUpdate(2);
  EXPECT_EQ(Label(Compare(), 1059), QStringLiteral("1"));
  EXPECT_EQ(Label(Compare(), 1058), QStringLiteral("none"));
  Control<QPushButton>(1067, Compare())->click();
  EXPECT_EQ(dlg->Document().CurrentFrame(), 1);
  Control<QPushButton>(1064, Compare())->click();
  EXPECT_EQ(Label(Compare(), 1059), QStringLiteral("none"));
}

TEST_F(Inspector, SettingsDialogAppliesAtOnce) {
  ASSERT_TRUE(OpenCifPair());
  CStatistics& statistics = dlg->Document().statistics;
  // Nothing accepts this dialog, so the statistics must change as soon as each combo box does.
  CDlgSettings dialog(&statistics, dlg.get());
  dialog.findChild<QComboBox*>(QStringLiteral("id_1038"))->setCurrentIndex(1);
  dialog.findChild<QComboBox*>(QStringLiteral("id_1039"))->setCurrentIndex(1);
  EXPECT_EQ(statistics.delimiter, kSemicolons);
  EXPECT_EQ(statistics.PsnrType(), kPsnrOverall);
}

TEST_F(Inspector, PagesAreCommonAndCompare) {
  EXPECT_EQ(dlg->Inspector()->windowTitle(), QStringLiteral("golden eye..."));
  dlg->Inspector()->SelectPage(1);
  EXPECT_EQ(dlg->Inspector()->PageIndex(), 1);
  Key(dlg->Inspector(), Qt::Key_Return);
  EXPECT_EQ(dlg->Inspector()->PageIndex(), 1);
}

}  // namespace
}  // namespace qorv_test
