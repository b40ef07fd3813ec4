// Captures that dropped frames, where the decoder holds a picture back (B
// pictures, packed B-VOPs, MPEG-2 without low delay): the chunks follow the
// decoding stamps, so each empty chunk lies a picture late against the
// display. Through each decoder every picture comes at FFmpeg's time for
// it (give or take one delay for the whole file), the frame count reaches
// the last picture, and a seek to a picture shows it first, then what full
// play shows after it, at the same times.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

struct DropsCase {
  const char* fixture;
  AviGraph::Decoder decoder;
  uint32_t scale = 1, rate = 25;  // rate / scale frames a second
};

// FFmpeg's time of each picture in display order, in frames; -1 for the
// pictures it leaves untimed (those drained from the decoder at the end).
std::vector<int64_t> FfmpegTimes(const std::string& fixture) {
  const auto rows = test_support::ReadCsv(fixture + ".frametimes.csv");
  std::vector<int64_t> times;
  for (const std::string& t : test_support::CsvColumn(rows, "best_effort_timestamp"))
    times.push_back(t.empty() ? -1 : std::stoll(t));
  return times;
}

// The frame position a time falls on (times are rounded to 100 ns).
int64_t FrameOf(REFERENCE_TIME time, const DropsCase& c) {
  return std::llround(double(time) * c.rate / (double(c.scale) * 10'000'000));
}

class ReorderedDrops : public ::testing::TestWithParam<DropsCase> {};

TEST_P(ReorderedDrops, EveryPictureComesAtFfmpegsTimeAndSeeksAgreeWithFullPlay) {
  const DropsCase& c = GetParam();
  const std::string fixture = c.fixture;
  const std::vector<std::string> expected = outside_test::FrameMd5(fixture + ".framemd5");
  const std::vector<int64_t> ffmpeg = FfmpegTimes(fixture);
  ASSERT_EQ(ffmpeg.size(), expected.size());
  AviGraph graph;
  const ComPtr<IMediaSeeking> seeking = graph.PlayThroughDecoder(test_support::TestDataPath(fixture), c.decoder);
  ASSERT_TRUE(seeking);
  ASSERT_EQ(graph.PictureMd5s(), expected);
  const auto all = graph.Sink(0)->Samples();
  ASSERT_EQ(all.size(), ffmpeg.size());
  const int64_t delay = ffmpeg[0] - FrameOf(all[0].start, c);
  for (size_t i = 0; i < all.size(); ++i) {
    if (ffmpeg[i] >= 0) {
      EXPECT_EQ(FrameOf(all[i].start, c) + delay, ffmpeg[i]) << "picture " << i;
    }
    if (i > 0) {
      EXPECT_GT(all[i].start, all[i - 1].start) << "picture " << i;
    }
  }
  // The frame count ends at the last picture's place.
  LONGLONG frames = 0;
  ASSERT_EQ(seeking->GetDuration(&frames), S_OK);
  EXPECT_EQ(frames, FrameOf(all.back().start, c) + 1);
  for (size_t n = 0; n < all.size(); ++n) {
    SCOPED_TRACE("picture " + std::to_string(n));
    ASSERT_TRUE(graph.SeekAndPlayOut(seeking.Get(), FrameOf(all[n].start, c)));
    EXPECT_EQ(graph.PictureMd5s(), std::vector<std::string>(expected.begin() + ptrdiff_t(n), expected.end()));
    const auto got = graph.Sink(0)->Samples();
    for (size_t k = 0; k < got.size() && n + k < all.size(); ++k)
      EXPECT_NEAR(got[k].start, all[n + k].start - all[n].start, 2) << "picture " << n + k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReorderedDrops,
    ::testing::Values(DropsCase{"avi_drops_dx50_bf1.avi", AviGraph::Decoder::Mpeg4},
                      DropsCase{"avi_drops_xvid_bf2.avi", AviGraph::Decoder::Mpeg4},
                      DropsCase{"avi_drops_mpg2_bf2.avi", AviGraph::Decoder::Mpeg2},
                      DropsCase{"avi_drops_h264_bf2.avi", AviGraph::Decoder::H264},
                      DropsCase{"avi_h264_bf3_runs.avi", AviGraph::Decoder::H264},
                      DropsCase{"avi_h264_bf2_sevenths.avi", AviGraph::Decoder::H264, 1001, 30000},
                      DropsCase{"avi_h264_idr_drops.avi", AviGraph::Decoder::H264},
                      DropsCase{"avi_h264_bf2_flat_pairs.avi", AviGraph::Decoder::H264},
                      DropsCase{"avi_h264_bf0_eighths.avi", AviGraph::Decoder::H264, 1001, 30000},
                      // MPEG-2 without B pictures: held back all the same.
                      DropsCase{"avi_drops_mpg2_bf0.avi", AviGraph::Decoder::Mpeg2, 1001, 30000},
                      DropsCase{"avi_drops_MPG2_bf0.avi", AviGraph::Decoder::Mpeg2},
                      // Packed bitstreams: one chunk a place in file order.
                      DropsCase{"avi_drops_xvid_packed_bf2.avi", AviGraph::Decoder::Mpeg4},
                      DropsCase{"avi_drops_xvid_packed_bf1.avi", AviGraph::Decoder::Mpeg4, 1001, 30000},
                      // Ending on a reference packed with a B-VOP: the last
                      // B-VOP after it is left out, as FFmpeg leaves it
                      // in its decoder, and the reference shown in its place.
                      DropsCase{"avi_xvid_packed_held_b.avi", AviGraph::Decoder::Mpeg4, 1001, 30000}),
    [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

}  // namespace
}  // namespace avisplitter::testing
