// The debug log: off unless VELORAN_DEMUX_LOG names a directory of the
// user's own; then "demuxer.log" there, private to the user, never written
// through a symbolic link, and whole lines from any number of threads.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "mp4demux/mp4_cut_file.h"
#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/mp4_edits.h"
#include "tests/support/decimal_comma.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory and clears the variable before and after, so neither the
// caller's environment nor an earlier test can switch the log on.
class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array. It creates the
    // directory with mode 0700, which suits a log that refuses directories others can write to.
    char pattern[] = "/tmp/demuxlogXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    unsetenv("VELORAN_DEMUX_LOG");
  }
  void TearDown() override {
    unsetenv("VELORAN_DEMUX_LOG");
    fs::remove_all(dir_);
  }
  // Returns the whole log, or an empty string if there is no file. Most tests call it after the
  // session's scope has ended, when the log is closed.
  std::string Log() const {
    std::ifstream in(dir_ / "demuxer.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Call this before making a session, since the log is opened along with it.
  void PointAt(const fs::path& dir) { setenv("VELORAN_DEMUX_LOG", dir.c_str(), 1); }

  fs::path dir_;
};

TEST_F(DebugLog, IsOffWithoutTheVariable) {
  MP4DebugLogSession session;
  EXPECT_FALSE(MP4DebugLog::IsOpen());
  EXPECT_TRUE(MP4DebugLog::Path().empty());
  // Writing with no log open must do nothing and create no file.
  MP4DebugLog::Text("nothing\n");
  EXPECT_FALSE(fs::exists(dir_ / "demuxer.log"));
}

TEST_F(DebugLog, WritesTheParseAndTheSentFramesToAPrivateFile) {
  PointAt(dir_);
  {
    MP4DebugLogSession session;
    ASSERT_TRUE(MP4DebugLog::IsOpen());
    auto file = testing::ParseFixture("mpeg4_mp2.mp4");
    ASSERT_EQ(file->result, S_OK);
    testing::Delivery delivery(*file);
    testing::FeedInBuffersOf(delivery, 65536);
    // The last argument adds the value in hexadecimal, so 255 is logged as "255 (FF)".
    MP4DebugLog::Int("value", 255, true);
    MP4DebugLog::Real("seconds", 0.5);
    MP4DebugLog::TextPair("file", "a.mp4");
  }
  EXPECT_FALSE(MP4DebugLog::IsOpen());
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "demuxer.log").c_str(), &st), 0);
  // The mask leaves only the permission bits: read and write for the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string log = Log();
  // A zero byte would mean that a string's terminator had been written along with its text.
  EXPECT_EQ(log.find('\0'), std::string::npos);
  // rfind from position 0 can match only at the very start, so this checks what the log begins
  // with.
  EXPECT_EQ(log.rfind("start parsing atoms \nstop parsing atoms \nSEND I-FRAME with start time  \t0\n", 0), 0u);
  EXPECT_NE(log.find("SEND P-FRAME with start time  \t"), std::string::npos);
  EXPECT_NE(log.find("SEND B-FRAME with start time  \t"), std::string::npos);
  EXPECT_NE(log.find("value \t255 (FF)\nseconds \t0.500000\nfile\ta.mp4\n"), std::string::npos);
}

