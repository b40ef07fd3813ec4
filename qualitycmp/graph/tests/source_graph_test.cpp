// Sources as media graphs over the suite's real components: every picture
// of a file in order, as FFmpeg decodes it; starting again after Stop; the
// size fixed by the first picture; offsets; what is refused and how.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "outside/common/tests/decoder_test_support.h"
#include "qualitycmp/core/picture_shift.h"
#include "qualitycmp/graph/source_graph.h"
#include "qualitycmp/graph/tests/graph_components.h"
#include "qualitycmp/graph/tests/source_events.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using test_support::TestDataPath;

using EventLog = graph_test::SourceEvents;

// The bytes are copied out inside the callback, so the result can still be compared after the
// source has gone on to another picture or offset.
std::vector<uint8_t> Bytes(const CVideoFrame& picture) {
  return picture.With([](const uint8_t* b, int64_t size, int, int, int) { return std::vector<uint8_t>(b, b + size); });
}

// Releases pictures one at a time until the end, an error or `limit`; the
// pictures' MD5 as framemd5 prints them, and the last event.
struct Played {
  std::vector<std::string> md5;
  // Empty when no event came in time. Otherwise it is the end or the error that broke the loop, or
  // the last picture's event when `limit` was reached first.
  std::optional<SourceEvent> last;
};

Played Play(CSourceGraph& source, EventLog& log, uint64_t epoch, size_t limit = 1000) {
  Played played;
  for (size_t n = 0; n < limit; ++n) {
    // The count is read before Release, so the event that Release brings cannot be missed: with 3
    // events logged, `seen` is 3 and Next returns events_[3], even if it was posted before the
    // wait began.
    const size_t seen = log.Count();
    source.Release();
    played.last = log.Next(seen);
    // Leaving before the hash is added keeps `md5` at one entry for each picture; an end, an error
    // or a timeout adds none.
    if (!played.last || played.last->kind != SourceEvent::Kind::kPicture) break;
    EXPECT_EQ(played.last->epoch, epoch);
    // `n` starts at 0 in each call, so a call has to follow a Stop, after which the source numbers
    // its pictures from 0 again.
    EXPECT_EQ(played.last->picture, int64_t(n));
    // The reference is used up before the next Release, so the bytes hashed are those of the
    // picture just announced.
    const CVideoFrame& picture = source.LatestPicture();
    // YV12 stores the V plane before the U plane and I420 the other way round. The planes are put
    // in I420 order to match the reference hashes; the byte count is the same in both layouts.
    played.md5.push_back(
        outside_test::Md5Hex(outside_test::Yv12AsI420(Bytes(picture), picture.Width(), picture.Height()).data(),
                             size_t(picture.Size())));
  }
  return played;
}

class SourceGraphTest : public testing::Test {
 protected:
  // Declared before the log and so destroyed after it. Both outlive the sources, which are locals
  // of the test bodies and are given a pointer to the log.
  graph_test::RegisteredComponents components;
  EventLog log;
};

struct MediaCase {
  const char* file;
  // True where SetFrameTimeFormat is expected to answer S_OK exactly; a success code such as
  // S_FALSE counts as false.
  bool positionable;
};

class MediaFileSource : public SourceGraphTest, public testing::WithParamInterface<MediaCase> {};

TEST_P(MediaFileSource, DeliversEveryPictureAsFfmpegDecodesItThenTheEnd) {
  const std::string file = GetParam().file;
  CSourceGraph source(1, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath(file), MEDIASUBTYPE_YV12), S_OK);
  EXPECT_EQ(source.Width(), 352);
  EXPECT_EQ(source.Height(), 288);
  EXPECT_EQ(source.Format(), CVideoFrame::kYv12);
  // Only S_OK counts: a stream without an index answers S_FALSE and is raw.
  const HRESULT frames = source.SetFrameTimeFormat();
  EXPECT_EQ(source.Positionable(), frames == S_OK);
  EXPECT_EQ(source.Positionable(), GetParam().positionable) << std::hex << frames;
  // The number given to Stop comes back as the epoch of the pictures that follow. Play compares
  // each picture's epoch with this 7.
  source.Stop(7);
  const Played played = Play(source, log, 7);
  ASSERT_TRUE(played.last);
  EXPECT_EQ(played.last->kind, SourceEvent::Kind::kEnd) << played.last->text;
  EXPECT_EQ(played.md5, outside_test::FrameMd5(file + ".framemd5"));
  // One CSV row is not a picture, hence the minus one. This checks the count against a second
  // list, apart from the hashes.
  EXPECT_EQ(played.md5.size(), test_support::ReadCsv(file + ".frames.csv").size() - 1);
}

