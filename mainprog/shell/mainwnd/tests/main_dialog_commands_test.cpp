// The main dialog's file, help, About and window commands offscreen.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDropEvent>
#include <QPushButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include <sys/stat.h>

#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/shell/info/info_dlg.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/maindlg/open_dialog.h"
#include "mainprog/shell/mainwnd/about_dlg.h"
#include "mainprog/shell/mainwnd/main_dialog_errors.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_fixture.h"
#include "platform/gui/help_file.h"
#include "platform/gui/qt_string.h"
#include "tests/support/test_data.h"

namespace fs = std::filesystem;
using namespace pelisk_cmd;

namespace {

using pelisk_test::MainDialog;

// The expected text is compared whole, so the .chm name is part of what the tests pin, although
// the page opened is Pelisk.html.
constexpr const char* kHelpMissing = "Help file (Pelisk.chm) is not found, please re-install the application.";

// Runs `command`, which shows a modal box, and hands the box to `look`
// before closing it; false when no box came.
bool WithModalBox(const std::function<void()>& command, const std::function<void(QWidget*)>& look) {
  // The command blocks in the box's own event loop, so the looking has to happen from a timer that
  // keeps firing inside that loop. The lambdas may capture locals by reference because the command
  // returns before they go out of scope.
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    seen = true;
    // Stopped before `look` runs: if `look` lets events through, a further tick would otherwise
    // hand over the same box again.
    poll.stop();
    look(box);
    // Closing the box ends its event loop, which lets `command` return.
    box->close();
  });
  poll.start(10);
  // Gives up polling after five seconds. With `poll` as the context object the shot is dropped
  // when the timer is destroyed, so it never reaches a dead one.
  QTimer::singleShot(5000, &poll, [&poll] { poll.stop(); });
  command();
  return seen;
}

// ---- save dialogs -----------------------------------------------------------

TEST_F(MainDialog, SaveDialogsProposeTheirNamesAndTitles) {
  const std::string media = test_support::TestDataPath("ves_mpeg2.m2v");
  ASSERT_TRUE(OpenAndWait(media));
  WaitForFields();
  dialog_->GoToFrame(5, true, false);
  // The jump completes later, through the event loop. Waiting for a nonzero index makes sure the
  // number in the proposed picture name comes from the new frame and not from the first one.
  ASSERT_TRUE(pelisk_test::Spin([this] { return dialog_->CurrentFrame() && dialog_->CurrentFrame()->index != 0; },
                                10000));
  const int32_t streamIndex = dialog_->CurrentFrame()->index;

  for (int id : {kSaveIndex, kSaveStatistics, kSavePicture}) dialog_->RunCommand(id);  // each cancelled

  ASSERT_EQ(prompter_.saves.size(), 3u);
  struct Row {
    QString filter, suffix, name, title;
  };
  // Rows stand in the order the commands ran. Suffixes are added to the whole media name, giving
  // ves_mpeg2.m2v.vlmix, and the picture gets the stream index padded to six digits: index 5 would
  // give ves_mpeg2.m2v_000005.bmp. Statistics propose no name.
  const Row expected[] = {
      {"Veloran index files (*.vlmix)", "vlmix", ToQString(media + ".vlmix"), ""},
      {".csv (*.csv)", "", "", ""},
      {".bmp (*.bmp)", "", ToQString(media + fmt::format("_{:06d}", streamIndex) + ".bmp"), "Save picture"},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(prompter_.saves[i].filter, expected[i].filter);
    EXPECT_EQ(prompter_.saves[i].defaultSuffix, expected[i].suffix);
    EXPECT_EQ(prompter_.saves[i].initialName, expected[i].name);
    EXPECT_EQ(prompter_.saves[i].title, expected[i].title);
  }
  EXPECT_TRUE(prompter_.texts.isEmpty());
}

// The prompter answers an open question with an empty path, which counts as cancelling, so after
// both requests no file may be open.
TEST_F(MainDialog, TheOpenCommandAndItsKeyAskUnderTheOpenCaptionProposingMpg) {
  for (int id : {kOpen, kAccelOpen}) dialog_->RunCommand(id);  // each cancelled
  ASSERT_EQ(prompter_.opens.size(), 2u);
  for (const auto& asked : prompter_.opens) {
    EXPECT_EQ(asked.title, "Open...");
    EXPECT_EQ(asked.defaultSuffix, "mpg");
    EXPECT_EQ(asked.filter, ToQString(OpenMediaDialog().filter));
  }
  EXPECT_FALSE(dialog_->Files().FileOpen());
}

