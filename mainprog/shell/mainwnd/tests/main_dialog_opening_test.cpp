// Opening a file: the wait cursor while the engine works, and AVI files,
// whose splitter the engine makes by class.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "mainprog/backend/statistics_texts.h"
#include "mainprog/shell/maindlg/command_ids.h"
#include "mainprog/shell/mainwnd/class_components.h"
#include "mainprog/shell/mainwnd/tests/main_dialog_fixture.h"
#include "platform/gui/qt_string.h"
#include "tests/support/test_data.h"

namespace {

using namespace pelisk_cmd;
using pelisk_test::MainDialog;

bool WaitCursorShown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

bool CursorRestored() {
  return pelisk_test::Spin([] { return QApplication::overrideCursor() == nullptr; }, 10000);
}

TEST_F(MainDialog, TheWaitCursorShowsWhileAFileOpensWithTheControlsAsWithoutAFile) {
  const std::string garbage = tmp_.File("garbage.m2v");
  std::ofstream(garbage) << std::string(4096, 'x');
  struct Case {
    std::string path;
    bool opens;
  };
  const Case cases[] = {
      {test_support::TestDataPath("ves_mpeg2.m2v"), true},
      {garbage, false},  // refused by the engine, after the wait
      {test_support::TestDataPath("es_mpeg4.m4v"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    dialog_->OpenMediaFile(c.path);
    ASSERT_TRUE(dialog_->Files().Opening());
    EXPECT_TRUE(WaitCursorShown());
    for (int id : {kClose, kSaveIndex, kInfo}) EXPECT_FALSE(dialog_->Action(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog_->findChild<QPushButton*>("id_1013")->isEnabled());
    ASSERT_TRUE(WaitForOpen());
    EXPECT_EQ(dialog_->Files().FileOpen(), c.opens) << prompter_.texts.join("|").toStdString();
    if (c.opens) WaitForFields();
    EXPECT_TRUE(CursorRestored());
  }
}

TEST_F(MainDialog, TheWaitCursorGoesWhenAnOpenIsOvertakenByTheNextOrAClose) {
  dialog_->OpenMediaFile(test_support::TestDataPath("ves_mpeg2.m2v"));
  dialog_->OpenMediaFile(test_support::TestDataPath("es_mpeg4.m4v"));
  EXPECT_TRUE(WaitCursorShown());
  ASSERT_TRUE(WaitForOpen());
  ASSERT_TRUE(dialog_->Files().FileOpen());
  EXPECT_EQ(dialog_->Files().MediaPath(), test_support::TestDataPath("es_mpeg4.m4v"));
  WaitForFields();
  EXPECT_TRUE(CursorRestored());

  dialog_->OpenMediaFile(test_support::TestDataPath("ves_mpeg2.m2v"));
  dialog_->CloseMediaFile();
  EXPECT_TRUE(CursorRestored());
}

// The engine answers only the last of moves given while one runs: the
// cursor must not wait for the answers of the replaced ones.
TEST_F(MainDialog, TheWaitCursorGoesAfterMovesGivenFasterThanTheEngineAnswers) {
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("ves_mpeg2.m2v")));
  WaitForFields();
  ASSERT_TRUE(CursorRestored());
  for (int k = 0; k < 6; ++k) dialog_->RunCommand(kNextFrame);
  EXPECT_TRUE(WaitCursorShown());
  EXPECT_TRUE(CursorRestored());
}

TEST_F(MainDialog, AMissingFileNeverShowsTheWaitCursor) {
  dialog_->OpenMediaFile(tmp_.File("missing.m2v"));
  EXPECT_FALSE(dialog_->Files().Opening());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(prompter_.texts.size(), 1);
  EXPECT_TRUE(prompter_.texts[0].startsWith("Unable to open file.\n"));
}

// The program registers the splitter from beside itself when the class
// registry lacks it, as a fresh machine's does (this test's is empty).
TEST_F(MainDialog, AnAviFileOpensAndStepsOnceTheProgramHasRegisteredItsSplitter) {
  RegisterClassComponents(PELISK_PROGRAM_FOLDER);
  AppSettings settings = BaseSettings();
  settings.m_eNavigationMode = 1;  // stream order, as the packets are listed
  Make(settings);
  ASSERT_TRUE(OpenAndWait(test_support::TestDataPath("avi_xvid_bf1_mp3.avi"))) << prompter_.texts.join("|").toStdString();
  EXPECT_EQ(dialog_->Files().StreamKind(), 3);

  std::vector<int> sizes;  // of the video packets, in stream order
  for (const auto& row : test_support::ReadCsv("avi_xvid_bf1_mp3.avi.avipackets.csv"))
    if (row.size() > 4 && row[1] == "video") sizes.push_back(std::stoi(row[4]));
  ASSERT_GT(sizes.size(), 3u);
  for (int32_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(pelisk_test::Spin([&] { return Text(1007) == ToQString(FormatGroupedInt(index)); }, 10000))
        << "picture never shown";
    EXPECT_EQ(Text(1009), ToQString(FormatGroupedInt(sizes[index])));
    if (index == 0) {
      EXPECT_EQ(dialog_->findChild<QLabel*>("id_1015")->property("picture").toInt(), 131);
    }
    dialog_->RunCommand(kNextFrame);
  }
  EXPECT_TRUE(pelisk_test::Spin([&] { return Text(1007) == ToQString(FormatGroupedInt(3)); }, 10000));
  EXPECT_TRUE(CursorRestored());
  EXPECT_TRUE(prompter_.texts.isEmpty()) << prompter_.texts.join("|").toStdString();
}

// A file that is no stream, or holds nothing, is named with the reason; the
// temporary index the program made for it is not.
TEST_F(MainDialog, AFileThatIsNoStreamIsNamedWithWhyAndNoTemporaryPath) {
  const std::string text = tmp_.File("notes.txt"), empty = tmp_.File("empty.mpg");
  std::ofstream(text) << "Not a stream at all, just a few lines of text.\nAnd a second one.\n";
  std::ofstream(empty).close();
  const std::pair<std::string, const char*> cases[] = {{text, "It holds no stream the program reads."},
                                                       {empty, "The file is empty."}};
  for (const auto& [path, reason] : cases) {
    prompter_.texts.clear();
    prompter_.icons.clear();
    dialog_->OpenMediaFile(path);
    ASSERT_TRUE(WaitForOpen());
    EXPECT_FALSE(dialog_->Files().FileOpen());
    ASSERT_EQ(prompter_.texts.size(), 1) << prompter_.texts.join("|").toStdString();
    EXPECT_EQ(prompter_.texts[0], ToQString("Can't open the file.\nMedia file : " + path + "\n" + reason));
    EXPECT_EQ(prompter_.icons, std::vector<MessageIcon>{MessageIcon::kError}) << "a failure shows the error icon";
    EXPECT_FALSE(prompter_.texts[0].contains(QStringLiteral("vlx"))) << "a temporary index is named";
  }
}

// The engine's messages (navigator, graph, display, statistics file) show
// the icon each asks for: an error icon on a failure.
TEST_F(MainDialog, EngineMessagesShowTheIconTheyAskFor) {
  Notifier& engine = dialog_->Bridge();
  const MessageIcon icons[] = {MessageIcon::kError, MessageIcon::kWarning, MessageIcon::kInformation};
  for (MessageIcon icon : icons) engine.Message("Unsupported format.", "Error", icon);
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompter_.icons.size() == 3; }, 5000));
  EXPECT_EQ(prompter_.icons, std::vector<MessageIcon>(std::begin(icons), std::end(icons)));
  EXPECT_EQ(prompter_.texts, QStringList({"Unsupported format.", "Unsupported format.", "Unsupported format."}));
}

// FFmpeg's own "FMP4" code is none of those the MPEG-4 decoder takes, so no
// graph is built for such a file, and the refusal names the code.
TEST_F(MainDialog, AnAviFileOfACodeTheDecoderDoesNotTakeIsRefused) {
  RegisterClassComponents(PELISK_PROGRAM_FOLDER);
  const std::string path = test_support::TestDataPath("avi_mpeg4.avi");
  dialog_->OpenMediaFile(path);
  ASSERT_TRUE(WaitForOpen());
  EXPECT_FALSE(dialog_->Files().FileOpen());
  ASSERT_EQ(prompter_.texts.size(), 1);
  EXPECT_EQ(prompter_.texts[0], ToQString("Can't open the file.\nMedia file : " + path +
                                          "\nThe program does not decode its video format FMP4."));
  EXPECT_TRUE(CursorRestored());
}

}  // namespace
