// Playing, minimising and restoring the main dialog on a real X server
// over the real engine, and screenshots of its three windows for review.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "mainprog/shell/treelist/tree_list_model.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_xvfb_fixture.h"
#include "mainprog/shell/tests/screenshot.h"

namespace pelisk_xvfb {
namespace {

using PlayOnX = MainDialogOnX;

TEST_P(PlayOnX, PlayingDisablesTheNavigationUntilTheEndOfTheStreamBringsItBack) {
  ASSERT_TRUE(Open());
  auto button = [&](int id) { return dialog_->findChild<QPushButton*>(QStringLiteral("id_%1").arg(id)); };
  const std::string last = FormatGroupedInt(dialog_->Bridge().Navigator().GetFrameCount() - 1);
  ASSERT_TRUE(button(1013)->isEnabled());
  QTest::mouseClick(button(1035), Qt::LeftButton);
  // The 1 s timer sees the player running.
  ASSERT_TRUE(pelisk_test::Spin([&] { return !button(1013)->isEnabled(); }, 5000));
  for (int id : {1077, 1012, 1076, 1025}) EXPECT_FALSE(button(id)->isEnabled()) << id;
  EXPECT_TRUE(button(1035)->isEnabled());
  // Two seconds of pictures, then the end of the stream pauses the player
  // and the timer brings the controls back on the last picture.
  ASSERT_TRUE(pelisk_test::Spin([&] { return button(1013)->isEnabled(); }, 20000));
  for (int id : {1077, 1012, 1076, 1025}) EXPECT_TRUE(button(id)->isEnabled()) << id;
  EXPECT_EQ(Field(1006), last);
}

TEST_P(PlayOnX, MinimisingHidesTheInformationAndVideoWindowsAndRestoringShowsThem) {
  AppSettings settings;
  settings.m_bDlgInfoVisible = 1;
  ASSERT_TRUE(Open(settings));
  CDlgInfo* info = dialog_->InfoWindow();
  ASSERT_TRUE(pelisk_test::Spin([&] { return info->isVisible(); }, 5000));
  dialog_->showMinimized();
  EXPECT_TRUE(pelisk_test::Spin([&] { return !info->isVisible() && !Video()->isVisible(); }, 5000));
  dialog_->showNormal();
  EXPECT_TRUE(pelisk_test::Spin([&] { return info->isVisible() && Video()->isVisible(); }, 5000));
}

TEST_P(PlayOnX, TheThreeWindowsShowForScreenshotsWithTheInformationTextsInFull) {
  AppSettings settings;
  settings.m_bDlgInfoVisible = 1;
  settings.m_nDlgInfoPage = kInfoHeaders;
  settings.m_eNavigationMode = 1;
  settings.m_bMbMVectorsVisible = 1;
  ASSERT_TRUE(Open(settings));
  dialog_->RunCommand(pelisk_cmd::kNextFrame);
  ASSERT_TRUE(pelisk_test::Spin([&] { return Field(1007) == "1"; }, 10000));
  CDlgInfo* info = dialog_->InfoWindow();
  ASSERT_TRUE(pelisk_test::Spin([&] { return info->HeadersTree()->Model()->rowCount() > 0; }, 10000));
  const QString name = QString::fromStdString(test_support::FixtureTestName(GetParam()));
  EXPECT_FALSE(SaveWindowShot(*dialog_, QStringLiteral("pelisk-dialog-") + name).isNull());
  EXPECT_FALSE(SaveWindowShot(*Video(), QStringLiteral("pelisk-video-") + name).isNull());
  EXPECT_FALSE(SaveWindowShot(*info, QStringLiteral("pelisk-info-") + name).isNull());
  // Each text page's widest line fits without scrolling (the media file's
  // path may be of any length).
  for (InfoPage page : {kInfoFile, kInfoPicture}) {
    dialog_->UpdateInfoWindow(true);
    const QPlainTextEdit* edit = info->PageEdit(page);
    ASSERT_TRUE(pelisk_test::Spin([&] { return !edit->toPlainText().isEmpty(); }, 10000)) << "page " << page;
    const QFontMetrics metrics(edit->font());
    int widest = 0;
    for (const QString& line : edit->toPlainText().split(QLatin1Char('\n')))
      if (!line.startsWith(QStringLiteral("file name :"))) widest = std::max(widest, metrics.horizontalAdvance(line));
    EXPECT_LE(widest, edit->viewport()->width()) << "page " << page;
  }
  // The three windows side by side, as one picture of the screen.
  const QRect all = SpreadWindows();
  pelisk_test::SpinFor(300);  // the moved windows repaint
  const QImage shot = dialog_->screen()->grabWindow(0, 0, 0, all.width(), all.height()).toImage();
  ASSERT_EQ(shot.size(), all.size());
  if (const QString dir = ShotDirectory(); !dir.isEmpty())
    shot.save(dir + QStringLiteral("/pelisk-running-") + name + QStringLiteral(".png"));
}

INSTANTIATE_TEST_SUITE_P(Streams, PlayOnX, testing::ValuesIn(kStreams), StreamTestName);

}  // namespace
}  // namespace pelisk_xvfb
