/*
 * Drives the main dialog through its commands, widgets and window events over real streams, and
 * checks its fields, actions, windows and written files. Widgets are found by object names such as
 * "id_1015", so those names are part of what the tests hold fixed. The engine answers later than
 * the call that asks it, so a test that needs an answer opens with OpenAndWait or polls with Spin
 * under a time limit. Questions and message boxes go to prompter_, which supplies the answer to a
 * save question and keeps the texts and captions shown.
 */
#include "mainprog/shell/mainwnd/vantopel_dlg.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <fstream>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/enginewindow/engine_views.h"
#include "mainprog/shell/find/find_frame_dlg.h"
#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/treelist/tree_list_ctrl.h"
#include "mainprog/shell/treelist/tree_list_model.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/pictures.h"
#include "platform/com/module_loader.h"
#include "platform/gui/prompter.h"
#include "platform/gui/qt_color.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace fs = std::filesystem;
using namespace pelisk_cmd;

namespace {

using pelisk_test::MainDialog;

TEST_F(MainDialog, WithoutAFileTheCaptionIsPeliskAndEverythingIsEmpty) {
  EXPECT_EQ(dialog_->windowTitle(), "Pelisk");
  // The label carries the number of its picture in the "picture" property, so no pixels need
  // comparing. UpdateFrameInfo sets 134 when no file is open.
  EXPECT_EQ(dialog_->findChild<QLabel*>("id_1015")->property("picture").toInt(), 134);
  for (int id : {1006, 1007, 1008, 1009, 1010, 1011, 1016, 1017, 1018, 1073}) EXPECT_TRUE(Text(id).isEmpty()) << id;
  EXPECT_TRUE(dialog_->Action(kOpen)->isEnabled());
  for (int id : {kSaveIndex, kClose, kQuantizer, kInfo, kSavePicture}) EXPECT_FALSE(dialog_->Action(id)->isEnabled()) << id;
  EXPECT_FALSE(dialog_->findChild<QPushButton*>("id_1035")->isEnabled());
}

TEST_F(MainDialog, AnOpenedStreamFillsTheFieldsAndItsTemporaryIndexGoesOnClose) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  EXPECT_TRUE(dialog_->windowTitle().startsWith("Pelisk - ")) << dialog_->windowTitle().toStdString();
  EXPECT_EQ(Text(1006), "0");
  EXPECT_EQ(Text(1007), "0");
  EXPECT_EQ(Text(1010).left(2), "0x");
  EXPECT_EQ(dialog_->findChild<QLabel*>("id_1015")->property("picture").toInt(), 131);
  EXPECT_TRUE(dialog_->Action(kSaveIndex)->isEnabled());
  // Without this check the emptiness after kClose would also hold if no index had ever been
  // written to the folder.
  EXPECT_FALSE(fs::is_empty(tmp_.Path()));
  dialog_->RunCommand(kClose);
  EXPECT_TRUE(fs::is_empty(tmp_.Path()));
  EXPECT_EQ(dialog_->windowTitle(), "Pelisk");
}

// A pixel of a type picture's square, clear of its letter.
QColor TypeFill(const QPixmap& picture) { return picture.toImage().pixelColor(3, 12); }

// The second pass repeats the comparison with other colours, so a picture drawn in fixed colours,
// or kept from the first pass, fails there.
TEST(FrameTypePictures, EachTypeHasTheColourOfItsChartBars) {
  ChartBarColors colours;  // I red, P blue, B green
  for (int pass = 0; pass < 2; ++pass) {
    const COLORREF expected[] = {colours.m_clrIFrame, colours.m_clrPFrame, colours.m_clrBFrame};
    for (int type = 0; type < 3; ++type)
      EXPECT_EQ(TypeFill(FrameTypePicture(131 + type, colours)), ToQColor(expected[type])) << "type " << type;
    // These take effect in the second pass, where expected is built anew from the changed colours.
    colours.m_clrIFrame = RGB(10, 20, 30);
    colours.m_clrPFrame = RGB(200, 100, 0);
    colours.m_clrBFrame = RGB(90, 0, 90);
  }
}

TEST(FrameTypePictures, AnUnknownTypeHasAPictureOfItsOwn) {
  const ChartBarColors colours;
  EXPECT_EQ(TypeFill(FrameTypePicture(135, colours)), ToQColor(kUnknownTypeColour));
  // One sampled pixel tells only the fill, so the whole images are compared here.
  EXPECT_NE(FrameTypePicture(135, colours).toImage(), FrameTypePicture(134, colours).toImage());
}

