// The main dialog offscreen over a real session: its controls, the opening
// of sources by button, drop and command line, offsets, the display
// handlers over recorded windows, the menu, keys, help and closing.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "qualitycmp/shell/maindlg/tests/sablemere_dlg_fixture.h"

namespace sablemere_dlg_test {
namespace {

// The numbers are control ids; later lookups show that a control's object name is "id_" followed
// by its number. The leading space in the title is part of the expected text, while the caption
// left after indexing, in a later test, has none.
TEST_F(DialogTest, CaptionButtonsAndToolTipsAreThoseOfTheDialog) {
  Start();
  EXPECT_EQ(dialog->windowTitle(), " Veloran Video Sablemere");
  struct Row {
    int id;
    const char* text;
    const char* tip;
  };
  const Row rows[] = {{1001, "...", "Load first VideoStream"},
                      {1003, "...", "Load second VideoStream"},
                      {1004, "Grf1", "View first graph"},
                      {1019, "Grf2", "View second graph"},
                      {1005, "Run", "Run"},
                      {1006, "Pause", "Pause"},
                      {1065, "|<", "Backward"},
                      {1062, ">", "Forward step for first stream"},
                      {1063, ">", "Forward step for second stream"},
                      {1031, ">", "Forward step for both streams"},
                      {1064, "<", "Step back: one picture back in both streams"},
                      {1030, "reset", "Reset all metrics"},
                      {1040, "...", "Dump results in .csv file"},
                      {1043, "X", "Stop dumping"}};
  for (const Row& row : rows) {
    auto* button = Find<QPushButton>(row.id);
    // A missing button must end the test here because the next lines dereference it. The streamed
    // id names the failing row, which the loop would otherwise hide.
    ASSERT_NE(button, nullptr) << row.id;
    EXPECT_EQ(button->text(), row.text) << row.id;
    EXPECT_EQ(button->toolTip(), row.tip) << row.id;
    EXPECT_FALSE(button->icon().isNull()) << row.id;
  }
  EXPECT_EQ(Find<QPushButton>(1067)->text(), "settings...");
  EXPECT_EQ(Find<QCheckBox>(1068)->toolTip(), "Set crop by mouse");
  EXPECT_EQ(Find<QCheckBox>(1066)->text(), "bind");
  for (int id : {1002, 1017, 1021, 1033, 1036, 1034, 1035, 1000, 1024})
    EXPECT_NE(Find<QLineEdit>(id), nullptr) << id;
  for (int id : {1044, 1045, 1048, 1049, 1050, 1051, 1052, 1053, 1046, 1054, 1055})
    EXPECT_NE(Find<QLabel>(id), nullptr) << id;
}

// The offsets and crop corners are named beside their fields, and their
// tips say which way a positive value moves the picture.
TEST_F(DialogTest, OffsetAndCropFieldsAreNamedAndSayWhichWayTheyMove) {
  Start();
  const std::map<int, QString> names = {{1033, "X1"}, {1036, "Y1"},   {1034, "X2"},
                                        {1035, "Y2"}, {1074, "rows"}, {1076, "columns"}};
  for (const auto& [id, name] : names) {
    // The lookup is by QWidget because the ids mix two classes: 1033 to 1036 are line edits, 1074
    // and 1076 are spin boxes.
    QWidget* field = dialog->findChild<QWidget*>(QStringLiteral("id_%1").arg(id));
    ASSERT_NE(field, nullptr) << id;
    QString label;
    // The label is found through its buddy, not its text, so a label that reads "X1" but is tied
    // to another field still fails. A field with no label leaves the string empty and fails as
    // well.
    for (QLabel* l : dialog->findChildren<QLabel*>())
      if (l->buddy() == field) label = l->text();
    EXPECT_EQ(label, name) << id;
    EXPECT_FALSE(field->toolTip().isEmpty()) << id;
  }
  EXPECT_TRUE(Find<QSpinBox>(1074)->toolTip().contains("up by this many rows (down when negative)"));
  EXPECT_TRUE(Find<QSpinBox>(1076)->toolTip().contains("right by this many columns (left when negative)"));
}

TEST_F(DialogTest, CombosSlidersAndSpinsStartAsTheTableSays) {
  Start();
  struct Row {
    int id;
    QStringList items;
    QString initial;
  };
  // The order of the items matters as much as their text, since other tests select by index: in
  // 1011 index 1 is "No result window", and in 1042 index 3 is "200%".
  const Row rows[] = {{1012, {"YUV", "Y", "U", "V"}, "YUV"},
                      {1011, {"No visualisation", "No result window", "Comparison", "Subtraction"}, "Subtraction"},
                      {1037, {"Not use", "Normal", "Inverse"}, "Not use"},
                      {1042, {"25%", "50%", "100%", "200%"}, "100%"}};
  for (const Row& row : rows) {
    auto* combo = Find<QComboBox>(row.id);
    ASSERT_NE(combo, nullptr) << row.id;
    QStringList items;
    for (int k = 0; k < combo->count(); ++k) items << combo->itemText(k);
    EXPECT_EQ(items, row.items) << row.id;
    EXPECT_EQ(combo->currentText(), row.initial) << row.id;
  }
  for (int id : {1018, 1059}) {
    EXPECT_EQ(Find<QSlider>(id)->minimum(), 0);
    EXPECT_EQ(Find<QSlider>(id)->maximum(), 1000);
  }
  // This range holds while no pair is open. Once both sources are open it shrinks to half the
  // picture, as the test of the second drop checks.
  for (int id : {1074, 1076}) {
    EXPECT_EQ(Find<QSpinBox>(id)->minimum(), -1000);
    EXPECT_EQ(Find<QSpinBox>(id)->maximum(), 1000);
    EXPECT_EQ(Find<QSpinBox>(id)->value(), 0);
  }
  // Nothing to compare yet: the second source, the graphs and the
  // transport wait, also once the settings are read.
  LoadSettings();
  for (int id : {1003, 1004, 1019, 1005}) EXPECT_FALSE(Find<QPushButton>(id)->isEnabled()) << id;
  EXPECT_TRUE(Find<QPushButton>(1001)->isEnabled());
}

TEST_F(DialogTest, SystemMenuHoldsTheProgramsItemsInOrder) {
  Start();
  QStringList texts;
  QList<int> ids;
  for (QAction* action : dialog->SystemMenu()->actions()) {
    // Separators carry no command, so they are left out to keep texts and ids in step: entry k of
    // one list belongs to entry k of the other, as "Align windows" to 32.
    if (action->isSeparator()) continue;
    texts << action->text();
    ids << action->data().toInt();
  }
  EXPECT_EQ(texts, QStringList({"Align windows", "Settings...", "Task list...", "Close both streams",
                                "Close second stream", "About Veloran Video Sablemere"}));
  EXPECT_EQ(ids, QList<int>({32, 16, 112, 96, 128, 64}));
}

TEST_F(DialogTest, AYuvFirstSourceOpensRawWithoutAQuestion) {
  Start();
  LoadSettings();
  const std::string path = RawFile("clip.yuv");
  dialog->OpenFirstSource(QString::fromStdString(path), "yuv", false);
  Settle();
  // The extension "yuv" alone settles that the file is raw. A file that no media source takes,
  // such as the .bin one in the last test, does lead to a question.
  EXPECT_TRUE(prompter.questions.isEmpty());
  EXPECT_EQ(Find<QLineEdit>(1002)->text().toStdString(), path);
  EXPECT_EQ(Find<QLabel>(1046)->text(), "352 x 288");
  EXPECT_EQ(Find<QLabel>(1055)->text(), "YV12 (Y, V, U)");
  EXPECT_TRUE(Find<QPushButton>(1003)->isEnabled());
  // One source is not enough to run: it enables the button that opens the second source, and Run
  // waits for that one.
  EXPECT_FALSE(Find<QPushButton>(1005)->isEnabled());
}

TEST_F(DialogTest, TheFormatOfARawSourceIsShownByItsPlanesOrder) {
  for (auto [stored, shown] : {std::pair{"YV12", "YV12 (Y, V, U)"}, {"YV12 R", "I420 (Y, U, V)"}}) {
    SCOPED_TRACE(stored);
    // Each case needs a fresh dialog and session, so the fixture is torn down and started by hand.
    // TearDown therefore runs before the first Start and once more when the framework ends the
    // test, and must bear both.
    TearDown();
    Start();
    SablemereSettings s;
    // The stored settings are read first so that only the media type changes, and saved before
    // LoadSettings, which is where the dialog takes them up.
    ASSERT_TRUE(LoadSablemereSettings(&s));
    s.mediaType = stored;
    ASSERT_TRUE(SaveSettings(s));
    LoadSettings();
    dialog->OpenFirstSource(QString::fromStdString(RawFile("clip.yuv")), "yuv", false);
    Settle();
    // The session keeps the stored code and only the label is translated: "YV12 R" stays as it is
    // in the state and reads "I420 (Y, U, V)" on the dialog, with U before V.
    EXPECT_EQ(session->State().mediaType, stored);
    EXPECT_EQ(Find<QLabel>(1055)->text(), shown);
  }
}

TEST_F(DialogTest, DroppedFilesOpenByTheirWholePath) {
  struct Case {
    const char* name;
    std::vector<std::string> dropped;  // "" stands for a folder
    int opened;                         // index of the file that opens, -1 none
  };
  const Case cases[] = {{"uyvy file", {"deep/picture.uyvy"}, 0},
                        {"folder", {""}, -1},
                        {"folder then files", {"", "first.yuv", "second.yuv"}, 1},
                        {"missing file", {"gone.yuv"}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Start();
    LoadSettings();
    // The subfolder must exist before RawFile writes "deep/picture.uyvy" into it. Creating it
    // again does no harm when it is already there.
    std::filesystem::create_directories(folder.File("deep"));
    QList<QUrl> urls;
    std::vector<std::string> paths;
    for (const std::string& name : c.dropped) {
      std::string path = name.empty() ? folder.Path() : folder.File(name);
      // A folder needs no file, and "gone.yuv" gets a path but no file behind it, which makes it
      // the missing one.
      if (!name.empty() && name != "gone.yuv") RawFile(name);
      // Every dropped entry adds a path, folders too, so the indexes match the case's list: with a
      // folder, first.yuv and second.yuv, opened = 1 means first.yuv.
      paths.push_back(path);
      urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    Drop(urls);
    // An empty string means that no source opened. The index is converted only when it is not
    // negative, since -1 as a size_t would reach far outside the vector.
    const std::string want = c.opened < 0 ? "" : paths[static_cast<size_t>(c.opened)];
    EXPECT_EQ(session->State().file1, want);
    EXPECT_TRUE(prompter.questions.isEmpty());
    if (c.opened >= 0) {
      // Despite the name, the value is the whole path with the file name, not the folder that
      // holds it.
      EXPECT_EQ(dialog->FirstPathFolder().toStdString(), want);
    }
  }
}

TEST_F(DialogTest, ASecondDropOpensTheSecondSource) {
  Start();
  LoadSettings();
  const std::string first = RawFile("a.yuv"), second = RawFile("b.yuv");
  // The same drop handler serves both sources: with nothing open the file becomes the first
  // source, and with the first one open the next file becomes the second.
  Drop({QUrl::fromLocalFile(QString::fromStdString(first))});
  Drop({QUrl::fromLocalFile(QString::fromStdString(second))});
  EXPECT_EQ(session->State().file2, second);
  EXPECT_EQ(dialog->SecondPathFolder().toStdString(), second);
  EXPECT_TRUE(Find<QPushButton>(1005)->isEnabled());
  EXPECT_TRUE(windows.Exists(SablemereWindows::kResult));
  // The offsets may move half the picture now.
  EXPECT_EQ(Find<QSpinBox>(1074)->maximum(), kH / 2);
  EXPECT_EQ(Find<QSpinBox>(1076)->minimum(), -kW / 2);
}

TEST_F(DialogTest, OffsetsSetTheCropToWhatBothPicturesCover) {
  Start();
  LoadSettings();
  OpenBoth();
  // Four rows up and six columns left on a 352 x 288 picture leave X2 at 352 - 6 - 1 = 345 and Y2
  // at 288 - 4 - 1 = 283. The corners are the last pixels inside the crop, hence the extra 1.
  Find<QSpinBox>(1074)->setValue(4);
  Find<QSpinBox>(1076)->setValue(-6);
  Settle();
  EXPECT_EQ(Find<QComboBox>(1037)->currentText(), "Normal");
  EXPECT_EQ(Find<QLineEdit>(1033)->text(), "0");
  EXPECT_EQ(Find<QLineEdit>(1036)->text(), "1");
  EXPECT_EQ(Find<QLineEdit>(1034)->text(), "345");
  EXPECT_EQ(Find<QLineEdit>(1035)->text(), "283");
  // The fields alone would not prove that the crop reached the session, so its state is compared
  // too. Mode 1 is the index of "Normal" in the crop combo.
  const SessionState s = session->State();
  EXPECT_EQ(s.cropMode, 1);
  EXPECT_EQ(s.cropTexts.x2, "345");
  EXPECT_EQ(s.cropTexts.y2, "283");
  // Back to no offset: no crop.
  Find<QSpinBox>(1074)->setValue(0);
  Find<QSpinBox>(1076)->setValue(0);
  Settle();
  EXPECT_EQ(Find<QComboBox>(1037)->currentText(), "Not use");
}

TEST_F(DialogTest, SourcesSeenOpenLateLeaveACropSetSinceAlone) {
  Start();
  LoadSettings();
  // The session holds still while the dialog learns that both sources are
  // open; a crop set in the meantime (as a task list or a script would) is
  // newer than the state the dialog saw, and must stay.
  std::promise<void> gate;
  // A shared_future can be copied, so the job posted below holds its own copy and does not depend
  // on this local variable.
  std::shared_future<void> held = gate.get_future().share();
  dialog->OpenFirstSource(QString::fromStdString(RawFile("a.yuv")), "yuv", false);
  dialog->OpenSecondSource(QString::fromStdString(RawFile("b.yuv")), "yuv", false);
  // The order is what the test is about: the job is posted after both opens and before the crop.
  // The session stops here with the sources open, and the crop waits behind it while the dialog
  // catches up.
  session->Post([held] { held.wait(); });
  const CropTexts crop{"16", "8", "96", "64"};
  session->SetCrop(kCropNormal, crop);
  // The second path field filling up is the sign that the dialog has seen both sources open. The
  // wait runs the event loop, without which the dialog would learn nothing, and gives up after 20
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Find<QLineEdit>(1017)->text().isEmpty(); }, 20000));
  // From here the session takes up the crop. Had the dialog answered the opened sources by sending
  // its own "Not use", the checks below would find that instead of 16, 8, 96, 64.
  gate.set_value();
  Settle();
  const SessionState s = session->State();
  EXPECT_EQ(s.cropMode, kCropNormal);
  EXPECT_EQ(s.cropTexts, crop);
  EXPECT_EQ(Find<QComboBox>(control_id::kCrop)->currentIndex(), kCropNormal);
}

TEST_F(DialogTest, AfterTheSecondSourcesIndexEveryControlComesBack) {
  Start();
  // Captions set during indexing go to the dialog's title, so the title check below can tell
  // whether the plain caption came back at the end.
  sessionPrompter->SetCaptionSetter([this](const QString& caption) { dialog->setWindowTitle(caption); });
  LoadSettings();
  for (const char* name : {"first.avi", "second.mpg"}) std::ofstream(folder.File(name)) << "media";
  dialog->OpenFirstSource(QString::fromStdString(folder.File("first.avi")), "avi", false);
  dialog->OpenSecondSource(QString::fromStdString(folder.File("second.mpg")), "mpg", false);
  Settle();
  // Both conditions are needed: the end of indexing is read from the session, while the message
  // reaches the prompter on its own path and may come later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session->State().indexing && !prompter.messages.isEmpty(); }, 20000));
  Settle();
  // The whole list is compared, so a message for the first stream, or a second copy of this one,
  // would fail the test.
  EXPECT_EQ(prompter.messages, QStringList({"Inxexing of second stream complete!"}));
  EXPECT_EQ(prompter.icons, std::vector<MessageIcon>({MessageIcon::kInformation}));
  EXPECT_EQ(dialog->windowTitle(), "Veloran Video Sablemere");
  for (int id : {1005, 1065, 1031, 1062, 1063, 1030, 1040, 1011, 1012, 1042, 1037, 1066, 1074, 1076, 1018, 1059})
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("id_%1").arg(id))->isEnabled()) << id;
}

