// Times of multiplexed MPEG-1/2 pictures as FFmpeg fills in the stamps a
// program stream leaves out. The cases are streams ffmpeg wrote, with the
// stamps its program stream muxer kept and the best-effort times ffprobe
// gives each picture.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "outside/quellmar/interpolated_times.h"

namespace quellmar {
namespace {

constexpr int64_t kPeriod = 3600;  // 25 pictures/s
constexpr InterpolatedTimes::Period k25{1, 25};
constexpr int64_t kWrap = int64_t{1} << 33;

enum Type { I = 1, P = 2, B = 3 };

struct Read {
  Type type;
  std::optional<int64_t> pts, dts;
  std::optional<int64_t> expected;  // FFmpeg's time
  bool unshown = false;
};

// An MPEG-2 picture header of that coding type.
PictureUnit Picture(const Read& read) {
  PictureUnit unit;
  unit.bytes = {0, 0, 1, 0x00, 0, uint8_t(read.type << 3), 0xFF, 0xF8};
  unit.pts = read.pts;
  unit.dts = read.dts;
  unit.unshown = read.unshown;
  return unit;
}

struct TimesCase {
  const char* name;
  bool reorders;
  std::vector<Read> reads;  // in decoding order
};

class InterpolatedTimesTest : public testing::TestWithParam<TimesCase> {};

TEST_P(InterpolatedTimesTest, PicturesComeOutInDecodingOrderAtFfmpegsTimes) {
  InterpolatedTimes times(k25, GetParam().reorders);
  std::vector<std::optional<int64_t>> out;
  for (const Read& read : GetParam().reads) {
    times.Push(Picture(read));
    while (std::optional<InterpolatedTimes::Picture> picture = times.Pop()) out.push_back(picture->time);
  }
  times.Finish();
  while (std::optional<InterpolatedTimes::Picture> picture = times.Pop()) out.push_back(picture->time);
  std::vector<std::optional<int64_t>> expected;
  for (const Read& read : GetParam().reads)
    if (!read.unshown) expected.push_back(read.expected);
  EXPECT_EQ(out, expected);
}

const auto kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpolatedTimesTest,
    testing::Values(
        // Every fourth picture dropped (the sweep's mpeg2_every4.mpg): the P
        // without a stamp shows at the DTS the I after it is given (the B
        // before it plus one period), the I without one at the next P's DTS.
        // The last P, which FFmpeg drains untimed, takes the time an
        // unstamped reference after it would have released it at.
        TimesCase{"DroppedEveryFourth",
                  true,
                  {{I, 48600, 45000, 48600},   {P, 63000, 48600, 63000},   {B, 52200, kNone, 52200},
                   {B, 59400, kNone, 59400},   {P, 77400, 63000, 77400},   {B, 66600, kNone, 66600},
                   {B, 73800, kNone, 73800},   {P, kNone, kNone, 91800},   {B, 81000, kNone, 81000},
                   {B, 88200, kNone, 88200},   {I, kNone, kNone, 106200},  {B, 95400, kNone, 95400},
                   {B, 99000, kNone, 99000},   {P, 120600, 106200, 120600}, {B, 109800, kNone, 109800},
                   {B, 117000, kNone, 117000}, {P, kNone, kNone, 135000},  {B, 124200, kNone, 124200},
                   {B, 131400, kNone, 131400}}},
        // Runs of three dropped (mpeg2_run3.mpg): an unstamped P after an
        // unstamped P takes the running time, not the earlier P's stamp.
        TimesCase{"RunsOfThreeDropped",
                  true,
                  {{I, 48600, 45000, 48600},
                   {P, 59400, 48600, 59400},
                   {B, 52200, kNone, 52200},
                   {B, 55800, kNone, 55800},
                   {P, kNone, kNone, 81000},
                   {B, 73800, kNone, 73800},
                   {B, 77400, kNone, 77400},
                   {P, kNone, kNone, 91800},
                   {B, 84600, kNone, 84600},
                   {B, 88200, kNone, 88200},
                   {I, 113400, 91800, 113400}}},
        // B pictures without stamps take the running time: one period
        // after the reference's DTS, then after the B before.
        TimesCase{"UnstampedBPictures",
                  true,
                  {{I, 7200, 3600, 7200}, {P, 21600, 7200, 21600}, {B, kNone, kNone, 10800}, {B, kNone, kNone, 14400}}},
        // A reference stamped with a PTS alone has no DTS of its own: after
        // an unstamped reference it runs on from the B pictures.
        TimesCase{"ReferenceWithAPresentationStampAlone",
                  true,
                  {{I, 7200, 3600, 7200},
                   {P, kNone, kNone, 18000},
                   {B, 10800, kNone, 10800},
                   {B, 14400, kNone, 14400},
                   {P, 32400, kNone, 32400}}},
        // Without B pictures (and with the low-delay flag) nothing is held
        // back: a picture without a stamp is the last one's plus a period.
        TimesCase{"LowDelay",
                  false,
                  {{I, 3600, kNone, 3600}, {P, kNone, kNone, 7200}, {P, 18000, kNone, 18000}, {P, kNone, kNone, 21600}}},
        // Without B pictures but reordering: each reference shows at its
        // own PTS, or at the DTS of the one after it.
        TimesCase{"NoBPicturesButReordering",
                  true,
                  {{I, 7200, 3600, 7200}, {P, kNone, kNone, 18000}, {P, 21600, 18000, 21600}, {P, kNone, kNone, 25200}}},
        // A B picture no decoder shows is not handed back but still moves
        // the running time (an I stamped with a PTS alone gives none).
        TimesCase{"UnshownB",
                  true,
                  {{I, 7200, kNone, 7200}, {B, 0, kNone, kNone, true}, {B, kNone, kNone, 3600}}},
        // Nothing before the first stamp (a byte seek into the middle).
        TimesCase{"BeforeTheFirstStamp",
                  true,
                  {{B, kNone, kNone, kNone}, {P, kNone, kNone, 3600}, {I, 7200, 3600, 7200}}},
        // The stamps wrap around their 33 bits.
        TimesCase{"AcrossTheWrap",
                  true,
                  {{I, kWrap - 3600, kWrap - 7200, kWrap - 3600},
                   {P, kNone, kNone, 7200},
                   {B, 0, kNone, 0},
                   {B, 3600, kNone, 3600},
                   {P, 14400, 7200, 14400}}}),
    [](const testing::TestParamInfo<TimesCase>& info) { return std::string(info.param.name); });

TEST(InterpolatedTimesHeldTest, PicturesAfterAnUnstampedReferenceWaitForTheNextReference) {
  InterpolatedTimes times(k25, true);
  times.Push(Picture({I, 7200, 3600, kNone}));
  ASSERT_TRUE(times.Pop());
  times.Push(Picture({P, kNone, kNone, kNone}));
  times.Push(Picture({B, 10800, kNone, kNone}));
  EXPECT_FALSE(times.Pop());
  times.Push(Picture({P, 25200, 14400, kNone}));
  std::vector<int64_t> shown;
  while (std::optional<InterpolatedTimes::Picture> picture = times.Pop()) shown.push_back(*picture->time);
  EXPECT_EQ(shown, (std::vector<int64_t>{14400, 10800, 25200}));
  // A restart drops what is held.
  times.Push(Picture({P, kNone, kNone, kNone}));
  times.Reset();
  times.Finish();
  EXPECT_FALSE(times.Pop());
}

TEST(InterpolatedTimesHeldTest, AReferenceWithoutASuccessorIsNotWaitedForWithoutEnd) {
  InterpolatedTimes times(k25, true);
  times.Push(Picture({I, 7200, 3600, kNone}));
  times.Push(Picture({P, kNone, kNone, kNone}));
  size_t popped = 0;
  for (int i = 0; i < 1000; ++i) {
    times.Push(Picture({B, kNone, kNone, kNone}));
    while (times.Pop()) ++popped;
  }
  EXPECT_GT(popped, 1000u - 100u);
}

TEST(InterpolatedTimesHeldTest, OnlyTheLowDelayFlagOfASequenceExtensionSaysNoPictureIsHeld) {
  // 176x144, 25 pictures/s; then an MPEG-2 sequence extension.
  const std::vector<uint8_t> sequence = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
  const std::vector<uint8_t> extension = {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
  std::vector<uint8_t> reordering = sequence;
  reordering.insert(reordering.end(), extension.begin(), extension.end());
  std::vector<uint8_t> lowDelay = reordering;
  lowDelay.back() = 0x80;
  std::vector<uint8_t> noRate = sequence;
  noRate[7] = 0x10;
  const PictureUnit unstampedP = Picture({P, kNone, kNone, kNone});
  auto heldAfterTwoPictures = [&](const std::vector<uint8_t>& headers) {
    std::unique_ptr<InterpolatedTimes> times = InterpolatedTimes::ForHeaders(headers);
    times->Push(Picture({I, 7200, 3600, kNone}));
    times->Push(PictureUnit(unstampedP));
    times->Pop();
    return !times->Pop().has_value();
  };
  EXPECT_FALSE(heldAfterTwoPictures(lowDelay));
  EXPECT_TRUE(heldAfterTwoPictures(reordering));
  EXPECT_TRUE(heldAfterTwoPictures(sequence));  // MPEG-1
  EXPECT_EQ(InterpolatedTimes::ForHeaders(noRate), nullptr);
}

}  // namespace
}  // namespace quellmar
