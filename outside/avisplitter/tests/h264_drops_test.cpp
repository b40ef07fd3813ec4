// H.264 captures in AVI that dropped frames: the chunks follow the decoding
// stamps, and the decoder shows each picture as many chunks late as it
// holds pictures back, so a dropped frame leaves its gap that many frame
// positions before its empty chunk. The gaps are where FFmpeg's pictures
// leave them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "outside/avifile/avi_file.h"
#include "outside/avisplitter/avi_h264_headers.h"
#include "outside/avisplitter/avi_tracks.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace avisplitter {
namespace {

struct DepthCase {
  const char* fixture;
  uint32_t depth;  // pictures held back: 2 with a B pyramid, 1 with plain B pictures
};

constexpr DepthCase kDepths[] = {
    {"avi_drops_h264_bf2.avi", 2},     {"avi_h264_bf3_runs.avi", 2},       {"avi_h264_bf2_sevenths.avi", 2},
    {"avi_h264_idr_drops.avi", 2},     {"avi_h264_bf2_flat_pairs.avi", 1}, {"avi_h264_bf0_eighths.avi", 0},
};

class H264Drops : public ::testing::TestWithParam<DepthCase> {};

// FFmpeg times picture k by the chunk that let it out (k + depth pictures
// in): the positions without a picture are the frames missing among its
// times, and those before its first picture, all as many frames earlier.
TEST_P(H264Drops, DroppedFramesLeaveTheirGapsWhereFfmpegsPicturesLeaveThem) {
  const std::string fixture = GetParam().fixture;
  const auto rows = test_support::ReadCsv(fixture + ".frametimes.csv");
  std::set<int64_t> shown;
  for (const std::string& t : test_support::CsvColumn(rows, "best_effort_timestamp"))
    if (!t.empty()) shown.insert(std::stoll(t));
  ASSERT_FALSE(shown.empty());
  const int64_t depth = GetParam().depth;
  std::vector<int64_t> gaps;
  for (int64_t t = depth; t < *shown.rbegin(); ++t)
    if (!shown.count(t)) gaps.push_back(t - depth);

  avifile::AviFile file;
  ASSERT_EQ(file.Open(test_support::TestDataPath(fixture)), S_OK);
  AviTracks tracks;
  ASSERT_TRUE(tracks.Build(file));
  const AviTrack* video = tracks.Video();
  ASSERT_TRUE(video);
  EXPECT_FALSE(video->displayTimes);
  EXPECT_EQ(video->reorderDepth, GetParam().depth);
  std::vector<int64_t> dropped = video->dropped;
  // Past FFmpeg's last timed picture (those drained at the end are untimed).
  dropped.erase(std::remove_if(dropped.begin(), dropped.end(),
                               [&](int64_t p) { return p + depth >= *shown.rbegin(); }),
                dropped.end());
  EXPECT_EQ(dropped, gaps);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H264Drops, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return test_support::FixtureTestName(info.param.fixture); });

// A Baseline sequence header of 320x240, with `vui` what follows its
// vui_parameters_present_flag.
std::vector<uint8_t> SequenceHeader(const std::function<void(test_support::BitWriter&)>& vui) {
  test_support::BitWriter rbsp;
  rbsp.Bits(66, 8).Bits(0xC0, 8).Bits(30, 8).UE(0);  // profile, constraints, level, id
  rbsp.UE(0).UE(2).UE(1).Flag(false);                 // frame_num bits, POC type 2, one reference
  rbsp.UE(19).UE(14).Flag(true).Flag(true).Flag(false);
  vui(rbsp);
  rbsp.Trailing();
  test_support::BitWriter unit;
  unit.Bytes({0, 0, 0, 1, 0x67}).Bytes(test_support::AddEmulationPrevention(rbsp.Take()));
  return unit.Take();
}

TEST(H264ReorderDepth, IsWhatTheSequenceHeaderSaysZeroWhenItSaysNothingAndNoneWithoutOne) {
  const auto restricted = SequenceHeader([](test_support::BitWriter& w) {
    w.Flag(true);                                                    // VUI
    w.Flag(false).Flag(false).Flag(false).Flag(false).Flag(false);  // aspect, overscan, signal, chroma, timing
    w.Flag(false).Flag(false).Flag(false);                           // HRDs, pic_struct
    w.Flag(true).Flag(true).UE(2).UE(1).UE(16).UE(16);               // bitstream restriction
    w.UE(3).UE(4);                                                   // num_reorder_frames, max_dec_frame_buffering
  });
  EXPECT_EQ(H264ReorderDepth(restricted), std::optional<uint32_t>(3));
  const auto noVui = SequenceHeader([](test_support::BitWriter& w) { w.Flag(false); });
  EXPECT_EQ(H264ReorderDepth(noVui), std::optional<uint32_t>(0));
  // After other units, as an encoder's first chunk holds it.
  std::vector<uint8_t> chunk = {0, 0, 0, 1, 0x09, 0xF0};
  chunk.insert(chunk.end(), restricted.begin(), restricted.end());
  EXPECT_EQ(H264ReorderDepth(chunk), std::optional<uint32_t>(3));
  // A slice alone, nothing, a cut header.
  EXPECT_EQ(H264ReorderDepth(std::vector<uint8_t>{0, 0, 1, 0x65, 0x88, 0x84}), std::nullopt);
  EXPECT_EQ(H264ReorderDepth({}), std::nullopt);
  EXPECT_EQ(H264ReorderDepth(std::vector<uint8_t>{0, 0, 1, 0x67, 0x42}), std::nullopt);
}

}  // namespace
}  // namespace avisplitter