// A B picture whose coding type reads 5, third in stream order: shown as
// the B picture its f_codes say it is (as FFmpeg types it), in the group
// of the I picture before it.
TEST_F(MainDialog, ADamagedPictureShowsTheTypeOfItsFCodesAndKeepsItsGroup) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2_damaged_type.m2v")));
  WaitForFields();
  // Indexes count from 0, so 2 is the third picture.
  dialog_->GoToFrame(2, true, false);
  ASSERT_TRUE(pelisk_test::Spin([this] { return dialog_->CurrentFrame() && dialog_->CurrentFrame()->index == 2; },
                                10000));
  // CurrentFrame reads the navigator directly, while the label changes only when the dialog next
  // runs UpdateFrameInfo. The two can differ for a moment, so each has its own wait.
  ASSERT_TRUE(pelisk_test::Spin(
      [this] { return dialog_->findChild<QLabel*>("id_1015")->property("picture").toInt() == 131 + kFrameB; },
      10000));
  EXPECT_EQ(Text(1011), "0");
}

TEST_F(MainDialog, TheTypePictureFollowsTheChartColourOfTheSettings) {
  AppSettings settings = BaseSettings();
  settings.m_chartBarColors.m_clrIFrame = RGB(12, 34, 56);
  Make(settings);
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  const QPixmap shown = dialog_->findChild<QLabel*>("id_1015")->pixmap();
  EXPECT_EQ(TypeFill(shown), QColor(12, 34, 56));
}

// Return elsewhere in the dialog ends the program, so besides the new labels the test checks that
// the window is still visible and the file still open.
TEST_F(MainDialog, EnterInTheChartMaximumAppliesItAndKeepsTheProgram) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  dialog_->show();
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  auto* edit = dialog_->findChild<QLineEdit*>("id_1073");
  edit->setFocus();
  // The space stands for the grouping that ApplyChartMaximum strips, so this reads as 10. The
  // labels are then multiples of the quarter 10 / 4 = 2, rounded down: 2, 4 and 6.
  edit->setText("1 0");
  // The dialog decides by focusWidget() what Return means; with the focus elsewhere the key below
  // would close it.
  ASSERT_EQ(dialog_->focusWidget(), edit);
  ASSERT_TRUE(edit->isEnabled());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(Text(1016), "2");
  EXPECT_EQ(Text(1017), "4");
  EXPECT_EQ(Text(1018), "6");
  EXPECT_TRUE(dialog_->Files().FileOpen());
}

// In display order the last picture is the one shown last, not the one
// stored last (a B picture shown before the P stored ahead of it): the
// buttons go where the navigator's first and last are.
TEST_F(MainDialog, TheFirstAndLastButtonsGoToThePicturesShownFirstAndLast) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2_closed_gop.m2v")));
  WaitForFields();
  const int32_t count = dialog_->Bridge().Navigator().GetFrameCount();
  // The number 49 expected below is the last place of these 50 pictures.
  ASSERT_EQ(count, 50);
  ASSERT_EQ(dialog_->Settings().m_eNavigationMode, 0);
  // A click only sends the request, so both numbers are polled until the picture has arrived. They
  // are checked together because one alone could match a different picture.
  const auto press = [&](int id, const char* display, const char* stream) {
    dialog_->findChild<QPushButton*>(QStringLiteral("id_%1").arg(id))->click();
    EXPECT_TRUE(pelisk_test::Spin([&] { return Text(1006) == display && Text(1007) == stream; }, 10000))
        << id << ": display " << Text(1006).toStdString() << ", stream " << Text(1007).toStdString();
  };
  // The picture at display place 49 is stored at place 47. Going to the last stored picture
  // instead would put 49 in the stream field.
  press(1076, "49", "47");
  press(1077, "0", "0");
}

TEST_F(MainDialog, TheCodeWordSwitchesTheDeveloperModeOnOnce) {
  const int before = dialog_->Settings().m_eInterlaceView;
  const int items = dialog_->ContextMenu()->actions().size();
  // Each letter goes through RunCommand as a key press would. The two kLetterI commands also flip
  // the interlace view, once there and once back.
  for (int id : {kLetterD, kLetterD, kLetterQ, kLetterQ, kLetterI, kLetterQ, kLetterI, kLetterD}) dialog_->RunCommand(id);
  EXPECT_EQ(prompter_.texts, QStringList{"Internal mode is on."});
  EXPECT_EQ(prompter_.captions, QStringList{"warning..."});
  EXPECT_TRUE(dialog_->InternalMode());
  EXPECT_EQ(dialog_->Settings().m_eInterlaceView, before);  // Ctrl+I twice
  // A separator counts as an action, so the five are the separator and four hidden entries.
  EXPECT_EQ(dialog_->ContextMenu()->actions().size(), items + 5);
  // isHidden asks for the button's own state; isVisible would also depend on the dialog being
  // shown.
  EXPECT_FALSE(dialog_->findChild<QPushButton*>("id_1024")->isHidden());
  // With the mode already on, the letters bring neither a second message nor a second set of menu
  // entries.
  for (int id : {kLetterQ, kLetterI, kLetterQ, kLetterI, kLetterD}) dialog_->RunCommand(id);
  EXPECT_EQ(prompter_.texts.size(), 1);
  EXPECT_EQ(dialog_->ContextMenu()->actions().size(), items + 5);
}

