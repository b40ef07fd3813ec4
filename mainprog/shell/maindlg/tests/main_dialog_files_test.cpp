/*
 * Drives MainDialogFiles through opening, failing and closing files with a scripted engine and a
 * recording surface in place of the real ones. OpenMediaFile checks the path, finds or creates an
 * index and asks the engine to open; the result comes later, when a test calls OnOpened in the
 * engine's place. Only then does a file count as open, or is the failure reported and the
 * temporary index removed. Real files in two temporary folders show what is left on disk after
 * each step.
 */
#include "mainprog/shell/maindlg/main_dialog_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "mp4demux/mp4_refusals.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// An engine that records what it is asked and knows which files are index
// files (and the media file each names).
struct ScriptedEngine : ShellEngine {
  HRESULT MediaFileFromIndex(const std::string& path, std::string* media) override {
    // A path missing from the map is no index file, so a test must enter its index files here
    // before opening them.
    auto it = indexes.find(path);
    if (it == indexes.end()) return E_FAIL;
    *media = it->second;
    return S_OK;
  }
  // Only records the request and never answers it, which leaves the test free to look at the state
  // between the request and its OnOpened call.
  void Open(const std::string& index, const std::string& media, bool build) override {
    opens.push_back({index, media, build});
    // Looked up during the call because the temporary index may be gone by the time the test
    // checks.
    indexExistedAtOpen = fs::exists(index);
  }
  void Close() override { ++closes; }
  void SetUseClock(bool useClock) override { clocks.push_back(useClock); }

  struct OpenCall {
    std::string index, media;
    bool build;
  };
  std::map<std::string, std::string> indexes;
  std::vector<OpenCall> opens;
  std::vector<bool> clocks;
  int closes = 0;
  bool indexExistedAtOpen = false;
};

struct RecordingSurface : ShellSurface {
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    messages.push_back(text);
    captions.push_back(caption);
    icons.push_back(icon);
  }
  void SetBusy(bool b) override { busy = b; }
  void ResetChart() override { ++chartResets; }
  // The unnamed second argument is not recorded, so no test depends on it.
  void GoToFrame(int32_t index, bool, bool force) override { goTo.push_back({index, force}); }
  void UpdateInfoWindow(bool force) override { infoForced += force ? 1 : 0; }
  void RecentFilesChanged() override { ++recentChanges; }
  void UpdateControls() override { ++controlUpdates; }
  void ActivateWindows() override { ++activations; }

  std::vector<std::string> messages, captions;
  std::vector<MessageIcon> icons;
  std::vector<std::pair<int32_t, bool>> goTo;
  bool busy = false;
  int chartResets = 0, infoForced = 0, recentChanges = 0, controlUpdates = 0, activations = 0;
};

class MainDialogFilesTest : public testing::Test {
 protected:
  MainDialogFilesTest() {
    // Sends the temporary indexes to tmp_, apart from the media files in media_, so that an empty
    // tmp_ proves that no index was left behind.
    settings_.m_bUseCustomTmpDir = 1;
    settings_.m_strCustomTmpDir = tmp_.Path();
  }
  std::string MakeFile(const std::string& name) {
    const std::string path = media_.File(name);
    std::ofstream(path) << "data";
    return path;
  }
  bool TmpEmpty() const { return fs::is_empty(tmp_.Path()); }

  test_support::TempDir media_, tmp_;
  AppSettings settings_;
  ScriptedEngine engine_;
  RecordingSurface surface_;
  // Declared last because it takes pointers to the three members above: it is built after them and
  // destroyed before them and before the temporary folders.
  MainDialogFiles files_{&engine_, &surface_, &settings_};
};

