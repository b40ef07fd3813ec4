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

}  // namespace
}  // namespace mp4demux
