// MP4, QuickTime and 3GP files whose pictures are shown in another order
// than their sample times say, through Dunmarrow and Halcyd (MPEG-4 Visual)
// or Caldrith (H.264): B pictures without composition offsets (every sample
// stamped at its decoding time; FFmpeg puts each picture out at the
// decoding time of a sample one delay later), and pictures that share a
// presentation time. Full play shows FFmpeg's pictures in its order, at
// its times give or take one delay, and after a seek to picture N the
// pictures are full play's from N on, at their times from N's.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/filter/tests/full_play_seeks.h"
#include "mpeg4dec/filter/tests/mp4_decoding_graph.h"
#include "tests/support/test_data.h"

namespace {

constexpr int kWaitMs = 20000;

struct ShownOrderFile {
  const char* file;  // under mp4demux/
  bool h264;
  // The column of FILE.shown.csv that full play's times follow: "pkt_dts"
  // without composition offsets (the decoding time of the sample that lets
  // each picture out, the first picture's too), else "pts".
  const char* oracleTime;
  int64_t timeScale;  // the video track's
};

const ShownOrderFile kFiles[] = {
    {"nocts_mpeg4_bf2.mp4", false, "pkt_dts", 12800},   {"nocts_mpeg4_bf1.mov", false, "pkt_dts", 12800},
    {"nocts_xvid_bf1.mp4", false, "pkt_dts", 30000},    {"nocts_xvid_bf2.3gp", false, "pkt_dts", 15360},
    {"nocts_xvid_packed_bf2.mp4", false, "pkt_dts", 12800}, {"nocts_xvid_packed_bf1.mp4", false, "pkt_dts", 12800},
    {"nocts_h264_bf2.mp4", true, "pkt_dts", 12800},     {"nocts_h264_pyramid.mov", true, "pkt_dts", 12800},
    {"shared_mpeg4_bf1.mov", false, "pts", 12800},      {"shared_h264_bf2.mp4", true, "pts", 12800},
    {"shared_jitter_h264.mp4", true, "pts", 90000},     {"shared_jitter_h264_bf3.3gp", true, "pts", 90000},
};

class ShownOrderMp4 : public ::testing::TestWithParam<ShownOrderFile> {};

TEST_P(ShownOrderMp4, FullPlayIsFfmpegsAndSeeksAgreeWithIt) {
  const ShownOrderFile& f = GetParam();
  const std::string file = std::string("mp4demux/") + f.file;
  const auto ffmpeg = mpeg4dec_test::ReadFrameMd5Entries(test_support::TestDataPath(file + ".framemd5"));
  const std::vector<std::string> times =
      test_support::CsvColumn(test_support::ReadCsv(file + ".shown.csv"), f.oracleTime);
  mpeg4dec_test::Mp4DecodingGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(file), f.h264), S_OK);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking();
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
  const std::vector<mpeg4dec_test::ShownPicture> full = mpeg4dec_test::ShownPictures(graph.Sink());
  ASSERT_EQ(full.size(), ffmpeg.size());
  ASSERT_EQ(full.size(), times.size());
  const bool decodingTimes = std::string(f.oracleTime) == "pkt_dts";
  std::optional<int64_t> delay;
  for (size_t i = 0; i < ffmpeg.size(); ++i) {
    EXPECT_EQ(full[i].md5, ffmpeg[i].hash) << "picture " << i;
    if (i > 0) {
      // Pictures of one time share it; others follow each other.
      EXPECT_GE(full[i].start, full[i - 1].start + (decodingTimes ? 1 : 0)) << "picture " << i;
    }
    if (times[i].empty()) continue;
    const auto oracle = static_cast<int64_t>(std::llround(std::stod(times[i]) * 1e7 / static_cast<double>(f.timeScale)));
    if (!delay) delay = oracle - full[i].start;
    EXPECT_NEAR(full[i].start + *delay, oracle, 2) << "picture " << i;
  }
  mpeg4dec_test::ExpectSeeksAgreeWithFullPlay(graph.Sink(), seeking.Get(), full, [](size_t n) { return LONGLONG(n); });
}

INSTANTIATE_TEST_SUITE_P(Files, ShownOrderMp4, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<ShownOrderFile>& info) {
                           return test_support::FixtureTestName(info.param.file);
                         });

}  // namespace