TEST_F(DialogTest, ASecondSourceOfAnotherSizeIsRefused) {
  Start();
  LoadSettings();
  dialog->OpenFirstSource(QString::fromStdString(RawFile("a.yuv")), "yuv", false);
  const std::string other = folder.File("other.mp4");
  std::ofstream(other) << "media";
  dialog->OpenSecondSource(QString::fromStdString(other), "mp4", false);
  Settle();
  ASSERT_EQ(prompter.messages, QStringList({"VideoSize of Source 1 not equal VideoSize of Source 2!"}));
  EXPECT_EQ(prompter.icons, std::vector<MessageIcon>({MessageIcon::kError})) << "a refusal is an error";
  // The refused file leaves no trace in the session, the first source stays, and the button for
  // the second remains enabled so that another file can be chosen.
  EXPECT_TRUE(session->State().file2.empty());
  EXPECT_TRUE(Find<QPushButton>(1003)->isEnabled());
  EXPECT_FALSE(windows.Exists(SablemereWindows::kResult));
}

TEST_F(DialogTest, WithoutAMetricEitherOpenButtonSaysSoAndOpensNothing) {
  struct Case {
    const char* name;
    std::string metrics;
    bool listMissing;
  };
  // There are two ways to have no metric: the settings name none that is known, or they name PSNR
  // but the folder given to Start holds no list to find it in.
  const Case cases[] = {{"nothing selected", ";Unknown;", false}, {"Metrics.ini missing", ";PSNR;", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    TempDir empty;
    Start(c.metrics, c.listMissing ? empty.Path() : QUALITYCMP_PLUGIN_DIR);
    LoadSettings();
    // The prompter has a valid file ready, so an open that went ahead in spite of the missing
    // metric would get as far as asking and leave a filter in the record.
    prompter.answer = QString::fromStdString(RawFile("a.yuv"));
    EXPECT_EQ(Find<QComboBox>(1020)->count(), 0);
    QTest::mouseClick(Find<QPushButton>(1001), Qt::LeftButton);
    EXPECT_EQ(prompter.messages, QStringList({"Not metrics selected! Select metric in settings."}));
    EXPECT_TRUE(prompter.openFilters.isEmpty());
    // With no first source this button is disabled, and a disabled button ignores clicks. It is
    // enabled by force so that the click reaches the handler's own check.
    Find<QPushButton>(1003)->setEnabled(true);
    QTest::mouseClick(Find<QPushButton>(1003), Qt::LeftButton);
    // Two equal messages, one for each click. The record is emptied at the end of the round
    // because the next case expects to count from one again.
    EXPECT_EQ(prompter.messages, QStringList(2, "Not metrics selected! Select metric in settings."));
    EXPECT_TRUE(prompter.openFilters.isEmpty());
    prompter.messages.clear();
  }
}

TEST_F(DialogTest, TheOpenButtonsAskWithTheirFilters) {
  Start();
  LoadSettings();
  // Without a selected metric the buttons would only show a message and never ask for a file.
  ASSERT_EQ(Find<QComboBox>(1020)->currentText(), "PSNR");
  prompter.answer = QString::fromStdString(RawFile("a.yuv"));
  QTest::mouseClick(Find<QPushButton>(1001), Qt::LeftButton);
  Settle();
  prompter.answer = QString::fromStdString(RawFile("b.yuv"));
  QTest::mouseClick(Find<QPushButton>(1003), Qt::LeftButton);
  Settle();
  EXPECT_EQ(prompter.openFilters, QStringList({" Source 1 (*.*)", " Source 2 (*.*)"}));
  EXPECT_EQ(session->State().file2, folder.File("b.yuv"));
  // Each asks again where its last choice was.
  QTest::mouseClick(Find<QPushButton>(1001), Qt::LeftButton);
  Settle();
  // The first two questions start with an empty place, as neither source had a choice yet. The
  // third starts at a.yuv although b.yuv was chosen last, so each source remembers its own choice.
  EXPECT_EQ(prompter.starts, QStringList({"", "", QString::fromStdString(folder.File("a.yuv"))}));
}

TEST_F(DialogTest, TheCommandLineFileOpensAtTheFirstPaintAndAMissingOneDoesNothing) {
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case& c : {Case{"present", true}, Case{"missing", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    Start();
    const std::string path = c.exists ? RawFile("cmd.yuv") : folder.File("absent.yuv");
    // LoadSettings is not called here on purpose: showing the dialog must both read the settings
    // and open the file, and the file has to be set before that.
    dialog->SetCommandLineFile(QString::fromStdString(path));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Exposure does not mean that the paint handler has finished, so the event loop gets 50 ms
    // more before the session is waited for.
    QTest::qWait(50);
    Settle();
    EXPECT_EQ(session->State().file1, c.exists ? path : "");
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(prompter.questions.isEmpty());
    // The one metric in the combo proves that the settings were read in both cases, so a missing
    // file does not stop the rest of the start.
    EXPECT_EQ(Find<QComboBox>(1020)->count(), 1);  // the settings were read
  }
}

TEST_F(DialogTest, RunAndPauseTakeTurnsAndSetTheControls) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  QTest::mouseClick(Find<QPushButton>(1005), Qt::LeftButton);
  // These checks follow the click with no Settle between, so the click itself must swap the
  // buttons and lock the controls. After Pause they are checked only once things have settled.
  EXPECT_TRUE(Find<QPushButton>(1005)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(1006)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(1001)->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(1011)->isEnabled());
  QTest::mouseClick(Find<QPushButton>(1006), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(Find<QPushButton>(1005)->isHidden());
  EXPECT_TRUE(Find<QPushButton>(1006)->isHidden());
  EXPECT_TRUE(Find<QPushButton>(1001)->isEnabled());
}

TEST_F(DialogTest, APairPlayedToItsEndShowsRunAndKeepsTheGraphButtonsUntilARewind) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  EXPECT_TRUE(Find<QPushButton>(1004)->isEnabled());
  // The short pair plays to its end and pauses there before the dialog
  // sees any state of the run: it must still end showing Run.
  const int64_t pairs = session->State().pairsComputed;
  QTest::mouseClick(Find<QPushButton>(1005), Qt::LeftButton);
  // The loop sleeps instead of running the event loop, so that no state of the run reaches the
  // dialog before the end. More than pairs + 1 asks for at least two new pairs, so the hold from
  // before the run does not count. It gives up after 4000 x 5 ms = 20 seconds.
  for (int k = 0; k < 4000 && !(session->State().held && session->State().pairsComputed > pairs + 1); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Settle();
  EXPECT_FALSE(Find<QPushButton>(1005)->isHidden());
  EXPECT_TRUE(Find<QPushButton>(1006)->isHidden());
  EXPECT_FALSE(Find<QPushButton>(1004)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(1019)->isEnabled());
  // The rewind button is what gives the graph buttons back; the end of the run alone leaves them
  // disabled.
  QTest::mouseClick(Find<QPushButton>(1065), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Find<QPushButton>(1004)->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(1019)->isEnabled());
}

TEST_F(DialogTest, AStepWhosePairIsDoneBeforeTheDialogLooksGivesTheButtonsBack) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  for (int id : {1031, 1062, 1063}) {
    SCOPED_TRACE(id);
    const int64_t pairs = session->State().pairsComputed;
    QTest::mouseClick(Find<QPushButton>(id), Qt::LeftButton);
    // Sleeping again keeps the dialog from seeing the busy state at all. One new pair is enough
    // for a step, so the limit is pairs, not pairs + 1.
    for (int k = 0; k < 4000 && !(!session->State().busy && session->State().pairsComputed > pairs); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Settle();
    EXPECT_TRUE(Find<QPushButton>(1031)->isEnabled());
  }
}

TEST_F(DialogTest, VisualisationShowsAndHidesTheWindows) {
  Start();
  LoadSettings();
  windows.exists = {1, 2};
  OpenBoth();
  using W = SablemereWindows;
  struct Case {
    int mode;
    bool sources, result;
  };
  // The mode is the index in the combo. Starting from "Subtraction", which is 3, the order 0, 1,
  // 2, 3 makes every round a real change; setting the index it already has would emit no signal
  // and run no handler.
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}, Case{3, true, true}}) {
    SCOPED_TRACE(c.mode);
    Find<QComboBox>(1011)->setCurrentIndex(c.mode);
    EXPECT_EQ(windows.shown[W::kFirst], c.sources);
    EXPECT_EQ(windows.shown[W::kSecond], c.sources);
    EXPECT_EQ(windows.shown[W::kResult], c.result);
    EXPECT_EQ(Find<QComboBox>(1042)->isEnabled(), c.mode != 0);
    EXPECT_EQ(Find<QComboBox>(1012)->isEnabled(), c.mode != 0);
  }
  Find<QComboBox>(1042)->setCurrentIndex(3);
  EXPECT_EQ(windows.scale[W::kFirst], 2.0);
  EXPECT_EQ(windows.scale[W::kResult], 2.0);
}

