// The origin of a multiplex's times: the time full play gives the first
// picture shown. The cases are cut MPEG-1 program streams ffmpeg wrote,
// with the stamps its muxer kept and ffprobe's best-effort time of the
// first picture shown.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "outside/quellmar/time_origin.h"

namespace quellmar {
namespace {

enum Type { I = 1, P = 2, B = 3 };

struct Read {
  Type type;
  std::optional<int64_t> pts, dts;
  bool unshown = false;
};

// A 25 Hz MPEG-1 picture of that coding type; the first brings the
// sequence header.
PictureUnit Picture(const Read& read, bool first) {
  PictureUnit unit;
  if (first) unit.bytes = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
  const std::vector<uint8_t> header = {0, 0, 1, 0x00, 0, uint8_t(read.type << 3), 0xFF, 0xF8};
  unit.bytes.insert(unit.bytes.end(), header.begin(), header.end());
  unit.pts = read.pts;
  unit.dts = read.dts;
  unit.unshown = read.unshown;
  return unit;
}

struct OriginCase {
  const char* name;
  std::vector<Read> reads;  // in decoding order
  size_t settledAfter;      // pictures read when the origin is known
  std::optional<int64_t> expected;
};

class TimeOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(TimeOriginTest, IsTheTimeFfmpegShowsTheFirstPictureAt) {
  TimeOrigin origin(outside::VideoCodec::Mpeg1);
  size_t read = 0;
  for (const Read& r : GetParam().reads) {
    ++read;
    if (origin.Push(Picture(r, read == 1))) break;
  }
  EXPECT_TRUE(origin.Settled());
  EXPECT_EQ(read, GetParam().settledAfter);
  EXPECT_EQ(origin.Ticks(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, TimeOriginTest,
    testing::Values(
        OriginCase{"StampedIntra", {{I, 55800, 45000}, {B, 48600, 48600, true}}, 1, 55800},
        // The I picture starts in a pack the picture before it stamped; the
        // two leading B pictures are dropped, the P picture releases it.
        OriginCase{"UnstampedIntra",
                   {{I, {}, {}}, {B, 48600, 48600, true}, {B, 52200, 52200, true}, {P, 66600, 55800}, {B, 59400, 59400}},
                   4,
                   55800},
        // The P picture after it carries none either: its decoding time runs
        // on from the B pictures'.
        OriginCase{"UnstampedIntraAndNextReference",
                   {{I, {}, {}}, {B, 48600, 48600, true}, {B, 52200, 52200, true}, {P, {}, {}}, {B, 59400, 59400}},
                   4,
                   55800}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quellmar
