// The times pictures of a track without composition offsets are shown at:
// each when the decoder lets it out, so a gap in the decoding times (a
// frame an AVI dropped) stays between the pictures the source had it
// between.

#include <gtest/gtest.h>

#include <vector>

#include "mp4demux/mp4_shown_order.h"

namespace mp4demux {
namespace {

struct ShownTimesCase {
  const char* name;
  std::vector<double> decodeTimes;  // in frames, one per sample in decoding order
  std::vector<size_t> places;       // where each sample is shown
  bool bPictures;
  std::vector<double> shown;  // expected, per sample
};

class ShownTimesOf : public ::testing::TestWithParam<ShownTimesCase> {};

TEST_P(ShownTimesOf, TimesEachPictureByTheSampleThatLetsItOut) {
  const ShownTimesCase& c = GetParam();
  std::vector<double> durations;
  for (size_t i = 0; i + 1 < c.decodeTimes.size(); ++i) durations.push_back(c.decodeTimes[i + 1] - c.decodeTimes[i]);
  durations.push_back(1);
  EXPECT_EQ(ShownTimes(c.places, c.decodeTimes, durations, c.bPictures), c.shown);
}

// I0 P3 B1 B2 P6 B4 B5 in decoding order.
const std::vector<size_t> kTwoB = {0, 3, 1, 2, 6, 4, 5};

const ShownTimesCase kShownTimes[] = {
    // At a constant rate the k-th picture shown takes the k-th sample's time.
    {"ConstantRateTwoB", {0, 1, 2, 3, 4, 5, 6}, kTwoB, true, {0, 3, 1, 2, 6, 4, 5}},
    // Frames 3 and 7 dropped (empty AVI chunks): B2 and B5 come one frame
    // later, as in the AVI, not P3 and P6.
    {"DroppedFramesTwoB", {0, 1, 2, 4, 5, 6, 8}, kTwoB, true, {0, 4, 1, 3, 8, 5, 7}},
    // A packed stream in display order whose first sample lasts two frames
    // (the empty chunk libxvid leaves after its first picture): the gap is
    // the decoder's wait, not a gap between pictures.
    {"PackedFirstSampleLastingTwoFrames", {0, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, true, {0, 1, 2, 3, 4}},
    // I0 P4 B2 b1 b3, a pyramid two pictures deep, frame 4 dropped.
    {"PyramidDroppedFrame", {0, 1, 2, 3, 5}, {0, 4, 2, 1, 3}, true, {0, 5, 3, 1, 4}},
    // Without B pictures each picture keeps its sample's time.
    {"NoBPicturesDroppedFrame", {0, 1, 3, 4}, {0, 1, 2, 3}, false, {0, 1, 3, 4}},
    {"NoSamples", {}, {}, true, {}},
};
INSTANTIATE_TEST_SUITE_P(Demux, ShownTimesOf, ::testing::ValuesIn(kShownTimes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mp4demux