TEST_F(DialogTest, CropByMouseGoesToTheResultWindowOnly) {
  Start();
  LoadSettings();
  windows.exists = {1, 2};
  OpenBoth();
  // The plane is moved away from "YUV" first, so that the return to "YUV" checked below can only
  // come from switching on crop by mouse.
  Find<QComboBox>(1012)->setCurrentIndex(2);  // "U"
  Find<QComboBox>(1037)->setCurrentIndex(1);
  ASSERT_TRUE(Find<QCheckBox>(1068)->isEnabled());
  Find<QCheckBox>(1068)->setChecked(true);
  EXPECT_TRUE(windows.cropMode[SablemereWindows::kResult]);
  EXPECT_FALSE(windows.cropMode[SablemereWindows::kFirst]);
  EXPECT_EQ(Find<QComboBox>(1012)->currentText(), "YUV");
  // A drag in the "Result" window; the source windows have no point.
  windows.starts[SablemereWindows::kResult] = QPoint(50, 25);
  windows.ends[SablemereWindows::kResult] = QPoint(120, 90);
  dialog->CropStarted();
  dialog->CropMoved();
  Settle();
  EXPECT_EQ(Find<QLineEdit>(1033)->text(), "50");
  EXPECT_EQ(Find<QLineEdit>(1036)->text(), "25");
  EXPECT_EQ(Find<QLineEdit>(1034)->text(), "120");
  EXPECT_EQ(Find<QLineEdit>(1035)->text(), "90");
  EXPECT_EQ(session->State().cropTexts.x2, "120");
  // "Not use" switches it off.
  Find<QComboBox>(1037)->setCurrentIndex(0);
  EXPECT_FALSE(Find<QCheckBox>(1068)->isChecked());
  EXPECT_FALSE(windows.cropMode[SablemereWindows::kResult]);
}