TEST_F(MainDialog, TheGraphViewerShowsTheOpenGraphAndFailsWithoutOne) {
  dialog_->RunCommand(kSysShowGraph);
  ASSERT_TRUE(pelisk_test::Spin([this] { return !prompter_.texts.isEmpty(); }, 10000));
  // The graph is described on request and answered later. With no graph the answer is a failure,
  // here 0x80004003, the null pointer result.
  EXPECT_TRUE(prompter_.texts[0].startsWith("Cant create graph_view. (0x80004003)\n")) << prompter_.texts[0].toStdString();
  EXPECT_EQ(prompter_.captions[0], "Error");

  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  // The old error has to go first, or the next wait would end at once on it.
  prompter_.texts.clear();
  dialog_->RunCommand(kSysShowGraph);
  ASSERT_TRUE(pelisk_test::Spin([this] { return !prompter_.texts.isEmpty(); }, 10000));
  EXPECT_TRUE(prompter_.texts[0].contains(" <- ")) << prompter_.texts[0].toStdString();
}

TEST_F(MainDialog, ADropOfThreeFilesOpensTheFirst) {
  // The events hold only a pointer to the data, so it has to live until both have been sent.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(test_support::TestDataPath("ves_mpeg2.m2v"))),
                QUrl::fromLocalFile(QString::fromStdString(test_support::TestDataPath("es_mpeg4.m4v"))),
                QUrl::fromLocalFile(QString::fromStdString(test_support::TestDataPath("es_h264_slices8.264")))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog_.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog_.get(), &drop);
  // The drop only starts the open, so the file is still opening here; if the open failed at once,
  // the messages shown explain it.
  EXPECT_TRUE(dialog_->Files().Opening()) << prompter_.texts.join("|").toStdString();
  ASSERT_TRUE(pelisk_test::Spin([this] { return !dialog_->Files().Opening(); }, 60000));
  EXPECT_TRUE(dialog_->Files().FileOpen());
  EXPECT_EQ(dialog_->Files().MediaPath(), test_support::TestDataPath("ves_mpeg2.m2v"));
  EXPECT_EQ(dialog_->Settings().m_strRecentFile[0], test_support::TestDataPath("ves_mpeg2.m2v"));
  // An empty second slot shows that the other two files were not opened in turn.
  EXPECT_TRUE(dialog_->Settings().m_strRecentFile[1].empty());
}

TEST_F(MainDialog, SavedStatisticsGetTheirExtensionAndReadBack) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  // The answer has no extension; SaveStatistics adds "csv" before the name goes to the bridge.
  prompter_.saveAnswer = QString::fromStdString(tmp_.File("stats"));
  dialog_->RunCommand(kSaveStatistics);
  // The bridge does the saving, so its work is flushed before the file is read.
  dialog_->Bridge().Flush();
  std::ifstream in(tmp_.File("stats.csv"));
  std::string first;
  ASSERT_TRUE(std::getline(in, first));
  EXPECT_NE(first.find("ves_mpeg2.m2v"), std::string::npos) << first;
}

TEST_F(MainDialog, AnUnwritableIndexTargetSaysItCannotCopy) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  // The folder does not exist, so the copy itself fails. The index being copied must survive that.
  prompter_.saveAnswer = QString::fromStdString(tmp_.File("no-such-folder/copy.vlmix"));
  dialog_->RunCommand(kSaveIndex);
  EXPECT_EQ(prompter_.texts, QStringList{"Cannot copy the file."});
  EXPECT_EQ(prompter_.captions, QStringList{"Error"});
  EXPECT_TRUE(fs::exists(dialog_->Files().IndexPath()));
}

TEST_F(MainDialog, FindFrameOpensOnlyWithAFile) {
  dialog_->RunCommand(kAccelFind);
  // The find window is made at its first use, so a refused command leaves no such child.
  EXPECT_EQ(dialog_->findChild<CDlgFindFrame*>(), nullptr);
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  dialog_->RunCommand(kAccelFind);
  ASSERT_NE(dialog_->findChild<CDlgFindFrame*>(), nullptr);
  EXPECT_TRUE(dialog_->findChild<CDlgFindFrame*>()->isVisible());
}

