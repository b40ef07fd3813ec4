// Every sweep file through the graph a player builds for it: full play
// shows FFmpeg's pictures in its order at its times (plus one constant),
// and after a seek to any picture N the pictures are full play's from N on.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "mpeg4dec/filter/tests/full_play_seeks.h"
#include "tests/sweep/sweep_graph.h"
#include "tests/sweep/sweep_rows.h"

namespace {

constexpr int kWaitMs = 20000;
// FFmpeg prints times in whole microseconds; ours are in 100 ns units.
constexpr int64_t kTimeTolerance = 10;

class GraphSweep : public testing::TestWithParam<sweep::Row> {};

TEST_P(GraphSweep, FullPlayIsFfmpegsAndEverySeekIsFullPlaysFromThere) {
  const sweep::Row& row = GetParam();
  SWEEP_SKIP_UNLESS_CHECKED(row.graph);
  sweep::SweepGraph graph;
  const HRESULT opened = graph.Open(row);
  if (row.graph.kind == sweep::Expectation::Kind::Refused) {
    EXPECT_TRUE(FAILED(opened)) << "expected a refusal: " << row.graph.text;
    return;
  }
  ASSERT_EQ(opened, S_OK);
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(kWaitMs));
  const std::vector<mpeg4dec_test::ShownPicture> full = mpeg4dec_test::ShownPictures(graph.Sink());
  const std::vector<sweep::FfmpegPicture> ffmpeg = sweep::FfmpegPictures(row);
  // The deliberate differences: one picture more than FFmpeg shows, before
  // its first (the picture straddling a cut MP4's edit start); FFmpeg's own
  // times set aside; or each picture timed by the decoding time of the
  // packet that let it out of FFmpeg's decoder.
  const sweep::Difference difference = sweep::DifferenceOf(row.graph);
  const auto oracleTime = [&](size_t i) -> std::optional<int64_t> {
    if (difference == sweep::Difference::FfmpegTimes) return std::nullopt;
    return difference == sweep::Difference::ReleaseTimes ? ffmpeg[i].releasedAt : ffmpeg[i].time;
  };
  const size_t first = difference == sweep::Difference::ExtraFirstPicture ? 1 : 0;
  ASSERT_EQ(full.size(), ffmpeg.size() + first) << "pictures in full play";
  for (size_t i = 0; i < ffmpeg.size(); ++i) {
    EXPECT_EQ(full[first + i].md5, ffmpeg[i].md5) << "picture " << first + i;
    if (oracleTime(i) && oracleTime(0)) {
      EXPECT_NEAR(full[first + i].start - full[first].start, *oracleTime(i) - *oracleTime(0), kTimeTolerance)
          << "picture " << first + i;
    }
  }
  if (HasFailure()) return;
  // The AVI splitter counts frame slots, the empty chunks of dropped frames
  // too: a picture's position is its time in frames of the stream's rate
  // (each time was rounded to 100 ns, so the nearest slot). The others count
  // pictures.
  const bool slots = row.container.starts_with("AVI");
  const REFERENCE_TIME period = graph.FramePeriod();
  if (slots) {
    ASSERT_GT(period, 0) << "the AVI's frame period";
  }
  mpeg4dec_test::ExpectSeeksAgreeWithFullPlay(graph.Sink(), graph.FrameSeeking(), full, [&](size_t n) {
    return slots ? LONGLONG(std::llround(double(full[n].start) / double(period))) : LONGLONG(n);
  });
}

INSTANTIATE_TEST_SUITE_P(Rows, GraphSweep, testing::ValuesIn(sweep::Rows()),
                         [](const testing::TestParamInfo<sweep::Row>& info) { return sweep::RowName(info.param); });

}  // namespace