TEST_F(DialogTest, AltDigitsRaiseTheWindowsAndAlignStacksThem) {
  Start();
  windows.exists = {1, 2, 3};
  windows.at = {{1, QPoint(0, 0)}, {2, QPoint(150, 0)}, {3, QPoint(350, 0)}};
  dialog->show();
  dialog->activateWindow();
  // Key events need the active window, so the test stops here if the dialog does not become
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  for (int n = 1; n <= 3; ++n) QTest::keyClick(dialog.get(), static_cast<Qt::Key>(Qt::Key_0 + n), Qt::AltModifier);
  EXPECT_EQ(windows.raised, std::vector<int>({1, 2, 3}));
  // The first window is the anchor: the other two move to its place wherever it stands, and it is
  // raised last so that it ends up on top.
  windows.at[1] = QPoint(40, 60);
  dialog->SystemCommand(CSablemereDlg::kMenuAlign);
  EXPECT_EQ(windows.at[2], QPoint(40, 60));
  EXPECT_EQ(windows.at[3], QPoint(40, 60));
  EXPECT_EQ(windows.raised.back(), 1);
}

TEST_F(DialogTest, EnterDoesNothingAndCloseSavesTheWindowState) {
  Start();
  LoadSettings();
  OpenBoth();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // In a Qt dialog Enter can press a default button and so close it or start something; here the
  // dialog has to stay open.
  QTest::keyClick(dialog.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  // The mode is changed after the settings were loaded, so a stored 1 can only have been written
  // by closing.
  Find<QComboBox>(1011)->setCurrentIndex(1);
  dialog->close();
  Settle();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(session->State().file1.empty());  // closed with its index files
  SablemereSettings stored;
  ASSERT_TRUE(LoadSablemereSettings(&stored));
  EXPECT_EQ(stored.visualisationMode, 1);
  EXPECT_EQ(stored.firstPathFolder, "");
}

TEST_F(DialogTest, HelpOpensThePageBesideTheProgramOrSaysWhereItIs) {
  Start();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  const QString page = QString::fromStdString(folder.File("Sablemere.html"));
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  // With no page on disk nothing is handed to the desktop at all; the message gives the full path
  // where the page is expected.
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].startsWith("The help page Sablemere.html is not found")) << prompter.messages[0].toStdString();
  EXPECT_TRUE(prompter.messages[0].endsWith(page)) << "where it belongs";

  std::ofstream(folder.File("Sablemere.html")) << "<html></html>";
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  // The size must be asserted before the first entry is read, as an empty list would make the next
  // line read outside it.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(page));
  EXPECT_EQ(prompter.messages.size(), 1) << "shown: nothing to say";

  // Nothing on the desktop opens it: the user is told where it is.
  openUrlWorks = false;
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(prompter.messages.size(), 2);
  EXPECT_TRUE(prompter.messages[1].startsWith("No program opened the help page")) << prompter.messages[1].toStdString();
  EXPECT_TRUE(prompter.messages[1].endsWith(page));
}