TEST_F(MainDialog, AnOpenedIndexFileKeepsSaveIndexAndSurvivesBeingSavedOverItself) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  const std::string copy = tmp_.File("copy.vlmix");
  // The answer stays set for the rest of the test, so the second save below gets the same path
  // without being told again.
  prompter_.saveAnswer = ToQString(copy);
  dialog_->RunCommand(kSaveIndex);
  ASSERT_TRUE(fs::is_regular_file(copy));
  const auto size = fs::file_size(copy);
  dialog_->RunCommand(kClose);

  ASSERT_TRUE(OpenAndWait(copy));
  // The opened index is used in place rather than copied, so the save that follows has the same
  // file as source and target.
  EXPECT_EQ(dialog_->Files().IndexPath(), copy);
  EXPECT_TRUE(dialog_->Action(kSaveIndex)->isEnabled());
  dialog_->RunCommand(kSaveIndex);  // the same file chosen again
  EXPECT_TRUE(prompter_.texts.isEmpty()) << prompter_.texts.join("|").toStdString();
  ASSERT_TRUE(fs::is_regular_file(copy));
  // An equal size shows that saving onto itself did not truncate the file before reading it.
  EXPECT_EQ(fs::file_size(copy), size);
  dialog_->RunCommand(kClose);
  EXPECT_TRUE(fs::is_regular_file(copy)) << "an opened index file is the user's, not a temporary one";
}

// The temporary index is private to its user; the saved copy is an
// ordinary file of theirs, whatever their umask makes of 0666.
TEST_F(MainDialog, ASavedIndexGetsTheUsersUsualPermissions) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  // The starting point is 0600. A plain copy that carried the mode along would leave the saved
  // file at 0600 too, and the checks below would catch it.
  ASSERT_EQ(fs::status(dialog_->Files().IndexPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // 0666 with the bits of 022 cleared is 0644, and with those of 027 cleared it is 0640.
  for (const auto& [mask, expected] : {std::pair{mode_t{022}, fs::perms(0644)}, std::pair{mode_t{027}, fs::perms(0640)}}) {
    const mode_t before = umask(mask);
    // The mask is part of the name, copy022.vlmix and copy027.vlmix, so each pass creates a new
    // file. An existing file would keep its mode and the umask would have no effect.
    const std::string copy = tmp_.File(fmt::format("copy{:03o}.vlmix", mask));
    prompter_.saveAnswer = ToQString(copy);
    dialog_->RunCommand(kSaveIndex);
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    umask(before);
    ASSERT_TRUE(fs::is_regular_file(copy));
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, expected) << fmt::format("umask {:03o}", mask);
    EXPECT_EQ(fs::file_size(copy), fs::file_size(dialog_->Files().IndexPath()));
  }
  EXPECT_TRUE(prompter_.texts.isEmpty()) << prompter_.texts.join("|").toStdString();
}

// ---- About box and icons --------------------------------------------------

TEST_F(MainDialog, TheAboutBoxShowsTheIconAndPictureFromHelpAndTheContextMenu) {
  EXPECT_FALSE(dialog_->windowIcon().isNull());
  EXPECT_FALSE(dialog_->InfoWindow()->windowIcon().isNull());
  // value(0) yields null for an empty menu, where operator[] would be out of range; the ASSERT
  // then reports it.
  QAction* contextAbout = dialog_->ContextMenu()->actions().value(0);
  ASSERT_NE(contextAbout, nullptr);
  EXPECT_EQ(contextAbout->text(), "&About Pelisk...");

  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Help / About...", [this] { dialog_->RunCommand(kAbout); }},
      {"context menu", [contextAbout] { contextAbout->trigger(); }},
  };
  for (const auto& [way, command] : ways) {
    SCOPED_TRACE(way);
    bool looked = false;
    // An ASSERT inside this lambda leaves just the lambda, so the helper still closes the box and
    // the other way of opening it is still tried.
    EXPECT_TRUE(WithModalBox(command, [&looked](QWidget* box) {
      looked = true;
      EXPECT_NE(qobject_cast<CAboutDlg*>(box), nullptr);
      EXPECT_EQ(box->windowTitle(), "About Pelisk");
      auto* picture = box->findChild<QLabel*>("id_1077");
      ASSERT_NE(picture, nullptr);
      // 160 is the width at which draw_pictures.cpp draws the About picture, so a missing or wrong
      // resource shows up here.
      EXPECT_EQ(picture->pixmap().width(), 160);
      auto* icon = box->findChild<QLabel*>("programIcon");
      ASSERT_NE(icon, nullptr);
      EXPECT_FALSE(icon->pixmap().isNull());
      EXPECT_NE(box->findChild<QPushButton*>("id_1"), nullptr);
    }));
    EXPECT_TRUE(looked);
  }
}

