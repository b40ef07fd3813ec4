// A group's display times kept on its pictures' PES time stamps: a
// stamped picture at its stamp's time, the picture before plus its
// duration for a picture without a stamp.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "indexbuilder/gop_base.h"
#include "indexbuilder/spl_variant/packet_starts.h"
#include "indexbuilder/stamp_times.h"

namespace {

constexpr int64_t kNone = -1;
constexpr int64_t kWrap = StampTimes::kPtsWrap;

struct StampCase {
  const char* name;
  SPL::PicturePeriod duration;
  // Groups of pictures, each in display order (numbers 0, 1, 2 …): the
  // 90 kHz stamp of each, or kNone.
  std::vector<std::vector<int64_t>> groups;
  std::vector<int64_t> times;  // every picture, in display order
};

class StampedGroups : public testing::TestWithParam<StampCase> {};

TEST_P(StampedGroups, KeepTheStampsGaps) {
  const StampCase& c = GetParam();
  StampTimes stamps;
  RunningTime t;
  std::vector<int64_t> times;
  for (const std::vector<int64_t>& group : c.groups) {
    GOPBase gop;
    std::vector<PictureBase*> shown;
    for (size_t i = 0; i < group.size(); ++i) {
      auto picture = std::make_unique<PictureBase>(static_cast<int32_t>(i));
      picture->duration = c.duration;
      if (group[i] != kNone) picture->presentationTime = SPL_INDEX::TimeOf90kHz(group[i]);
      shown.push_back(picture.get());
      gop.AddPicture(std::move(picture));
    }
    t = gop.ComputeTimes(gop.GetMinNumber(), t, &stamps);
    for (const PictureBase* picture : shown) times.push_back(picture->displayTime);
  }
  EXPECT_EQ(times, c.times);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampedGroups,
    testing::Values(
        // Stamps that agree with the frame rate keep the running times.
        StampCase{"Agreeing25", 400'000, {{126'000, 129'600, 133'200}, {136'800, 140'400}},
                  {0, 400'000, 800'000, 1'200'000, 1'600'000}},
        // 29.97 Hz: each picture is at its stamp's time, converted once as
        // a player converts it (3003 ticks = 333,666.67, cut to 333,666),
        // by the exact period or by one a media type truncated.
        StampCase{"Agreeing2997Exact",
                  SPL::PicturePeriod::OfRate(30'000, 1001),
                  {{0, 3003, 6006, 9009, 12'012, 15'015, 18'018}},
                  {0, 333'666, 667'333, 1'001'000, 1'334'666, 1'668'333, 2'002'000}},
        StampCase{"Agreeing2997",
                  333'666,
                  {{0, 3003, 6006, 9009, 12'012, 15'015, 18'018}},
                  {0, 333'666, 667'333, 1'001'000, 1'334'666, 1'668'333, 2'002'000}},
        // 23.976 Hz: the stamps step by 3754 or 3753 ticks, where the exact
        // period is 3753.75; the times are the stamps', not the periods'.
        StampCase{"Stamped23976",
                  SPL::PicturePeriod::OfRate(24'000, 1001),
                  {{0, 3754, 7507, 11'261}, {15'015, 18'769}},
                  {0, 417'111, 834'111, 1'251'222, 1'668'333, 2'085'444}},
        // A dropped picture: the times keep the gap, and run on from there.
        StampCase{"Dropped", 400'000, {{0, 3600, 10'800, 14'400}}, {0, 400'000, 1'200'000, 1'600'000}},
        // Pictures without a stamp follow the one before; a stamp after a
        // gap puts its picture at its time.
        StampCase{"Unstamped", 400'000, {{0, kNone, kNone, 14'400, kNone}},
                  {0, 400'000, 800'000, 1'600'000, 2'000'000}},
        // Jitter of one tick either way is a time of its own.
        StampCase{"Jitter", 400'000, {{0, 3601, 7199, 10'800}}, {0, 400'111, 799'888, 1'200'000}},
        // The gap between two groups.
        StampCase{"GapBetweenGroups", 400'000, {{0, 3600}, {14'400, 18'000}}, {0, 400'000, 1'600'000, 2'000'000}},
        // The 33-bit clock wraps.
        StampCase{"Wrap", 400'000, {{kWrap - 3600, 0, 7200}}, {0, 400'000, 1'200'000}},
        // A jump of minutes is a discontinuity (a splice): the running time
        // goes on and the stamps count from there.
        StampCase{"Discontinuity", 400'000, {{0, 3600, 9'000'000, 9'007'200}}, {0, 400'000, 800'000, 1'600'000}},
        // Stamps that run backwards in display order are decoding times
        // (a multiplexer's fault): the running times stay, for the groups
        // after too.
        StampCase{"DecodingTimes", 400'000, {{0, 10'800, 3600, 7200}, {14'400, 25'200}},
                  {0, 400'000, 800'000, 1'200'000, 1'600'000, 2'000'000}}),
    [](const testing::TestParamInfo<StampCase>& info) { return info.param.name; });

TEST(StampTimes, TicksComeBackFromTheirTimeExactly) {
  for (int64_t ticks : {int64_t{0}, int64_t{1}, int64_t{8}, int64_t{9}, int64_t{3003}, kWrap - 1})
    EXPECT_EQ(StampTimes::TicksOf(SPL_INDEX::TimeOf90kHz(ticks)), ticks) << ticks;
}

}  // namespace