TEST_F(MainDialog, MinimisingHidesBothWindowsAndRestoringShowsThem) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  QWidget* video = nullptr;
  // The video window is a top-level window, so it is looked up by class name among those of the
  // application.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("VideoWindow") && w->isVisible()) video = w;
  ASSERT_NE(video, nullptr);
  dialog_->show();
  dialog_->RunCommand(kInfo);
  ASSERT_TRUE(dialog_->InfoWindow()->isVisible());
  dialog_->setWindowState(Qt::WindowMinimized);
  // changeEvent hides the information window itself, so this holds at once. The video window is
  // hidden through the bridge and is waited for.
  EXPECT_FALSE(dialog_->InfoWindow()->isVisible());
  EXPECT_TRUE(pelisk_test::Spin([video] { return !video->isVisible(); }, 10000));
  dialog_->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(dialog_->InfoWindow()->isVisible());
  EXPECT_TRUE(pelisk_test::Spin([video] { return video->isVisible(); }, 10000));
  dialog_->RunCommand(kInfo);
  EXPECT_FALSE(dialog_->InfoWindow()->isVisible());
}

TEST_F(MainDialog, APictureMessageWhileMinimisedChangesNothing) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  dialog_->show();
  dialog_->setWindowState(Qt::WindowMinimized);
  // UpdateFrameInfo writes the title for an open file, so a title of the test's own reveals
  // whether it ran.
  dialog_->setWindowTitle("untouched");
  dialog_->OnEngineMessage(static_cast<int>(EngineMessage::kPictureShown));
  EXPECT_EQ(dialog_->windowTitle(), "untouched");
  dialog_->setWindowState(Qt::WindowNoState);
  dialog_->OnEngineMessage(static_cast<int>(EngineMessage::kPictureShown));
  EXPECT_TRUE(dialog_->windowTitle().startsWith("Pelisk - "));
}

TEST_F(MainDialog, AnOpenedStreamFillsTheFourInformationPages) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("es_h264_slices8.264")));
  CDlgInfo* info = dialog_->InfoWindow();
  // The headers come from the engine in an answer of their own, so the rows are waited for.
  ASSERT_TRUE(pelisk_test::Spin([info] { return info->HeadersTree()->Model()->rowCount() > 0; }, 10000));
  EXPECT_FALSE(info->Pages().Text(kInfoFile).empty());
  EXPECT_FALSE(info->Pages().Text(kInfoPicture).empty());
  EXPECT_TRUE(pelisk_test::Spin([info] { return !info->Pages().Text(kInfoMb).empty(); }, 10000));
}

TEST_F(MainDialog, TheVideoScaleResizesTheVideoWindow) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  QWidget* video = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("VideoWindow") && w->isVisible()) video = w;
  ASSERT_NE(video, nullptr);
  const int width = video->width();
  dialog_->RunCommand(kScale50);
  // The scale reaches the video window through the bridge, so the width is polled rather than read
  // right after the command.
  EXPECT_TRUE(pelisk_test::Spin([&] { return video->width() < width; }, 10000)) << width << " " << video->width();
  EXPECT_TRUE(dialog_->Action(kScale50)->isChecked());
  EXPECT_FALSE(dialog_->Action(kScale100)->isChecked());
}

TEST_F(MainDialog, ASavedPictureGetsItsExtension) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  prompter_.saveAnswer = QString::fromStdString(tmp_.File("frame"));
  dialog_->RunCommand(kSavePicture);
  dialog_->Bridge().Flush();
  EXPECT_TRUE(fs::is_regular_file(tmp_.File("frame.bmp")));
  // The name as answered must not be left behind as a second file.
  EXPECT_FALSE(fs::exists(tmp_.File("frame")));
}

TEST_F(MainDialog, TheRecentFilesMenuFollowsTheOpensAndReopens) {
  const std::string first = test_support::TestDataPath("ves_mpeg2.m2v");
  const std::string second = test_support::TestDataPath("es_mpeg4.m4v");
  ASSERT_TRUE(OpenAndWait(first));
  ASSERT_TRUE(OpenAndWait(second));
  auto* recent = dialog_->findChild<QMenu*>("recentFiles");
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 2);
  EXPECT_EQ(recent->actions()[0]->text().toStdString(), second);
  EXPECT_EQ(recent->actions()[1]->text().toStdString(), first);
  // The older file is in second place; opening it again must move it to the front and not add a
  // third entry.
  recent->actions()[1]->trigger();
  ASSERT_TRUE(pelisk_test::Spin([this] { return !dialog_->Files().Opening(); }, 60000));
  EXPECT_EQ(dialog_->Files().MediaPath(), first);
  // RecentFilesChanged clears the menu and fills it anew, so the action is fetched again instead
  // of being kept from before the open.
  EXPECT_EQ(recent->actions()[0]->text().toStdString(), first);
}

}  // namespace