// ---- window placement -----------------------------------------------------

TEST_F(MainDialog, AnInformationWindowStoredOffTheScreenIsPulledBackOntoIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // One point lies beyond the right and bottom edges, the other beyond the left and top, so both
  // directions of the correction are tried.
  for (const SettingsPoint stored : {SettingsPoint{100000, 100000}, SettingsPoint{-5000, -5000}}) {
    SCOPED_TRACE(stored.x);
    AppSettings settings = BaseSettings();
    settings.m_dlgInfoPos = stored;
    // The stored position goes in through the constructor's settings, so each case needs a newly
    // built dialog.
    Make(settings);
    // pos() includes the window frame, so it is paired with the frame's size; the whole window,
    // title bar included, has to fit the available area.
    const QRect placed(dialog_->InfoWindow()->pos(), dialog_->InfoWindow()->frameGeometry().size());
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
  }
  // A position that already fits must come back unchanged, or the window would wander from where
  // the user left it.
  AppSettings settings = BaseSettings();
  settings.m_dlgInfoPos = {area.left() + 20, area.top() + 30};
  Make(settings);
  EXPECT_EQ(dialog_->InfoWindow()->pos(), QPoint(area.left() + 20, area.top() + 30));
}

// ---- help -----------------------------------------------------------------

TEST_F(MainDialog, HelpOpensThePageBesideTheProgramWithoutAMessage) {
  const QUrl page = QUrl::fromLocalFile(QStringLiteral(PELISK_PROGRAM_FOLDER "/Pelisk.html"));
  dialog_->RunCommand(kHelpContents);
  dialog_->findChild<QAction*>("key_help")->trigger();  // F1
  // The fixture's recorder takes the place of the browser, so the list holds one entry for the
  // menu command and one for the key.
  EXPECT_EQ(urls_.opened, (QList<QUrl>{page, page}));
  EXPECT_TRUE(prompter_.texts.isEmpty());
}

TEST_F(MainDialog, AHelpPageThatNothingShowsIsNamedWhereItIs) {
  // No handler: the offscreen desktop opens nothing.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  dialog_->RunCommand(kHelpContents);
  ASSERT_EQ(prompter_.texts.size(), 1);
  EXPECT_EQ(prompter_.texts[0], HelpNotShownText(QStringLiteral(PELISK_PROGRAM_FOLDER), QStringLiteral("Pelisk.html")));
  // Also looks for the full path itself, since the comparison above would still hold if
  // HelpNotShownText left it out.
  EXPECT_TRUE(prompter_.texts[0].contains(QStringLiteral(PELISK_PROGRAM_FOLDER "/Pelisk.html")));
  EXPECT_EQ(prompter_.captions, QStringList{"Pelisk"});
}

TEST_F(MainDialog, AMissingHelpPageIsReportedOnceAtATime) {
  test_support::TempDir empty;
  // An empty folder stands in for the program's, so no help page is found. The fixture's
  // destructor resets this setting.
  SetAppDirectoryForTesting(empty.Path());
  int askedAgain = 0;
  prompter_.whileShown = [&] {
    // The first box asks for help again from inside itself, and that request must add no second
    // box. The counter stops later boxes from doing the same: it is 0 in the first box and 1 in
    // the next.
    if (askedAgain++ == 0) dialog_->RunCommand(kHelpContents);  // while the box is open
  };
  dialog_->RunCommand(kHelpContents);
  EXPECT_EQ(prompter_.texts, QStringList{kHelpMissing});
  EXPECT_EQ(prompter_.captions, QStringList{"Error"});
  // The guard against a second box must end with the first one, so this request is reported again.
  dialog_->RunCommand(kHelpContents);  // after it was closed
  EXPECT_EQ(prompter_.texts, (QStringList{kHelpMissing, kHelpMissing}));
  EXPECT_TRUE(urls_.opened.isEmpty());
}

