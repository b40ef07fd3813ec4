// Opening and closing streams through the navigator: which files run the
// index step, what a cancelled or refused open says and leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "mainprog/backend/frame_list.h"
#include "mainprog/backend/navigator.h"
#include "mainprog/backend/tests/engine_parts.h"
#include "mainprog/backend/tests/pelisk_components.h"
#include "mp4demux/mp4_refusals.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/test_data.h"

namespace {

using pelisk_test::EngineParts;

// Each test gets a fresh navigator wired to recording parts. The members' order matters: index is
// built from dir, and navigator takes addresses inside parts, so it comes last and is destroyed
// first.
class NavigatorOpen : public ::testing::Test {
 protected:
  NavigatorOpen() { navigator.SetEngine(&owner, parts.For()); }
  // Closing here happens while owner and parts still exist; members are destroyed only after this
  // body has run.
  ~NavigatorOpen() override { navigator.Close(); }

  // The same index path serves each call, so a second Open in one test meets the index left by the
  // first.
  HRESULT Open(const std::string& fixture, int32_t* kind) {
    return navigator.Open(index, test_support::TestDataPath(fixture), kind);
  }

  dshow_test::TempRegistry registry;
  pelisk_test::BuiltComponents components;
  test_support::TempDir dir;
  const std::string index = dir.File("stream.vlmix");
  EngineParts parts;
  pelisk_test::IndexingOwner owner;
  CMNavigator navigator{&parts.settings, nullptr, &parts.messages};
};

// The full path for a stream that needs an index: the owner is asked once, with the media and
// index names passed through unchanged, and the navigator ends up paused with frames and a
// duration.
TEST_F(NavigatorOpen, AMediaFileRunsTheIndexStepAndOpensPaused) {
  int32_t kind = 0;
  ASSERT_EQ(Open("ts_mpeg2_mp2.ts", &kind), S_OK);
  EXPECT_EQ(kind, kStreamMpeg);
  EXPECT_EQ(owner.indexSteps, 1);
  EXPECT_EQ(owner.mediaName, test_support::TestDataPath("ts_mpeg2_mp2.ts"));
  EXPECT_EQ(owner.indexName, index);
  EXPECT_TRUE(navigator.IsOpen());
  EXPECT_GT(navigator.GetFrameCount(), 0);
  EXPECT_GT(navigator.Duration(), 0);
  EXPECT_EQ(navigator.GetPlayerState(), kPlayerPaused);
  ASSERT_NE(parts.windows.Last(), nullptr);
  EXPECT_EQ(parts.windows.Last()->ShowCommand(), 5);
  std::string text;
  EXPECT_EQ(navigator.GetFileInfoText(&text), S_OK);
  EXPECT_NE(text.find("TS"), std::string::npos) << text;
}

TEST_F(NavigatorOpen, AnIndexFileOpensWithoutTheIndexStep) {
  int32_t kind = 0;
  ASSERT_EQ(Open("ves_mpeg2.m2v", &kind), S_OK);
  const int32_t count = navigator.GetFrameCount();
  navigator.Close();
  owner.mustBuild = false;
  std::string media;
  // The index itself stores the media name, which is enough to reopen the stream from the index
  // alone.
  ASSERT_EQ(CMNavigator::GetMediaFileFromIndex(index, &media), S_OK);
  EXPECT_EQ(media, test_support::TestDataPath("ves_mpeg2.m2v"));
  ASSERT_EQ(navigator.Open(index, media, &kind), S_OK);
  // The count covers both opens: still 1 means the second open ran no step.
  EXPECT_EQ(owner.indexSteps, 1);
  EXPECT_EQ(navigator.GetFrameCount(), count);
}

TEST_F(NavigatorOpen, AnMp4FileTakesItsListFromTheDemultiplexer) {
  int32_t kind = 0;
  ASSERT_EQ(Open("mp4_h264_aac.mp4", &kind), S_OK);
  EXPECT_EQ(kind, kStreamMp4);
  // An index path is passed here as well, but no index step runs for this kind.
  EXPECT_EQ(owner.indexSteps, 0);
  std::string text;
  EXPECT_EQ(navigator.GetFileInfoText(&text), S_OK);
  EXPECT_NE(text.find("MP4"), std::string::npos) << text;
}

TEST_F(NavigatorOpen, ACancelledIndexSaysSoAndKeepsTheGraphUntilClosed) {
  owner.answer = IDCANCEL;
  int32_t kind = 0;
  EXPECT_EQ(Open("ts_mpeg2_mp2.ts", &kind), E_FAIL);
  EXPECT_EQ(parts.messages.Texts(), std::vector<std::string>{"Warning...: Index creating canceled."});
  EXPECT_FALSE(navigator.IsOpen());
  // Unlike a refused file, a cancelled one leaves the player in place although IsOpen is false.
  // The caller has to call Close to let it go.
  EXPECT_NE(navigator.Player(), nullptr);
  navigator.Close();
  EXPECT_EQ(navigator.Player(), nullptr);
}

TEST_F(NavigatorOpen, AnUnreadableFileAnswersWithItsOwnError) {
  int32_t kind = 0;
  EXPECT_EQ(navigator.Open(index, dir.File("absent.ts"), &kind), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(navigator.Player(), nullptr);
  // The error travels in the return value alone; no message is shown for it.
  EXPECT_TRUE(parts.messages.Texts().empty());
}

TEST_F(NavigatorOpen, ARefusedFileLeavesNothingOpen) {
  int32_t kind = 0;
  EXPECT_EQ(Open("refuse.mkv", &kind), VFW_E_UNSUPPORTED_STREAM);
  EXPECT_EQ(navigator.Player(), nullptr);
  EXPECT_FALSE(navigator.IsOpen());
  // With no player the state reads as failed rather than paused, and PlayPause answers E_POINTER.
  EXPECT_EQ(navigator.GetPlayerState(), kPlayerFailed);
  EXPECT_EQ(navigator.PlayPause(), E_POINTER);
}

// MP4 files refused for what they are: a movie-first file cut inside its
// media data, a movie-last one cut before its movie box and one cut inside
// it, a fragmented one.
TEST_F(NavigatorOpen, CutAndFragmentedMp4FilesAreRefusedForWhatTheyAre) {
  const std::vector<uint8_t> whole = test_support::ReadTestData("mp4_h264_aac.mp4");  // movie last
  const std::string cutInMovie = dir.File("cut_in_movie.mp4");
  // Dropping the last 600 bytes cuts into the movie box, which ends this file. The stream is a
  // temporary, so the file is flushed and closed at the end of this statement, before the
  // navigator opens it.
  std::ofstream(cutInMovie, std::ios::binary)
      .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size() - 600));
  const std::pair<std::string, HRESULT> cases[] = {
      {test_support::TestDataPath("mp4demux/cut_faststart.mp4"), mp4demux::MP4_E_FILE_CUT},
      {test_support::TestDataPath("mp4demux/cut_before_movie.mp4"), mp4demux::MP4_E_NO_MOVIE},
      {cutInMovie, mp4demux::MP4_E_MOVIE_CUT},
      {test_support::TestDataPath("mp4demux/fragmented.mp4"), mp4demux::MP4_E_FRAGMENTED}};
  // There is no Close between the rounds: a refused open must leave the navigator ready for the
  // next file.
  for (const auto& [file, refusal] : cases) {
    int32_t kind = 0;
    EXPECT_EQ(navigator.Open(index, file, &kind), refusal) << file;
    EXPECT_EQ(navigator.Player(), nullptr) << file;
    EXPECT_FALSE(navigator.IsOpen()) << file;
  }
}

