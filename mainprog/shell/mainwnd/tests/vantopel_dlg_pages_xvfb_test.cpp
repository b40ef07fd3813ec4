// The information window's four pages and "Save statistics..." on a real
// X server over the real engine.

#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_xvfb_fixture.h"
#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "mainprog/shell/treelist/tree_list_model.h"

namespace pelisk_xvfb {
namespace {

using PagesOnX = MainDialogOnX;

// Chooses the tabs one by one and polls until each page holds something, as its content arrives
// after the choice. The texts are checked after the loop, so a page must keep its text when
// another tab is chosen.
TEST_P(PagesOnX, EachInformationPageFillsWhenItsTabIsChosen) {
  AppSettings settings;
  settings.m_bDlgInfoVisible = 1;
  ASSERT_TRUE(Open(settings));
  CDlgInfo* info = dialog_->InfoWindow();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(pelisk_test::Spin([&] { return info->isVisible(); }, 5000));
  auto* tabs = info->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  auto text = [&](InfoPage page) { return info->PageEdit(page)->toPlainText(); };
  for (InfoPage page : {kInfoFile, kInfoPicture, kInfoHeaders, kInfoMb}) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    // The page value serves as the tab index too, so the order of the tabs must match InfoPage.
    tabs->setCurrentIndex(page);
    if (page == kInfoHeaders) {
      // This page is a tree, so its rows are counted instead of its text.
      EXPECT_TRUE(pelisk_test::Spin([&] { return info->HeadersTree()->Model()->rowCount() > 0; }, 10000));
    } else {
      EXPECT_TRUE(pelisk_test::Spin([&] { return !text(page).isEmpty(); }, 10000));
    }
  }
  // The texts are the pictures' and the file's own.
  EXPECT_TRUE(text(kInfoFile).contains(QStringLiteral("frames count       :"))) << text(kInfoFile).toStdString();
  EXPECT_TRUE(text(kInfoFile).contains(QString::fromStdString(test_support::TestDataPath(GetParam()))));
  EXPECT_TRUE(text(kInfoPicture).startsWith(QStringLiteral("mb count                    :")))
      << text(kInfoPicture).toStdString();
  // 352 / 16 = 22 across and 288 / 16 = 18 down give 22 * 18 = 396. The space before and the line
  // end after keep a longer number such as 1396 from matching.
  EXPECT_TRUE(text(kInfoPicture).contains(QStringLiteral(" 396\n")))
      << "352 x 288 has 396 macroblocks: " << text(kInfoPicture).toStdString();
}

TEST_P(PagesOnX, SavedStatisticsHaveARowPerPictureWithFFmpegsTypeOffsetAndSize) {
  AppSettings settings;
  settings.m_dwStatFlags = 0x1F;
  settings.m_eStatDelimeter = 0;
  ASSERT_TRUE(Open(settings));
  const std::string chosen = tmp_.Path() + "/statistics";  // ".csv" is added
  // Set before the command runs, because the prompter hands this out as the chosen path.
  prompter_.saveAnswer = QString::fromStdString(chosen);
  dialog_->RunCommand(pelisk_cmd::kSaveStatistics);
  // The file is read next without polling, so the save has to be finished once this returns.
  dialog_->Bridge().Flush();
  QFile file(QString::fromStdString(chosen + ".csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << prompter_.messages.join("|").toStdString();
  const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));

  const std::vector<ExpectedPicture> pictures = ExpectedPictures(GetParam());
  // Path, empty line, header, a row per picture, then the end of the last
  // line (LF line ends).
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(pictures.size() + 4));
  EXPECT_EQ(lines[0].toStdString(), test_support::TestDataPath(GetParam()) + ",");
  // Qt counts a null and an empty string as equal.
  EXPECT_EQ(lines[1], QString());
  EXPECT_EQ(lines[2], QStringLiteral("num,type,offset,time,size,"));
  // Rows follow stream order while the time follows display order, so times need not rise from row
  // to row.
  for (size_t i = 0; i < pictures.size(); ++i) {
    const ExpectedPicture& p = pictures[i];
    const std::string row = std::to_string(i) + "," + p.type + "," + FormatHex64(p.offset) + "," +
                            FormatReferenceTime(p.time) + "," + std::to_string(p.size) + ",";
    // Picture 0 is at lines[3]; the size check above keeps this index in range.
    EXPECT_EQ(lines[static_cast<qsizetype>(i + 3)].toStdString(), row) << i;
  }
  EXPECT_EQ(lines.back(), QString());
}

// A stream added to kStreams needs 352 x 288 pictures and both FFmpeg lists to pass here.
INSTANTIATE_TEST_SUITE_P(Streams, PagesOnX, testing::ValuesIn(kStreams), StreamTestName);

}  // namespace
}  // namespace pelisk_xvfb