// ---- recent files ---------------------------------------------------------

TEST_F(MainDialog, TheRecentPopupKeepsFiveAndMovesAReopenedEntryToTheTop) {
  // Six clips against a limit of five: the first one opened has to fall off the list. They are
  // separate copies because entries are told apart by path.
  std::vector<std::string> clips;
  for (int i = 1; i <= 6; ++i) {
    clips.push_back(tmp_.File(fmt::format("clip{}.m2v", i)));
    fs::copy_file(test_support::TestDataPath("ves_mpeg2.m2v"), clips.back());
  }
  for (const std::string& clip : clips) ASSERT_TRUE(OpenAndWait(clip)) << clip;

  auto* recent = dialog_->findChild<QMenu*>("recentFiles");
  ASSERT_NE(recent, nullptr);
  // Reads the actions afresh at each call, so it does not depend on the menu keeping the same
  // QAction objects after an open.
  auto texts = [recent] {
    std::vector<std::string> out;
    for (QAction* a : recent->actions()) out.push_back(a->text().toStdString());
    return out;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{clips[5], clips[4], clips[3], clips[2], clips[1]}));

  // Newest first, index 2 is clips[3]. It moves to the front and the other four keep their order,
  // so nothing is dropped or listed twice.
  recent->actions()[2]->trigger();  // the third entry
  ASSERT_TRUE(WaitForOpen());
  EXPECT_EQ(dialog_->Files().MediaPath(), clips[3]);
  EXPECT_EQ(texts(), (std::vector<std::string>{clips[3], clips[5], clips[4], clips[2], clips[1]}));

  // The popup sits two places after "&Close" in the File menu.
  QMenu* file = dialog_->findChild<QMenuBar*>()->actions()[0]->menu();
  const QList<QAction*> items = file->actions();
  const qsizetype close = items.indexOf(dialog_->Action(kClose));
  ASSERT_GE(close, 0);
  ASSERT_LT(close + 2, items.size());
  EXPECT_EQ(items[close + 2]->menu(), recent);
}

// ---- windows and keys -------------------------------------------------------

TEST_F(MainDialog, CtrlTabMovesBetweenTheMainAndTheInformationWindow) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  dialog_->show();
  dialog_->RunCommand(kInfo);
  CDlgInfo* info = dialog_->InfoWindow();
  ASSERT_TRUE(info->isVisible());
  dialog_->activateWindow();
  // The key press below acts as a window shortcut, which Qt delivers to the active window, so
  // activation has to be complete first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));

  QTest::keyClick(dialog_.get(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitForWindowActive(info));
  // The way there is tested by the key and the way back by the command, which must pick the window
  // that is not active.
  dialog_->RunCommand(kSwitchWindow);
  EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
}

TEST_F(MainDialog, CtrlIFlipsTheInterlaceViewAndItsSecondEntryNeverFires) {
  dialog_->show();
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  // The test compares with the value found rather than a fixed one, so it holds whatever view the
  // settings start with.
  const int before = dialog_->Settings().m_eInterlaceView;
  QTest::keyClick(dialog_.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_NE(dialog_->Settings().m_eInterlaceView, before);
  EXPECT_EQ(dialog_->Action(32857), nullptr);
}

// An MP4 file: an MPEG stream's index file holds its media path in 256
// units and so cannot name one this long.
TEST_F(MainDialog, ADroppedPathOfAThousandCharactersOpens) {
  std::string dir = tmp_.Path();
  // Builds folders up to about 800 characters in parts of at most 200, as file systems commonly
  // limit one name to 255. The slash comes on top, so the loop ends at 800 or 801 characters.
  while (dir.size() < 1000 - 200) {
    dir += "/" + std::string(std::min<size_t>(200, 1000 - 200 - dir.size()), 'd');
    fs::create_directory(dir);
  }
  // The file name fills what is left after the slash and ".mp4": with a folder of 801 characters,
  // 1000 - 801 - 1 - 4 gives 194 letters.
  const std::string path = dir + "/" + std::string(1000 - dir.size() - 1 - 4, 'f') + ".mp4";
  ASSERT_EQ(path.size(), 1000u);
  fs::copy_file(test_support::TestDataPath("mp4_mpeg4_aac.mp4"), path);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(ToQString(path))});
  // Sends the enter event before the drop, as a real drag does. sendEvent delivers at once, so the
  // mime data can live on the stack.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog_.get(), &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog_.get(), &drop);
  ASSERT_TRUE(WaitForOpen());
  EXPECT_TRUE(dialog_->Files().FileOpen()) << prompter_.texts.join("|").toStdString();
  EXPECT_EQ(dialog_->Files().MediaPath(), path);
  WaitForFields();
  EXPECT_TRUE(dialog_->windowTitle().startsWith("Pelisk - "));
}