TEST_P(MediaFileSource, StopStartsAgainAtTheFirstPicture) {
  const std::string file = GetParam().file;
  CSourceGraph source(2, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath(file), MEDIASUBTYPE_YV12), S_OK);
  source.SetFrameTimeFormat();
  source.Stop(1);
  const auto expected = outside_test::FrameMd5(file + ".framemd5");
  // The limit of 3 leaves the file partly played, so the restart below begins from the middle and
  // not from the end.
  EXPECT_EQ(Play(source, log, 1, 3).md5, std::vector<std::string>(expected.begin(), expected.begin() + 3));
  // A picture released before Stop and not yet announced is dropped.
  source.Release();
  source.Stop(2);
  // A picture left over from the earlier run would carry epoch 1 or a number other than 0, and the
  // checks in Play would report it.
  const Played again = Play(source, log, 2, 2);
  EXPECT_EQ(again.md5, std::vector<std::string>(expected.begin(), expected.begin() + 2));
}

INSTANTIATE_TEST_SUITE_P(Files, MediaFileSource,
                         testing::Values(MediaCase{"mp4_h264_aac.mp4", true}, MediaCase{"mp4_mpeg4_aac.mp4", true},
                                         MediaCase{"ts_mpeg2_mp2.ts", false}, MediaCase{"ts_h264_aac.ts", false}),
                         [](const auto& info) {
                           // GoogleTest does not accept dots in test names, so "ts_h264_aac.ts"
                           // becomes "ts_h264_aac_ts". The names must stay distinct after this
                           // replacement.
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Files through the suite's demultiplexers and the MPEG-4 decoder at
// their own size, every picture FFmpeg's.
struct SizedCase {
  const char* file;
  // In pixels. The test asks for the size right after opening, before the first Release, so the
  // source has to know it by then.
  int width, height;
};

class SizedMediaSource : public SourceGraphTest, public testing::WithParamInterface<SizedCase> {};

TEST_P(SizedMediaSource, HasItsOwnSizeAndDeliversEveryPictureAsFfmpegDecodesIt) {
  const std::string file = GetParam().file;
  CSourceGraph source(1, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath(file), MEDIASUBTYPE_YV12), S_OK);
  EXPECT_EQ(source.Width(), GetParam().width);
  EXPECT_EQ(source.Height(), GetParam().height);
  source.SetFrameTimeFormat();
  source.Stop(3);
  const Played played = Play(source, log, 3);
  ASSERT_TRUE(played.last);
  EXPECT_EQ(played.last->kind, SourceEvent::Kind::kEnd) << played.last->text;
  EXPECT_EQ(played.md5, outside_test::FrameMd5(file + ".framemd5"));
}

// A named function instead of a lambda, because two suites below share it.
std::string SizedCaseName(const testing::TestParamInfo<SizedCase>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// H.263 elementary streams through the MPEG demultiplexer: only the first
// picture header says the size.
INSTANTIATE_TEST_SUITE_P(ElementaryH263, SizedMediaSource,
                         testing::Values(SizedCase{"halcyd_h263_cif.263", 352, 288},
                                         SizedCase{"m4d_h263_qcif_gob.263", 176, 144},
                                         SizedCase{"m4d_h263_sqcif.263", 128, 96},
                                         SizedCase{"m4d_h263p_umv_360x240.263", 360, 240}),
                         SizedCaseName);

// Interlaced MPEG-4 at 29.97 in MP4: the B pictures' field direct
// macroblocks decode as FFmpeg decodes them.
INSTANTIATE_TEST_SUITE_P(InterlacedNtsc, SizedMediaSource, testing::Values(SizedCase{"m4d_ntsc_bf2.mp4", 720, 480}),
                         SizedCaseName);

// The offset moves the picture on show (no new picture is announced) and
// the pictures after it, computed from the picture as decoded.
TEST_F(SourceGraphTest, OffsetsMoveTheDecodedPicture) {
  CSourceGraph source(2, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath("mp4_h264_aac.mp4"), MEDIASUBTYPE_YV12), S_OK);
  source.Stop(1);
  ASSERT_EQ(Play(source, log, 1, 1).md5.size(), 1u);
  // A copy is kept as the baseline, since SetOffset changes what LatestPicture returns.
  const std::vector<uint8_t> decoded = Bytes(source.LatestPicture());
  const size_t events = log.Count();
  // The second offset shows that offsets do not add up: if they did, the picture would be moved by
  // 2 rows and -4 columns, while the expected one is moved by -4 columns alone.
  for (auto [rows, columns] : {std::pair{2, 0}, std::pair{0, -4}}) {
    source.SetOffset(rows, columns);
    std::vector<uint8_t> expected(decoded.size());
    ShiftPicture(CVideoFrame::kYv12, 352, 288, decoded.data(), expected.data(), rows, columns);
    EXPECT_EQ(Bytes(source.LatestPicture()), expected) << rows << ", " << columns;
  }
  EXPECT_EQ(log.Count(), events);
  source.SetOffset(0, 0);
  // Getting every byte back, including those that had been moved out of view, needs the decoded
  // picture to be kept unshifted.
  EXPECT_EQ(Bytes(source.LatestPicture()), decoded);
}

TEST_F(SourceGraphTest, PositionsAreZeroWithoutAGraphAndCountPicturesInAnMp4) {
  // A source that never opened a file must still answer these calls; -1 stands for an unknown
  // number of pictures, as 0 would be a count.
  CSourceGraph empty(1, &log);
  EXPECT_EQ(empty.PositionPerMille(), 0);
  EXPECT_EQ(empty.Frames(), -1);
  EXPECT_FALSE(empty.Positionable());
  CSourceGraph source(1, &log);
  ASSERT_EQ(source.OpenMediaFile(TestDataPath("mp4_h264_aac.mp4"), MEDIASUBTYPE_YV12), S_OK);
  ASSERT_EQ(source.SetFrameTimeFormat(), S_OK);
  EXPECT_EQ(source.Frames(), 50);
  source.Stop(1);
  EXPECT_EQ(source.PositionPerMille(), 0);
  Play(source, log, 1, 25);
  // 25 of 50 pictures would be 500 per mille, but the test asks only for a value from 1 to 1000.
  const int half = source.PositionPerMille();
  EXPECT_GT(half, 0);
  EXPECT_LE(half, 1000);
}

TEST_F(SourceGraphTest, PicturesOfAnotherSizeThanTheFirstAreRefusedAsAnError) {
  // No file is opened: OnFrame is called directly, and the first call fixes the size at 16x8.
  CSourceGraph source(1, &log);
  CVideoFrame first, other;
  first.SetType(CVideoFrame::kYv12, 16, 8);
  other.SetType(CVideoFrame::kYv12, 32, 8);
  EXPECT_EQ(source.OnFrame(&first, std::nullopt), S_OK);
  EXPECT_EQ(source.OnFrame(&other, std::nullopt), E_FAIL);
  // The refused picture must not replace the one on show.
  EXPECT_EQ(source.LatestPicture().Width(), 16);
  // One event for each call. As both are already logged, the Next calls below return at once and
  // are never empty.
  ASSERT_EQ(log.Count(), 2u);
  EXPECT_EQ(log.Next(0)->kind, SourceEvent::Kind::kPicture);
  EXPECT_EQ(log.Next(1)->kind, SourceEvent::Kind::kError);
  // The size stays fixed for good.
  EXPECT_EQ(source.OnFrame(&first, std::nullopt), S_OK);
}

TEST_F(SourceGraphTest, TheSystemsChoiceOfThePlainFileSourceFails) {
  CSourceGraph source(1, &log);
  EXPECT_EQ(source.OpenMediaFileBySystem(TestDataPath("refuse_random.bin"), MEDIASUBTYPE_YV12), E_FAIL);
  EXPECT_EQ(source.Graph(), nullptr);
}

// Whatever the file, opening either fails with the graph torn down, or the
// source plays to an end or an error; Stop always returns within a second.
class BadMediaFile : public SourceGraphTest, public testing::WithParamInterface<std::string> {
 protected:
  // A fixture member, so the cut copy lasts through both ways of opening and is removed only after
  // the sources are gone.
  test_support::TempDir dir;
};

// Keeps the first `fraction` of the file, rounded down to whole bytes. The original name stays at
// the end, so the extension is kept: 0.5 of "ts_h264_aac.ts" gives "cut_500_ts_h264_aac.ts".
std::string CutCopy(const test_support::TempDir& dir, const std::string& file, double fraction) {
  const std::string from = TestDataPath(file);
  const auto size = std::filesystem::file_size(from);
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes(size_t(double(size) * fraction));
  in.read(bytes.data(), std::streamsize(bytes.size()));
  const std::string to = dir.File("cut_" + std::to_string(int(fraction * 1000)) + "_" + file);
  // The temporary stream is closed at the end of this statement, so the data is written out before
  // the path is returned.
  std::ofstream(to, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return to;
}

TEST_P(BadMediaFile, IsRefusedOrPlaysToAnEnd) {
  std::string path = GetParam();
  if (path.rfind("cut:", 0) == 0) {
    // In "cut:0.3:mp4_h264_aac.mp4" the search from 4 finds the colon at 7; the 3 characters from
    // 4 are the fraction "0.3", and the file name starts at 8.
    const auto colon = path.find(':', 4);
    path = CutCopy(dir, path.substr(colon + 1), std::stod(path.substr(4, colon - 4)));
  } else if (path == "directory") {
    path = dir.Path();
  } else if (path == "missing") {
    path = dir.File("missing.mp4");
  } else {
    path = TestDataPath(path);
  }
  // Each way of opening gets a new source, but the log is shared. Play therefore waits for events
  // relative to the current count, not from the start of the log.
  for (bool bySystem : {false, true}) {
    CSourceGraph source(1, &log);
    const HRESULT hr = bySystem ? source.OpenMediaFileBySystem(path, MEDIASUBTYPE_YV12)
                                : source.OpenMediaFile(path, MEDIASUBTYPE_YV12);
    if (FAILED(hr)) {
      EXPECT_EQ(source.Graph(), nullptr);
      continue;
    }
    source.Stop(1);
    const Played played = Play(source, log, 1);
    ASSERT_TRUE(played.last) << "no end within the time";
    // Also fails if Play reached its limit of 1000 pictures without an end or an error.
    EXPECT_NE(played.last->kind, SourceEvent::Kind::kPicture);
    // One more Release after the end, so that Stop is tried in this state too.
    source.Release();
    // Run on another thread so that the wait can be timed. The future's destructor still waits for
    // Stop to return, so a Stop that hangs is reported first and then holds up the test.
    auto stopped = std::async(std::launch::async, [&] { source.Stop(2); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadMediaFile,
                         testing::Values("refuse.mkv", "refuse.avi", "refuse.asf", "refuse.ogg", "refuse.mp4",
                                         "refuse_empty.bin", "refuse_random.bin", "directory", "missing",
                                         "cut:0.001:mp4_h264_aac.mp4", "cut:0.3:mp4_h264_aac.mp4",
                                         "cut:0.9:mp4_h264_aac.mp4", "cut:0.05:ts_mpeg2_mp2.ts",
                                         "cut:0.5:ts_mpeg2_mp2.ts", "cut:0.5:ts_h264_aac.ts"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // The colons and dots of the "cut:" cases are replaced too:
                           // "cut:0.3:mp4_h264_aac.mp4" is named "cut_0_3_mp4_h264_aac_mp4".
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