// A file whose movie box holds its first fragment opens with the pictures
// of the movie box, and a warning says how many fragments were left unread.
TEST_F(NavigatorOpen, AnMp4FileFragmentedAfterItsMovieBoxOpensWithAWarning) {
  int32_t kind = 0;
  ASSERT_EQ(Open("mp4demux/frag_keyframe.mp4", &kind), S_OK);
  EXPECT_EQ(kind, kStreamMp4);
  EXPECT_EQ(navigator.GetFrameCount(), 25);
  EXPECT_EQ(parts.messages.Texts(),
            std::vector<std::string>{"Warning: The file is fragmented: only the pictures in its movie box are shown. 3 "
                                     "movie fragments were left unread."});
  navigator.Close();
  ASSERT_EQ(Open("mp4_h264_aac.mp4", &kind), S_OK);
  // The list of texts keeps growing over both opens, so a size of 1 is the earlier warning and
  // nothing new.
  EXPECT_EQ(parts.messages.Texts().size(), 1u) << "a whole file opens without a word";
}

TEST_F(NavigatorOpen, AnIndexOfAnotherFileIsRefused) {
  int32_t kind = 0;
  ASSERT_EQ(Open("ves_mpeg2.m2v", &kind), S_OK);
  navigator.Close();
  owner.mustBuild = false;
  // The index on disk now belongs to ves_mpeg2.m2v, and opening a different media file with it has
  // to fail instead of showing wrong positions.
  EXPECT_EQ(Open("ts_mpeg2_mp2.ts", &kind), E_FAIL);
  EXPECT_FALSE(navigator.IsOpen());
}

