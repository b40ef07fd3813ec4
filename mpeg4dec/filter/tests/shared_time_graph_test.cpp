// MP4s whose samples of no duration make two pictures share a time
// (MPEG-4 Visual with B-VOPs: a B/B pair and a P/B pair; H.263: two P
// pictures), through Dunmarrow and the decoder filter: full play shows
// ffmpeg's pictures at the times the file gives them, and after a seek to
// picture N the pictures are full play's from N on, at their times from N's.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/filter/tests/full_play_seeks.h"
#include "mpeg4dec/filter/tests/mp4_decoding_graph.h"
#include "tests/support/test_data.h"

namespace {

constexpr int kWaitMs = 20000;

struct SharedTimeFile {
  const char* name;
  const char* file;
  // The video track's time scale (ffprobe's time base).
  int64_t timeScale;
};

const SharedTimeFile kFiles[] = {
    {"Mpeg4Visual", "mp4demux/zero_samples.mp4", 12800},
    {"H263", "mp4demux/zero_sample.3gp", 15360},
};

// The time the file gives each picture ffprobe shows, in 100 ns units: its
// sample's presentation time, found by the sample's place in the file.
std::vector<REFERENCE_TIME> FileTimes(const SharedTimeFile& f) {
  const std::string file = f.file;
  const auto packets = test_support::ReadCsv(file + ".packets.csv");
  const std::vector<std::string> pos = test_support::CsvColumn(packets, "pos");
  const std::vector<std::string> pts = test_support::CsvColumn(packets, "pts");
  std::map<std::string, int64_t> ptsAt;
  for (size_t i = 0; i < pos.size(); ++i) ptsAt[pos[i]] = std::stoll(pts[i]);
  std::vector<REFERENCE_TIME> times;
  for (const std::string& p : test_support::CsvColumn(test_support::ReadCsv(file + ".frames.csv"), "pkt_pos"))
    times.push_back(ptsAt.at(p) * 10'000'000 / f.timeScale);
  return times;
}

class SharedTimeMp4 : public ::testing::TestWithParam<SharedTimeFile> {};

TEST_P(SharedTimeMp4, EveryPictureComesAtItsTimeAndSeeksAgreeWithFullPlay) {
  const SharedTimeFile& f = GetParam();
  const auto ffmpeg = mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(std::string(f.file) + ".framemd5"));
  mpeg4dec_test::Mp4DecodingGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(f.file)), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
  const std::vector<mpeg4dec_test::ShownPicture> full = mpeg4dec_test::ShownPictures(graph.Sink());
  const std::vector<REFERENCE_TIME> times = FileTimes(f);
  ASSERT_EQ(full.size(), ffmpeg.size());
  ASSERT_EQ(full.size(), times.size());
  for (size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(full[i].md5, ffmpeg[i].hash) << "picture " << i;
    EXPECT_NEAR(full[i].start, times[i], 1) << "picture " << i;
  }
  // Dunmarrow counts pictures, those that share a time each on its own.
  mpeg4dec_test::ExpectSeeksAgreeWithFullPlay(graph.Sink(), seeking.Get(), full, [](size_t n) { return LONGLONG(n); });
}

INSTANTIATE_TEST_SUITE_P(Files, SharedTimeMp4, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<SharedTimeFile>& info) { return std::string(info.param.name); });

}  // namespace