TEST_F(DialogTest, ALeftDragMovesTheDialog) {
  Start();
  dialog->move(100, 100);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // The place is read after the window is exposed, because the window system may put it somewhere
  // other than the requested 100, 100.
  const QPoint before = dialog->frameGeometry().topLeft();
  QWidget* area = dialog.get();
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // The move is built by hand to carry the left button as held, with NoButton as the one that
  // changed, as Qt reports a drag. From (5, 5) to (35, 25) it gives the expected shift of 30 and
  // 20.
  QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), area->mapToGlobal(QPointF(35, 25)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(35, 25));
  EXPECT_EQ(dialog->frameGeometry().topLeft() - before, QPoint(30, 20));
}

// A place stored on a larger display puts the dialog wholly on this screen.
TEST_F(DialogTest, TheStoredPlaceOffTheScreenIsBroughtOntoIt) {
  Start();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  SablemereSettings stored;
  LoadSablemereSettings(&stored);
  // Only 60 pixels remain to the right and 40 below the stored corner, so the dialog would stick
  // out on both sides if it were placed there unchanged.
  stored.left = area.right() - 60;
  stored.top = area.bottom() - 40;
  ASSERT_TRUE(SaveWindowState(stored));
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // The settings are read after the dialog is shown, since the size of its frame, which must fit
  // on the screen too, is known only then.
  LoadSettings();
  EXPECT_TRUE(area.contains(dialog->frameGeometry())) << dialog->frameGeometry().x() << ","
                                                      << dialog->frameGeometry().y() << " in " << area.width()
                                                      << " x " << area.height();
}

TEST_F(DialogTest, TheRawQuestionIsAskedOnTheWindowThreadAndNotAfterClosing) {
  Start();
  LoadSettings();
  const std::string odd = folder.File("clip.bin");  // no media source takes it
  dialog->OpenFirstSource(QString::fromStdString(odd), "bin", false);
  Settle();
  EXPECT_EQ(prompter.questions, QStringList({"Can't open file! Open it how RAW data?"}));
  EXPECT_TRUE(session->State().file1.empty());  // answered No
  // A closing program asks nothing more, and the session does not wait.
  sessionPrompter->Close();
  dialog->OpenFirstSource(QString::fromStdString(odd), "bin", false);
  Settle();
  EXPECT_EQ(prompter.questions.size(), 1);
}

}  // namespace
}  // namespace sablemere_dlg_test
