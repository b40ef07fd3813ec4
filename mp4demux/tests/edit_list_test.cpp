// Edit lists FFmpeg does not write, on a real track: an empty edit delays
// it, a media time shifts it (a picture straddling it is shown from it),
// and edit lists the demultiplexer does not follow leave the track timed
// by whole frames, as a file without one. (FFmpeg's own edit lists are
// checked against its packets with the delivered times.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/mp4_frame_list.h"
#include "mp4demux/tests/ffprobe_oracles.h"
#include "mp4demux/tests/demux_harness.h"
#include "mp4demux/tests/mp4_edits.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using namespace testing;

struct EditCase {
  const char* name;
  std::vector<Edit> edits;
  double firstShown;  // seconds: the video's first picture
};

class VideoEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(VideoEdits, PlaceTheFirstPicture) {
  // H.264 with B pictures: its first picture in display order is stored
  // with a composition offset of two frames (1024 units of 1/12800 s).
  auto file = Parse(WithEdits(test_support::ReadTestData("mp4demux/h264_aac.mp4"), GetParam().edits));
  ASSERT_EQ(file->result, S_OK);
  double first = 1e9;
  int32_t preroll = 0;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples()) {
    if (r->handler != FourCC("vide")) continue;
    preroll += r->preroll;
    if (!r->preroll) first = std::min(first, r->decodeStart + r->compositionOffset);
  }
  EXPECT_NEAR(first, GetParam().firstShown, 1e-9);
  EXPECT_EQ(preroll, 0);
}

const EditCase kEditCases[] = {
    {"MediaTimeOfTheReorderDelay", {{2000, 1024, 1}}, 0.0},
    {"LeadingEmptyEditDelays", {{500, -1, 1}, {2000, 1024, 1}}, 0.5},
    {"MediaTimeZeroKeepsTheReorderDelay", {{2000, 0, 1}}, 0.08},
    {"PictureStraddlingTheStartIsShownFromIt", {{2000, 1200, 1}}, 0.0},
    // Not followed: timed as without edits, by whole frames from 0.
    {"TwoEditsWithMedia", {{1000, 0, 1}, {1000, 1024, 1}}, 0.0},
    {"EmptyEditBeforeTwoWithMedia", {{500, -1, 1}, {1000, 0, 1}, {1000, 1024, 1}}, 0.0},
    {"DwellAtRateZero", {{2000, 0, 0}}, 0.0},
};
INSTANTIATE_TEST_SUITE_P(H264Aac, VideoEdits, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An edit that ends before the track does: pictures presented at or after
// its end are decoded, never listed, as FFmpeg drops them (checked with
// ffprobe on files so patched: it flags exactly those discard, and a
// picture straddling the end is shown). H.264 with B pictures, 50
// pictures of 512 units at 1/12800 s from media time 1024; ends within a
// group leave its P picture, decoded before B pictures shown, out.
struct EditEndCase {
  const char* name;
  std::vector<Edit> edits;
  int64_t endUnits;  // media units after the edit's media time
};

class VideoEditEnds : public ::testing::TestWithParam<EditEndCase> {};

TEST_P(VideoEditEnds, ListOnlyThePicturesPresentedBeforeTheEnd) {
  auto file = Parse(WithEdits(test_support::ReadTestData("mp4demux/h264_aac.mp4"), GetParam().edits));
  ASSERT_EQ(file->result, S_OK);
  // FFmpeg's packet times count from the edit's media time.
  size_t before = 0;
  for (const OraclePacket& p : Packets("h264_aac.mp4")) before += p.codecType == "video" && p.pts < GetParam().endUnits;
  CMP4FrameList analyzer(file->parser.GetSamplesTable());
  uint64_t count = 0;
  ASSERT_EQ(analyzer.BuildFrameList(&count), S_OK);
  EXPECT_EQ(count, before);
  int32_t pastEnd = 0;
  for (const auto& [offset, r] : file->parser.GetSamplesTable().GetSamples()) {
    if (r->handler != FourCC("vide")) continue;
    pastEnd += r->pastEnd;
    EXPECT_EQ(r->preroll, 0);
  }
  EXPECT_EQ(static_cast<size_t>(pastEnd) + count, 50u);
  // Frame numbers end with the last picture listed.
  for (uint64_t i = 0; i < count; ++i) {
    MP4FrameInfo f{};
    ASSERT_EQ(analyzer.GetFrameInfo(static_cast<int64_t>(i), &f), S_OK);
    EXPECT_LE(f.displayNumber, static_cast<int32_t>(count));
  }
}

const EditEndCase kEditEndCases[] = {
    {"Whole", {{2000, 1024, 1}}, 25600},
    {"OnAPictureTime", {{1000, 1024, 1}}, 12800},
    {"BetweenPictureTimesShowsTheStraddlingOne", {{1010, 1024, 1}}, 12928},
    {"RoundedToTheNearestMediaUnit", {{1039, 1024, 1}}, 13299},
    {"AfterALeadingEmptyEdit", {{300, -1, 1}, {1000, 1024, 1}}, 12800},
    {"AtTheStartShowsNothing", {{0, 1024, 1}}, 0},
};
INSTANTIATE_TEST_SUITE_P(H264Aac, VideoEditEnds, ::testing::ValuesIn(kEditEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp4demux