TEST_F(MainDialog, AnMpegStreamTooDeepForItsIndexIsRefusedAndLeavesNothing) {
  // The clip sits in a folder of its own, so anything else found in the temporary folder
  // afterwards was left by the failed open.
  std::string dir = tmp_.File("media");
  fs::create_directory(dir);
  dir += "/" + std::string(200, 'd');
  fs::create_directory(dir);
  // The two long names alone take over 300 characters, more than the 256 units of the index, while
  // each stays below the usual limit for one name.
  const std::string path = dir + "/" + std::string(100, 'f') + ".m2v";
  fs::copy_file(test_support::TestDataPath("ves_mpeg2.m2v"), path);

  // Opened directly, not through OpenAndWait, which would return false for the refusal this test
  // expects.
  dialog_->OpenMediaFile(path);
  ASSERT_TRUE(WaitForOpen());
  EXPECT_FALSE(dialog_->Files().FileOpen());
  ASSERT_FALSE(prompter_.texts.isEmpty());
  EXPECT_TRUE(prompter_.texts.last().startsWith(ToQString("Can't open the file.\nMedia file : " + path)))
      << prompter_.texts.join("|").toStdString();
  for (const auto& entry : fs::directory_iterator(tmp_.Path()))
    EXPECT_EQ(entry.path().filename(), "media") << "left behind: " << entry.path();
}

TEST_F(MainDialog, PlayingDisablesTheNavigationUntilTheStreamEnds) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("es_h264_open_gop.264")));
  WaitForFields();
  auto* next = dialog_->findChild<QPushButton*>("id_1013");
  ASSERT_TRUE(next->isEnabled());
  dialog_->findChild<QPushButton*>("id_1035")->click();

  // The buttons follow the engine's state, which arrives through the event loop, so the change has
  // to be waited for.
  ASSERT_TRUE(pelisk_test::Spin([next] { return !next->isEnabled(); }, 10000)) << "play never seen";
  for (const char* id : {"id_1077", "id_1012", "id_1076", "id_1025"})
    EXPECT_FALSE(dialog_->findChild<QPushButton*>(id)->isEnabled()) << id;
  EXPECT_FALSE(dialog_->findChild<QComboBox*>("id_1014")->isEnabled());
  // The play button itself stays usable, or there would be no way to pause.
  EXPECT_TRUE(dialog_->findChild<QPushButton*>("id_1035")->isEnabled());

  // The end of the stream brings them back without waiting for a state tick.
  int endsSeen = 0;
  QObject::connect(&dialog_->Bridge(), &EngineBridge::engineMessage, dialog_.get(), [&endsSeen](int message) {
    if (message == static_cast<int>(EngineMessage::kEndOfStream)) ++endsSeen;
  });
  ASSERT_TRUE(pelisk_test::Spin([&endsSeen] { return endsSeen > 0; }, 30000)) << "the stream never ended";
  // Checked straight after the end message, with no further event loop turn that could let a
  // periodic update enable the button.
  EXPECT_TRUE(next->isEnabled());
  EXPECT_TRUE(dialog_->findChild<QComboBox*>("id_1014")->isEnabled());
}

