// The checked entries: sizes outside the kernels' limits are refused with a
// reason and nothing is written; sizes inside them convert as the bare
// kernel does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yuv2rgb/tests/expected_pixels.h"
#include "yuv2rgb/tests/named_kernels.h"

namespace yuv2rgb_test {
namespace {

using yuv2rgb::Status;

// One call of a checked packed entry and the status it must return. The pads are the bytes between
// the end of one row and the start of the next, not whole row distances.
struct PackedCall {
  const char* name;
  Packed in;
  Output out;
  int width, height;
  ptrdiff_t dstPad, srcPad;
  bool nullSource;
  Status expected;
};
void PrintTo(const PackedCall& c, std::ostream* os) { *os << c.name; }

// The parameter's layout and output pick the entry from a table, so one test body serves every
// layout pair listed.
class CheckedPackedEntry : public testing::TestWithParam<PackedCall> {};

TEST_P(CheckedPackedEntry, RefusesOutsideTheLimitsAndWritesNothing) {
  const PackedCall& c = GetParam();
  // The source decodes to Y, U and V of 128, which gives grey 130 (0x82). That differs from the
  // 0xA5 fill, so an accepted call must change dst. The largest accepted call needs 3 rows of 72 +
  // 8 bytes, well inside the buffer.
  std::vector<uint8_t> src(4096, 0x80), dst(8192, 0xA5);
  const std::vector<uint8_t> before = dst;
  // The two null pointers stand where planar entries take their chroma planes. The accepted rows
  // show that a packed entry does not count them as missing.
  const Status s = kCheckedPackedKernels[static_cast<int>(c.in)][static_cast<int>(c.out)](
      c.nullSource ? nullptr : src.data(), dst.data(), nullptr, nullptr, c.width, c.height, c.dstPad, c.srcPad);
  EXPECT_EQ(s, c.expected);
  // The whole buffer is compared, so a refused call that wrote even one differing byte anywhere in
  // it fails.
  if (c.expected != Status::kOk) EXPECT_EQ(dst, before) << "a refused call wrote";
  else EXPECT_NE(dst, before) << "an accepted call wrote nothing";
}

// Each refused row breaks one limit and keeps the others, so its status names that limit alone.
// For example, width 12 is above 8 and even but splits a Y41P group of 8, and -16 is a multiple of
// the group yet negative. The accepted width of 18 is a whole number of UYVY pairs without being a
// multiple of 8.
INSTANTIATE_TEST_SUITE_P(
    Calls, CheckedPackedEntry,
    testing::Values(
        PackedCall{"UyvyAccepted", Packed::kUyvy, Output::kRgb32, 18, 3, 8, 4, false, Status::kOk},
        PackedCall{"XyuvAnyWidthFromEight", Packed::kXyuv32, Output::kRgb24, 9, 1, 0, 0, false, Status::kOk},
        PackedCall{"WidthZero", Packed::kUyvy, Output::kRgb32, 0, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"WidthBelowEight", Packed::kYuy2, Output::kRgb32, 6, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"OddWidthSplitsAPair", Packed::kUyvy, Output::kRgb32, 19, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"CljrWidthNotOfFour", Packed::kCljr, Output::kRgb565, 18, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"Y211WidthNotOfFour", Packed::kY211, Output::kRgb555, 10, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"Y41pWidthNotOfEight", Packed::kY41p, Output::kRgb32, 12, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"NegativeWidth", Packed::kYvyu, Output::kRgb32, -16, 2, 0, 0, false, Status::kBadWidth},
        PackedCall{"HeightZero", Packed::kUyvy, Output::kRgb32, 16, 0, 0, 0, false, Status::kBadHeight},
        PackedCall{"NegativeHeight", Packed::kUyvy, Output::kRgb32, 16, -1, 0, 0, false, Status::kBadHeight},
        PackedCall{"NegativeDestinationPad", Packed::kUyvy, Output::kRgb32, 16, 2, -4, 0, false, Status::kBadPitch},
        PackedCall{"OddDestinationPad", Packed::kUyvy, Output::kRgb24, 16, 2, 3, 0, false, Status::kBadPitch},
        PackedCall{"NegativeSourcePad", Packed::kYuy2, Output::kRgb32, 16, 2, 0, -2, false, Status::kBadPitch},
        PackedCall{"OddSourcePad", Packed::kYuy2, Output::kRgb32, 16, 2, 0, 1, false, Status::kBadPitch},
        PackedCall{"NullSource", Packed::kUyvy, Output::kRgb32, 16, 2, 0, 0, true, Status::kNullPointer}),
    [](const auto& info) { return std::string(info.param.name); });

// Kept apart from the table because PackedCall can only null the source; the parameterised test
// passes a real destination each time.
TEST(CheckedPackedEntry, NullDestinationIsRefused) {
  std::vector<uint8_t> src(64, 0x80);
  EXPECT_EQ(checked::UyvyToRgb32(src.data(), nullptr, nullptr, nullptr, 16, 1, 0, 0), Status::kNullPointer);
}

// Unlike PackedCall, pitch and stride here are full distances from row to row, so the excess
// beyond a row has to be worked out: pitch 80 at width 18 in Rgb32 is 72 + 8.
struct PlanarCall {
  const char* name;
  Planar in;
  Output out;
  int width, height;
  ptrdiff_t pitch, stride;
  int nullPlane;  // -1 none, else which pointer argument is null (0 luma, 2 and 3 chroma)
  Status expected;
};
void PrintTo(const PlanarCall& c, std::ostream* os) { *os << c.name; }

class CheckedPlanarEntry : public testing::TestWithParam<PlanarCall> {};

TEST_P(CheckedPlanarEntry, RefusesOutsideTheLimitsAndWritesNothing) {
  const PlanarCall& c = GetParam();
  // The chroma planes hold different values on either side of 128, and the accepted calls produce
  // colours that differ from the 0xA5 fill.
  std::vector<uint8_t> luma(4096, 0x80), c1(1024, 0x70), c2(1024, 0x90), dst(16384, 0xA5);
  const std::vector<uint8_t> before = dst;
  // The last argument, 0, is flip: the rows are written downwards from dst.data().
  const Status s = kCheckedPlanarKernels[static_cast<int>(c.in)][static_cast<int>(c.out)](
      c.nullPlane == 0 ? nullptr : luma.data(), dst.data(), c.nullPlane == 2 ? nullptr : c1.data(),
      c.nullPlane == 3 ? nullptr : c2.data(), c.width, c.height, c.pitch, c.stride, 0);
  EXPECT_EQ(s, c.expected);
  if (c.expected != Status::kOk) EXPECT_EQ(dst, before) << "a refused call wrote";
  else EXPECT_NE(dst, before) << "an accepted call wrote nothing";
}

// Pitch limits depend on the output format: at width 16, pitch 60 is short of the 64 bytes of
// Rgb32, while 49 leaves a pad of 1 after the 48 bytes of Rgb24. For YVU9 a stride of 18 has an
// even excess of 2 but is refused, since a quarter of it is not whole. OddWidth pairs width 17
// with stride 18, an excess of 1, so kBadWidth is expected even with an odd excess present.
INSTANTIATE_TEST_SUITE_P(
    Calls, CheckedPlanarEntry,
    testing::Values(
        PlanarCall{"Yv12Accepted", Planar::kYv12, Output::kRgb32, 18, 5, 80, 20, -1, Status::kOk},
        PlanarCall{"Yvu9Accepted", Planar::kYvu9, Output::kRgb565, 20, 5, 40, 20, -1, Status::kOk},
        PlanarCall{"WidthZero", Planar::kYv12, Output::kRgb32, 0, 4, 64, 16, -1, Status::kBadWidth},
        PlanarCall{"OddWidth", Planar::kYv12, Output::kRgb32, 17, 4, 80, 18, -1, Status::kBadWidth},
        PlanarCall{"Yvu9WidthNotOfFour", Planar::kYvu9, Output::kRgb32, 18, 4, 80, 20, -1, Status::kBadWidth},
        PlanarCall{"HeightZero", Planar::kYv12, Output::kRgb32, 16, 0, 64, 16, -1, Status::kBadHeight},
        PlanarCall{"Yv12HeightOne", Planar::kYv12, Output::kRgb32, 16, 1, 64, 16, -1, Status::kBadHeight},
        PlanarCall{"InterlacedHeightThree", Planar::kYv12Interlaced, Output::kRgb24, 16, 3, 48, 16, -1,
                   Status::kBadHeight},
        PlanarCall{"Yvu9HeightThree", Planar::kYvu9, Output::kRgb32, 16, 3, 64, 16, -1, Status::kBadHeight},
        PlanarCall{"PitchShorterThanARow", Planar::kYv12, Output::kRgb32, 16, 2, 60, 16, -1, Status::kBadPitch},
        PlanarCall{"NegativePitch", Planar::kYv12, Output::kRgb32, 16, 2, -64, 16, -1, Status::kBadPitch},
        PlanarCall{"OddPitchPad", Planar::kYv12, Output::kRgb24, 16, 2, 49, 16, -1, Status::kBadPitch},
        PlanarCall{"StrideShorterThanARow", Planar::kYv12, Output::kRgb32, 16, 2, 64, 14, -1, Status::kBadPitch},
        PlanarCall{"OddStride", Planar::kYv12, Output::kRgb32, 16, 2, 64, 17, -1, Status::kBadPitch},
        PlanarCall{"Yvu9StrideNotOfFour", Planar::kYvu9, Output::kRgb32, 16, 4, 64, 18, -1, Status::kBadPitch},
        PlanarCall{"NullLuma", Planar::kYv12, Output::kRgb32, 16, 2, 64, 16, 0, Status::kNullPointer},
        PlanarCall{"NullFirstChroma", Planar::kYv12, Output::kRgb32, 16, 2, 64, 16, 2, Status::kNullPointer},
        PlanarCall{"NullSecondChroma", Planar::kYvu9, Output::kRgb32, 16, 4, 64, 16, 3, Status::kNullPointer}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yuv2rgb_test