// A movie-first file cut inside its media data: refused as cut, and the
// log gives its size against where its sample tables end (the packets of
// the file before the cut).
TEST_F(DebugLog, NamesAFileCutShort) {
  const std::vector<uint8_t> cut = test_support::ReadTestData("mp4demux/cut_faststart.mp4");
  uint64_t end = 0;
  const auto whole = test_support::ReadCsv("mp4demux/cut_faststart.mp4.whole.packets.csv");
  const auto pos = test_support::CsvColumn(whole, "pos"), size = test_support::CsvColumn(whole, "size");
  // The furthest end of all packets, not that of the last row, because the rows need not be in
  // order of their end.
  for (size_t i = 0; i < pos.size(); ++i) end = std::max<uint64_t>(end, std::stoull(pos[i]) + std::stoull(size[i]));
  // Makes sure the fixture really stops before its last sample data.
  ASSERT_GT(end, cut.size());
  PointAt(dir_);
  {
    MP4DebugLogSession session;
    EXPECT_EQ(testing::Parse(cut)->result, MP4_E_FILE_CUT);
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Box 'mdat' at "), std::string::npos) << log;
  EXPECT_NE(log.find("The file is cut short: it holds " + std::to_string(cut.size()) +
                     " bytes, its sample tables reach byte " + std::to_string(end) + "\n"),
            std::string::npos)
      << log;
}

// A box at the end of the file shorter than its own header ends the parse
// with what was read, and the log says where.
TEST_F(DebugLog, NamesABoxShorterThanItsHeader) {
  std::vector<uint8_t> bytes = test_support::ReadTestData("mp4demux/mpeg4_mp2.mp4");
  // The old end of the file is where the added box starts, and so the offset the log must name.
  const size_t at = bytes.size();
  // The size field says 4, less than the 8 bytes that size and type take up themselves.
  const std::vector<uint8_t> tail = {0, 0, 0, 4, 'f', 'r', 'e', 'e'};
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  bytes.resize(at + 64, 0);
  PointAt(dir_);
  {
    MP4DebugLogSession session;
    EXPECT_EQ(testing::Parse(bytes)->result, S_OK);
  }
  EXPECT_NE(Log().find("Box at " + std::to_string(at) + " is shorter than its own header"), std::string::npos)
      << Log();
}

// An edit list the demultiplexer does not follow is named with its track.
TEST_F(DebugLog, NamesAnEditListNotFollowed) {
  // Two edits, so the list is not the single edit the log message asks for.
  const std::vector<uint8_t> bytes =
      testing::WithEdits(test_support::ReadTestData("mp4demux/h264_aac.mp4"), {{1000, 0, 1}, {1000, 1024, 1}});
  PointAt(dir_);
  {
    MP4DebugLogSession session;
    EXPECT_EQ(testing::Parse(bytes)->result, S_OK);
  }
  EXPECT_NE(Log().find("Edit list not followed (no single edit with media at the normal rate): track \t1\n"),
            std::string::npos)
      << Log();
}

TEST_F(DebugLog, WritesADecimalPointUnderADecimalCommaLocale) {
  PointAt(dir_);
  {
    MP4DebugLogSession session;
    test_support::DecimalCommaNumbers commas;
    // If the comma locale were not in force, the check on the decimal point would prove nothing.
    ASSERT_TRUE(commas.Active()) << commas.Why();
    MP4DebugLog::Real("seconds", 0.5);
    MP4DebugLog::Real("rate", 29.97);
  }
  EXPECT_EQ(Log(), "seconds \t0.500000\nrate \t29.970000\n");
}

TEST_F(DebugLog, AppendsToWhatIsThere) {
  PointAt(dir_);
  // The temporary stream closes at the end of this statement, so the line is in the file before
  // the session opens it.
  std::ofstream(dir_ / "demuxer.log") << "earlier\n";
  {
    MP4DebugLogSession session;
    MP4DebugLog::Text("later\n");
  }
  EXPECT_EQ(Log(), "earlier\nlater\n");
}

TEST_F(DebugLog, RefusesASymbolicLinkInPlaceOfTheFile) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir_ / "demuxer.log");
  PointAt(dir_);
  MP4DebugLogSession session;
  EXPECT_FALSE(MP4DebugLog::IsOpen());
  MP4DebugLog::Text("written\n");
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  // Appending through the link would give "keepwritten" and truncating would lose "keep", so this
  // rules out both.
  EXPECT_EQ(text, "keep");
}

TEST_F(DebugLog, RefusesADirectoryOthersCanWriteTo) {
  // Opens the directory to everyone; up to here it was private, so the permissions are the only
  // reason left to refuse it.
  fs::permissions(dir_, fs::perms::all);
  PointAt(dir_);
  MP4DebugLogSession session;
  EXPECT_FALSE(MP4DebugLog::IsOpen());
}

TEST_F(DebugLog, RefusesALinkToADirectory) {
  const fs::path link = fs::path(dir_.string() + "-link");
  fs::create_directory_symlink(dir_, link);
  PointAt(link);
  {
    MP4DebugLogSession session;
    EXPECT_FALSE(MP4DebugLog::IsOpen());
  }
  // The link lies beside dir_, not in it, so TearDown would leave it behind. This removes the
  // link, not the directory it points to.
  fs::remove(link);
}

TEST_F(DebugLog, KeepsTheLinesOfThreadsWhole) {
  PointAt(dir_);
  {
    MP4DebugLogSession session;
    auto write = [](const char* line) {
      for (int i = 0; i < 2000; ++i) MP4DebugLog::Text(line);
    };
    std::thread a(write, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n");
    std::thread b(write, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n");
    // Both threads must finish before the session ends and closes the log.
    a.join();
    b.join();
  }
  std::istringstream in(Log());
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    EXPECT_TRUE(line == std::string(32, 'a') || line == std::string(32, 'b')) << line;
  // The loop above catches mixed lines, and this count catches lost ones: 2 threads with 2000
  // lines each.
  EXPECT_EQ(lines, 4000);
}

}  // namespace
}  // namespace mp4demux