TEST_F(MainDialog, ExitEndsLikeTheCloseBox) {
  const std::pair<const char*, std::function<void(CVantopelDlg&)>> ways[] = {
      {"Exit", [](CVantopelDlg& d) { d.RunCommand(kExit); }},
      {"close box", [](CVantopelDlg& d) { d.close(); }},
  };
  for (const auto& [way, end] : ways) {
    SCOPED_TRACE(way);
    // The previous pass has ended its dialog, so each way starts from a new one.
    Make(BaseSettings());
    ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
    dialog_->show();
    dialog_->RunCommand(kInfo);
    ASSERT_TRUE(dialog_->InfoWindow()->isVisible());
    end(*dialog_);
    EXPECT_FALSE(dialog_->isVisible());
    // A plain QDialog closed by its close box ends as Rejected, so this shows that closing goes
    // through the same ending as Exit.
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->Files().FileOpen());
    EXPECT_FALSE(dialog_->InfoWindow()->isVisible());
    EXPECT_TRUE(fs::is_empty(tmp_.Path())) << "the temporary index is gone";
  }
}

TEST_F(MainDialog, FiftyOpensAndClosesLeaveNoTemporaryFile) {
  const std::string media = test_support::TestDataPath("ves_mpeg2.m2v");
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(OpenAndWait(media)) << i;
    // Every other file is closed by the next open rather than by Close.
    if (i % 2 == 0) dialog_->RunCommand(kClose);
  }
  dialog_->RunCommand(kClose);
  EXPECT_TRUE(fs::is_empty(tmp_.Path()));
  EXPECT_TRUE(prompter_.texts.isEmpty()) << prompter_.texts.join("|").toStdString();
}

// ---- messages -------------------------------------------------------------

class MainDialogWithoutGraphViewer : public MainDialog {
 protected:
  // Passing false keeps GraphView.so out of the test's registry, so creating the viewer's object
  // has to fail.
  MainDialogWithoutGraphViewer() : MainDialog(false) {}
};

TEST_F(MainDialogWithoutGraphViewer, AGraphViewerThatCannotBeMadeIsReported) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  dialog_->RunCommand(kSysShowGraph);
  ASSERT_TRUE(pelisk_test::Spin([this] { return !prompter_.texts.isEmpty(); }, 10000));
  // The error code after "0x" is left open; the fixed part of the message is what counts.
  EXPECT_TRUE(prompter_.texts[0].startsWith("Cant create graph_view instance. (0x")) << prompter_.texts[0].toStdString();
  EXPECT_EQ(prompter_.captions[0], "Error");
}

TEST(MainDialogErrors, TheBoxNamesTheContextCodeAndSystemText) {
  struct Row {
    HRESULT hr;
    const char* context;
    const char* text;
    const char* caption;
  };
  // Negative codes are failures and get the caption "Error"; 1 is a success code and gets
  // "Message". A code the system has no text for reads "Unknown". The other rows stop at the line
  // break, because the system's wording may differ and is checked through the returned string.
  const Row rows[] = {
      {static_cast<HRESULT>(0x80041234), "Cant create graph_view.", "Cant create graph_view. (0x80041234)\nUnknown",
       "Error"},
      {static_cast<HRESULT>(0x80004003), "Cant create graph_view.", "Cant create graph_view. (0x80004003)\n",
       "Error"},
      {static_cast<HRESULT>(1), "Cant create graph_view.", "Cant create graph_view. (0x00000001)\n", "Message"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hr);
    pelisk_test::RecordingPrompter prompter;
    const std::string system = ShowErrorMessage(prompter, nullptr, row.hr, row.context, true);
    ASSERT_EQ(prompter.texts.size(), 1);
    EXPECT_TRUE(prompter.texts[0].startsWith(QString::fromLatin1(row.text))) << prompter.texts[0].toStdString();
    EXPECT_TRUE(prompter.texts[0].endsWith(QString::fromStdString(system)));
    EXPECT_EQ(prompter.captions[0], row.caption);
  }
  pelisk_test::RecordingPrompter silent;
  // With the last argument false no box is shown, yet the text is still returned to the caller.
  EXPECT_EQ(ShowErrorMessage(silent, nullptr, static_cast<HRESULT>(0x80041234), "x", false), "Unknown");
  EXPECT_TRUE(silent.texts.isEmpty());
}

}  // namespace