TEST_F(NavigatorOpen, SurvivesAHundredOpenCloseCycles) {
  for (int cycle = 0; cycle < 100; ++cycle) {
    int32_t kind = 0;
    ASSERT_EQ(Open("mp4_h264_aac.mp4", &kind), S_OK) << cycle;
    // Cycles 0, 10, 20 and so on to 90 start playback, so ten of the closes meet a playing stream
    // and the others a paused one.
    if (cycle % 10 == 0) {
      ASSERT_EQ(navigator.PlayPause(), S_OK);
    }
    navigator.Close();
  }
}

TEST_F(NavigatorOpen, ClosingWhilePlayingStopsAtOnce) {
  int32_t kind = 0;
  ASSERT_EQ(Open("ts_h264_aac.ts", &kind), S_OK);
  ASSERT_EQ(navigator.PlayPause(), S_OK);
  // The clock starts after PlayPause, so only Close is timed.
  const auto start = std::chrono::steady_clock::now();
  navigator.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(navigator.Player(), nullptr);
}

TEST_F(NavigatorOpen, ASavedPictureReadsBackAsTheShownPicture) {
  int32_t kind = 0;
  ASSERT_EQ(Open("ves_mpeg2.m2v", &kind), S_OK);
  ASSERT_EQ(navigator.GoToFrame(5, true), S_OK);
  const std::string saved = dir.File("shown.bmp");
  ASSERT_EQ(navigator.SavePicture(saved), S_OK);
  const auto shown = parts.windows.Last()->Surface().Published();
  ASSERT_NE(shown, nullptr);
  // A 32-bit bottom-up bitmap of the published picture.
  std::ifstream file(saved, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Room for the 14-byte file header, the 40-byte info header and four bytes a pixel. This is
  // asserted first because the reads below index into the buffer unchecked.
  ASSERT_GE(bytes.size(), size_t(54) + size_t(shown->width) * size_t(shown->height) * 4);
  // The pixel data's offset is stored little-endian in bytes 10 to 13. The top byte is widened to
  // unsigned before the shift, since a value of 128 or more would reach the sign bit of an int.
  const uint32_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | uint32_t(bytes[13]) << 24;
  // Rows are stored from the bottom up, so the first row in the file is compared with the
  // picture's last. Every 37th column is sampled, and the fourth byte of a pixel is left out.
  const int bottomRow = shown->height - 1;
  for (int x = 0; x < shown->width; x += 37)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(bytes[offset + size_t(x) * 4 + size_t(c)], shown->Row(bottomRow)[x * 4 + c]) << x;
}

TEST_F(NavigatorOpen, EndOfStreamIsPostedAndPausesAgain) {
  int32_t kind = 0;
  ASSERT_EQ(Open("ves_mpeg2.m2v", &kind), S_OK);
  ASSERT_EQ(navigator.SetUseClock(false), S_OK);
  // Starting five pictures from the end keeps the run to the end short.
  ASSERT_EQ(navigator.GoToFrame(navigator.GetFrameCount() - 5, true), S_OK);
  ASSERT_EQ(navigator.PlayPause(), S_OK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (parts.owner.Count(EngineMessage::kEndOfStream) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // This catches both a timeout, which leaves 0, and an end reported twice.
  ASSERT_EQ(parts.owner.Count(EngineMessage::kEndOfStream), 1);
  EXPECT_EQ(navigator.PauseAndWait(10), S_OK);
  EXPECT_EQ(navigator.GetPlayerState(), kPlayerPaused);
}

}  // namespace