TEST_F(MainDialogFilesTest, AMediaFileOpensWithATemporaryIndexDeletedOnClose) {
  const std::string clip = MakeFile("clip.m2v");
  // S_FALSE is a success code that means the open has started but its answer is still to come;
  // Opening() is true until then.
  ASSERT_EQ(files_.OpenMediaFile(clip), S_FALSE);
  EXPECT_TRUE(files_.Opening());
  EXPECT_FALSE(files_.FileOpen());
  EXPECT_TRUE(surface_.busy);
  ASSERT_EQ(engine_.opens.size(), 1u);
  EXPECT_EQ(engine_.opens[0].media, clip);
  EXPECT_TRUE(engine_.opens[0].build);
  EXPECT_TRUE(engine_.indexExistedAtOpen);
  // The index lies two levels below the chosen folder, since each temporary index gets a folder of
  // its own.
  EXPECT_EQ(fs::path(engine_.opens[0].index).parent_path().parent_path(), fs::path(tmp_.Path()));

  files_.OnOpened(S_OK, 1);
  EXPECT_TRUE(files_.FileOpen());
  EXPECT_FALSE(surface_.busy);
  EXPECT_EQ(files_.Index(), IndexKind::kTemporary);
  // A successful open hands the clock setting to the engine, jumps to frame 0 with force set and
  // refills the info window once.
  EXPECT_EQ(engine_.clocks, std::vector<bool>{true});
  EXPECT_EQ(surface_.goTo, (std::vector<std::pair<int32_t, bool>>{{0, true}}));
  EXPECT_EQ(surface_.infoForced, 1);
  EXPECT_EQ(settings_.m_strRecentFile[0], clip);
  EXPECT_TRUE(surface_.messages.empty());

  files_.CloseMediaFile();
  EXPECT_FALSE(files_.FileOpen());
  EXPECT_TRUE(files_.MediaPath().empty());
  EXPECT_TRUE(files_.IndexPath().empty());
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(MainDialogFilesTest, OpeningAnotherFileDeletesTheLastTemporaryIndex) {
  files_.OpenMediaFile(MakeFile("a.m2v"));
  files_.OnOpened(S_OK, 1);
  // Kept before the second open, which gives IndexPath() a new value.
  const std::string first = files_.IndexPath();
  files_.OpenMediaFile(MakeFile("b.m2v"));
  EXPECT_FALSE(fs::exists(first));
  files_.OnOpened(S_OK, 1);
  // One entry is left in the folder, which belongs to b; the one made for a went when b was
  // opened.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.Path()), fs::directory_iterator()), 1);
}

TEST_F(MainDialogFilesTest, AnIndexFileKeepsItsIndexAndAllowsSaveIndex) {
  const std::string clip = MakeFile("clip.m2v");
  const std::string index = MakeFile("clip.vlmix");
  // Makes the engine know clip.vlmix as an index that names clip.m2v.
  engine_.indexes[index] = clip;
  ASSERT_EQ(files_.OpenMediaFile(index), S_FALSE);
  ASSERT_EQ(engine_.opens.size(), 1u);
  EXPECT_EQ(engine_.opens[0].index, index);
  EXPECT_EQ(engine_.opens[0].media, clip);
  // The index already exists, so the engine is told not to build it, and no temporary one is
  // created.
  EXPECT_FALSE(engine_.opens[0].build);
  files_.OnOpened(S_OK, 1);
  EXPECT_EQ(files_.Index(), IndexKind::kUserIndex);
  // The stream kind is the second argument of OnOpened, kept for later queries.
  EXPECT_EQ(files_.StreamKind(), 1);
  // The recent list gets the path the user opened, here the index and not the media file it names.
  EXPECT_EQ(settings_.m_strRecentFile[0], index);
  files_.CloseMediaFile();
  // Closing deletes temporary indexes only; an index the user chose must survive.
  EXPECT_TRUE(fs::exists(index));
  EXPECT_TRUE(TmpEmpty());
}

TEST_F(MainDialogFilesTest, FailuresShowTheirMessageAndLeaveNothingOpen) {
  const std::string clip = MakeFile("clip.m2v");
  const std::string orphan = MakeFile("orphan.vlmix");
  // The index itself exists, but the media file it names was never created, so the message has to
  // give both paths.
  engine_.indexes[orphan] = media_.File("gone.m2v");
  struct Case {
    const char* name;
    std::string path;
    std::string message;
  } cases[] = {
      {"missing file", media_.File("none.m2v"), "Unable to open file.\n" + media_.File("none.m2v")},
      {"a folder", media_.Path(), "Unable to open file.\n" + media_.Path()},
      {"index naming a missing file", orphan,
       "Can't open the file.\nMedia file : " + media_.File("gone.m2v") + "\nIndex file : " + orphan +
           "\nThe system cannot find the file specified."},
  };
  for (const Case& c : cases) {
    surface_.messages.clear();
    // These failures are found before the engine is asked, so OpenMediaFile returns the error
    // itself and no OnOpened follows.
    EXPECT_TRUE(FAILED(files_.OpenMediaFile(c.path))) << c.name;
    EXPECT_EQ(surface_.messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(surface_.captions.back(), "Error");
    EXPECT_EQ(surface_.icons.back(), MessageIcon::kError);
    EXPECT_FALSE(files_.FileOpen() || files_.Opening()) << c.name;
    EXPECT_TRUE(files_.MediaPath().empty()) << c.name;
    EXPECT_TRUE(TmpEmpty()) << c.name;
  }
  EXPECT_TRUE(engine_.opens.empty());

  // There is no fallback to another folder when the custom one is missing: the open fails before
  // it reaches the engine.
  settings_.m_strCustomTmpDir = media_.File("no-such-dir");
  surface_.messages.clear();
  EXPECT_TRUE(FAILED(files_.OpenMediaFile(clip)));
  EXPECT_EQ(surface_.messages, std::vector<std::string>{"Unable to create the temporary index file."});
  EXPECT_TRUE(engine_.opens.empty());
}

// The temporary index is the program's own business: the message names the
// file and says why, never the temporary path.
TEST_F(MainDialogFilesTest, AnEngineFailureNamesTheFileAndWhyAndRemovesTheTemporaryIndex) {
  const std::string clip = MakeFile("clip.m2v");
  const std::string empty = media_.File("empty.m2v");
  // Creates a file of zero bytes. It gets the same code as the second case but another reason, so
  // the text depends on the file's size as well as on the result.
  std::ofstream(empty).close();
  struct Case {
    std::string path;
    HRESULT answer;
    std::string reason;
  } cases[] = {
      {clip, E_FAIL, "No picture of its video stream could be read."},
      {clip, VFW_E_UNSUPPORTED_STREAM, "It holds no stream the program reads."},
      {clip, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "Access is denied."},
      {clip, mp4demux::MP4_E_FILE_CUT, "The file is cut short: its sample table reaches past its end."},
      {clip, mp4demux::MP4_E_NO_MOVIE, "The file is cut short: it ends before its movie box."},
      {clip, mp4demux::MP4_E_FRAGMENTED, "The file is fragmented: the program does not read movie fragments."},
      {empty, VFW_E_UNSUPPORTED_STREAM, "The file is empty."},
  };
  for (const Case& c : cases) {
    surface_.messages.clear();
    files_.OpenMediaFile(c.path);
    // Checked before the answer arrives, to prove that there was a temporary index for the failure
    // to remove.
    const std::string index = files_.IndexPath();
    ASSERT_FALSE(index.empty());
    files_.OnOpened(c.answer, 0);
    EXPECT_EQ(surface_.messages, std::vector<std::string>{"Can't open the file.\nMedia file : " + c.path + "\n" + c.reason});
    EXPECT_FALSE(files_.FileOpen());
    EXPECT_FALSE(surface_.busy);
    EXPECT_TRUE(TmpEmpty());
    // A file enters the recent list only after it has opened, so a failed one leaves the list
    // empty.
    EXPECT_TRUE(settings_.m_strRecentFile[0].empty());
  }
}

TEST_F(MainDialogFilesTest, OnlyTheAnswerToTheLastOpenCounts) {
  const std::string a = MakeFile("a.m2v"), b = MakeFile("b.m2v");
  files_.OpenMediaFile(a);
  files_.OpenMediaFile(b);
  // OnOpened carries no path or request number, its second argument being the stream kind, so
  // answers are matched by their order. Two opens are waiting here, and the first answer must be
  // dropped or b would count as open too early.
  files_.OnOpened(S_OK, 1);  // a's answer: a was closed meanwhile
  EXPECT_FALSE(files_.FileOpen());
  EXPECT_TRUE(files_.Opening());
  files_.OnOpened(S_OK, 2);
  EXPECT_TRUE(files_.FileOpen());
  EXPECT_EQ(files_.MediaPath(), b);
  EXPECT_EQ(settings_.m_strRecentFile[0], b);
  // Only b is listed, because the dropped answer for a added nothing.
  EXPECT_TRUE(settings_.m_strRecentFile[1].empty());
}

TEST_F(MainDialogFilesTest, UseClockOffReachesThePlayerNowAndAtTheNextOpen) {
  files_.SetUseClock(false);
  // With no file open the choice is just remembered; the engine first hears of it after a
  // successful open, which accounts for the false in the list below.
  EXPECT_TRUE(engine_.clocks.empty());
  files_.OpenMediaFile(MakeFile("a.m2v"));
  files_.OnOpened(S_OK, 1);
  files_.SetUseClock(true);
  EXPECT_EQ(engine_.clocks, (std::vector<bool>{false, true}));
}

TEST_F(MainDialogFilesTest, AThousandCharacterPathOpensWhole) {
  std::string dir = media_.Path();
  while (dir.size() < 900) dir += "/" + std::string(100, 'd');
  fs::create_directories(dir);
  // The name fills the path up to 1000 characters: a folder path of 930 leaves 1000 - 930 - 1 = 69
  // for it, the 1 being the slash. The length is spread over nested folders because file systems
  // commonly limit a single name to 255 bytes.
  std::string path = dir + "/" + std::string(1000 - dir.size() - 1, 'f');
  ASSERT_EQ(path.size(), 1000u);
  std::ofstream(path) << "data";
  ASSERT_EQ(files_.OpenMediaFile(path), S_FALSE);
  files_.OnOpened(S_OK, 1);
  EXPECT_EQ(engine_.opens.at(0).media, path);
  EXPECT_EQ(files_.MediaPath(), path);
  EXPECT_EQ(settings_.m_strRecentFile[0], path);
}

TEST_F(MainDialogFilesTest, FiftyOpenCloseCyclesLeaveNoTemporaryFile) {
  const std::string clip = MakeFile("clip.m2v");
  for (int i = 0; i < 50; ++i) {
    files_.OpenMediaFile(clip);
    // Odd laps succeed and even laps fail, so CloseMediaFile also runs when the failure has
    // already closed everything.
    files_.OnOpened(i % 2 ? S_OK : E_FAIL, 1);
    files_.CloseMediaFile();
  }
  EXPECT_TRUE(TmpEmpty());
}

}  // namespace
