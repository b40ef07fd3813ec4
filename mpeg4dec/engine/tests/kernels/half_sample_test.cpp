// Half-sample prediction: the four interpolations under both rounding
// controls, integer parts that round toward minus infinity, the clamps of
// block positions to the reference bounds and the full-sample copy, for the
// plain and the SSE2 members alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/tests/kernels/sample_plane.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;


// One row per implementation, so a test body written once against these pointers holds the plain
// and the SSE2 functions to the same expected values. The three block pointers share a signature:
// block8 and block16 are still passed their size.
struct Members {
  const char* name;
  PredictBlockFn block, block8, block16;
  PredictChromaPairFn chroma;
};
const Members kMembers[] = {
    {"Plain", PredictBlockPlain, PredictBlock8x8Plain, PredictBlock16x16Plain, PredictChromaPairPlain},
    {"Sse2", PredictBlockSse2, PredictBlock8x8Sse2, PredictBlock16x16Sse2, PredictChromaPairSse2},
};

// px and py count half samples and may be negative; rc is the rounding control, 0 or 1; expected
// is the value at the even columns.
struct InterpolationCase {
  const char* name;
  int px, py, rc, expected;
};

// Columns alternate 10, 13: every horizontal pair is (10, 13) or (13, 10);
// rows are equal, so vertical pairs repeat the sample.
class HalfSampleTest : public testing::TestWithParam<std::tuple<InterpolationCase, Members>> {};

TEST_P(HalfSampleTest, InterpolatesWithTheRoundingControl) {
  const auto& [c, m] = GetParam();
  const Plane plane([](int x, int) { return (x & 1) ? 13 : 10; });
  for (const auto& [fn, size] : {std::pair{m.block8, 8}, std::pair{m.block16, 16}, std::pair{m.block, 8}}) {
    // The output pitch is 16 for every size, so an 8x8 block fills the left half of the first
    // eight rows.
    std::vector<uint8_t> dst(256, 0);
    fn(dst.data(), plane.Origin(), size, c.px, c.py, c.rc, nullptr, Plane::kStride);
    // Odd columns are skipped because a whole-sample position gives the pattern's other value
    // there: with px 0, 13 instead of 10.
    for (int r = 0; r < size; ++r)
      for (int col = 0; col < size; col += 2) ASSERT_EQ(dst[static_cast<size_t>(r * 16 + col)], c.expected) << size;
  }
}

// The horizontal pair gives (10 + 13 + 1 - rc) >> 1, so 12 or 11; the diagonal gives (46 + 2 - rc)
// >> 2, so 48 >> 2 = 12 or 47 >> 2 = 11. The full-sample and vertical rows use rc 1 and still
// expect 10, since a copy or a pair of equal samples loses nothing. -2 is even, so it carries no
// half flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalfSampleTest,
    testing::Combine(testing::Values(InterpolationCase{"FullSample", 0, 0, 1, 10},
                                     InterpolationCase{"HorizontalRc0", 1, 0, 0, 12},
                                     InterpolationCase{"HorizontalRc1", 1, 0, 1, 11},
                                     InterpolationCase{"VerticalKeepsTheSample", 0, 1, 1, 10},
                                     InterpolationCase{"DiagonalRc0", 1, 1, 0, 12},
                                     InterpolationCase{"DiagonalRc1", 1, 1, 1, 11},
                                     // -1 is sample -1 (value 13) with the half flag: (13 + 10 + 1) >> 1.
                                     InterpolationCase{"MinusOneIsSampleMinusOneWithHalf", -1, 0, 0, 12},
                                     InterpolationCase{"MinusTwoIsSampleMinusOne", -2, 0, 0, 13}),
                     testing::ValuesIn(kMembers)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

class HalfSampleMembersTest : public testing::TestWithParam<Members> {};

// Vertical interpolation on rows 10, 13: 12 with rc 0, 11 with rc 1.
TEST_P(HalfSampleMembersTest, VerticalAndDiagonalUseTheRowBelow) {
  // Columns are equal here, so px 1 averages 10, 10, 13, 13, and (46 + 2 - rc) >> 2 matches the
  // vertical pair: one expectation serves both px values.
  const Plane plane([](int, int y) { return (y & 1) ? 13 : 10; });
  for (int rc : {0, 1})
    for (int px : {0, 1}) {
      std::vector<uint8_t> dst(256, 0);
      GetParam().block16(dst.data(), plane.Origin(), 16, px, 1, rc, nullptr, Plane::kStride);
      EXPECT_EQ(dst[0], 12 - rc) << "rc " << rc << " px " << px;
      EXPECT_EQ(dst[16], 12 - rc) << "rc " << rc << " px " << px;
    }
}

// Samples that encode their own position show where a clamped block read.
TEST_P(HalfSampleMembersTest, BlockPositionsAreClampedToTheBounds) {
  const Plane plane([](int x, int y) { return (x + 48) + 2 * (y + 48); });
  const ReferenceBounds bounds{-8, -8, 40, 40};
  struct Case {
    int px, py, size, x, y;
  };
  // In half samples the lower limit is 2 * -8 = -16 and the upper one 2 * (40 - size): 48 for size
  // 16, 64 for size 8. So 400 becomes 48, sample 24, and -31 becomes -16, sample -8. The limits
  // are even, so a clamped coordinate loses its half flag and dst[0] is a plain copy.
  for (const Case& c : {Case{-200, 0, 16, -8, 0}, Case{400, 4, 16, 24, 2}, Case{6, -31, 8, 3, -8},
                        Case{0, 300, 8, 0, 32}, Case{-200, 300, 16, -8, 24}}) {
    std::vector<uint8_t> dst(256, 0);
    GetParam().block(dst.data(), plane.Origin(), c.size, c.px, c.py, 0, &bounds, Plane::kStride);
    EXPECT_EQ(dst[0], static_cast<uint8_t>((c.x + 48) + 2 * (c.y + 48))) << c.px << "," << c.py;
  }
}

TEST_P(HalfSampleMembersTest, ChromaPairReadsBothPlanesAtTheMacroblockPlusItsVector) {
  // Cr is 255 minus Cb at each position. As 255 is odd, the two never hold the same value at one
  // position, so a swap of the planes shows.
  const Plane cb([](int x, int y) { return 2 * (x + 48) + y + 48; });
  const Plane cr([](int x, int y) { return 255 - 2 * (x + 48) - (y + 48); });
  // The bounds are in luma samples, and one luma sample is half a chroma sample. Macroblock
  // position plus vector is therefore already a chroma position in half samples and is clamped
  // unscaled, with 16 as the size: 0 - 90 becomes -32, chroma sample -16.
  const ReferenceBounds bounds{-32, -32, 64, 64};
  struct Case {
    int x, y, cx, cy, rc;
  };
  for (const Case& c : {Case{16, 16, 0, 0, 0}, Case{16, 0, 3, 5, 0}, Case{16, 0, 3, 5, 1}, Case{0, 16, -7, -2, 1},
                        Case{32, 32, 80, 80, 0}, Case{0, 0, -90, 1, 0}}) {
    uint8_t dstCb[64], dstCr[64];
    GetParam().chroma(dstCb, dstCr, cb.Origin(), cr.Origin(), c.x, c.y, c.cx, c.cy, c.rc, &bounds, Plane::kStride);
    // Expected from the definition on the clamped half-sample position.
    const int px = std::clamp(c.x + c.cx, bounds.left, bounds.right - 16);
    const int py = std::clamp(c.y + c.cy, bounds.top, bounds.bottom - 16);
    for (const auto& [dst, plane] : {std::pair{dstCb, &cb}, std::pair{dstCr, &cr}})
      for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col) {
          // The shift rounds toward minus infinity and the low bit is the half flag: px -7 gives
          // sample -4 plus a half, that is -3.5.
          const int ix = (px >> 1) + col, iy = (py >> 1) + r, hx = px & 1, hy = py & 1;
          auto s = [&](int dx, int dy) { return int{plane->At(ix + dx, iy + dy)}; };
          // The planes' slopes make rc visible: on Cb the diagonal sum is 4s + 6, which gives s +
          // 2 with rc 0 and s + 1 with rc 1.
          const int expected = hx && hy ? (s(0, 0) + s(1, 0) + s(0, 1) + s(1, 1) + 2 - c.rc) >> 2
                               : hx     ? (s(0, 0) + s(1, 0) + 1 - c.rc) >> 1
                               : hy     ? (s(0, 0) + s(0, 1) + 1 - c.rc) >> 1
                                        : s(0, 0);
          ASSERT_EQ(dst[r * 8 + col], expected) << c.x << "," << c.y << " vector " << c.cx << "," << c.cy;
        }
  }
}

// The four-sample average against its definition on samples crowded at the
// ends of the byte range and around its middle, where a rounding shortcut
// would carry or lose a bit.
TEST_P(HalfSampleMembersTest, DiagonalIsTheRoundedFourSampleAverage) {
  // The seed is fixed, so the case number alone identifies a failure.
  std::mt19937 rng(11);
  const int kEdgy[] = {0, 1, 2, 3, 126, 127, 128, 129, 252, 253, 254, 255};
  auto sample = [&](int, int) { return rng() % 3 ? kEdgy[rng() % std::size(kEdgy)] : static_cast<int>(rng() & 255); };
  const Plane luma(sample), cb(sample), cr(sample);
  for (int i = 0; i < 400; ++i) {
    // Both coordinates are odd, 1 to 31, so each case sets both half flags; the rounding control
    // alternates with i.
    const int rc = i & 1, px = 2 * static_cast<int>(rng() % 16) + 1, py = 2 * static_cast<int>(rng() % 16) + 1;
    // All four samples are summed before the single rounding. Averaging rounded pairs would
    // differ: 0, 1 and 0, 0 round up to 1 and 0, then to 1, while (1 + 2) >> 2 is 0.
    auto expected = [&](const Plane& plane, int x, int y) {
      const int ix = (px >> 1) + x, iy = (py >> 1) + y;
      return (plane.At(ix, iy) + plane.At(ix + 1, iy) + plane.At(ix, iy + 1) + plane.At(ix + 1, iy + 1) + 2 - rc) >> 2;
    };
    for (const auto& [fn, size] : {std::pair{GetParam().block8, 8}, std::pair{GetParam().block16, 16}}) {
      std::vector<uint8_t> dst(256, 0);
      fn(dst.data(), luma.Origin(), size, px, py, rc, nullptr, Plane::kStride);
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          ASSERT_EQ(dst[static_cast<size_t>(16 * y + x)], expected(luma, x, y)) << size << " case " << i;
    }
    uint8_t dstCb[64], dstCr[64];
    // With the macroblock at 0, 0 the vector is the whole position, so the luma expectation also
    // serves for chroma.
    GetParam().chroma(dstCb, dstCr, cb.Origin(), cr.Origin(), 0, 0, px, py, rc, nullptr, Plane::kStride);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(dstCb[8 * y + x], expected(cb, x, y)) << "Cb case " << i;
        ASSERT_EQ(dstCr[8 * y + x], expected(cr, x, y)) << "Cr case " << i;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Members, HalfSampleMembersTest, testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits are doubled to half samples: -70 rises to 2 * -32 = -64, 400 falls to 2 * (208 - 16)
// = 384 and 1000 to 2 * (176 - 16) = 320. Null bounds leave the position as it is.
TEST(ClampBlockPositionHalfPel, ClampsToTwiceTheBoundsLessTheSize) {
  const ReferenceBounds bounds{-32, -32, 208, 176};
  int px = -70, py = 0;
  ClampBlockPositionHalfPel(&px, &py, &bounds, 16);
  EXPECT_EQ(px, -64);
  px = 400, py = 1000;
  ClampBlockPositionHalfPel(&px, &py, &bounds, 16);
  EXPECT_EQ(px, 384);
  EXPECT_EQ(py, 320);
  px = -70, py = -70;
  ClampBlockPositionHalfPel(&px, &py, nullptr, 16);
  EXPECT_EQ(px, -70);
}

// A view stands for the block member's output: where it is given, the
// member (at either rounding control) copies exactly the rows it points at,
// at edge positions (whole and half, inside and clamped from beyond every
// bound) and at random ones.
TEST(WholeSampleBlockView, IsWhatTheBlockMemberCopies) {
  std::mt19937_64 rng(test_support::Seed());
  const Plane plane([&](int, int) { return static_cast<int>(rng() & 255); });
  const ReferenceBounds bounds{-8, -6, 40, 38};
  std::vector<std::pair<int, int>> positions;
  // The lists hold each limit and values next to it. In x these are -16, then 48 for size 16 and
  // 64 for size 8; in y, where the bounds differ, -12, 44 and 60.
  for (int px : {-400, -17, -16, -15, 0, 1, 47, 48, 63, 64, 65, 400})
    for (int py : {-400, -13, -12, -11, 0, 1, 43, 44, 59, 60, 61, 400}) positions.emplace_back(px, py);
  for (int i = 0; i < test_support::Iterations(2000); ++i)
    positions.emplace_back(static_cast<int>(rng() % 201) - 100, static_cast<int>(rng() % 201) - 100);
  for (const int size : {8, 16})
    for (const auto& [px, py] : positions) {
      const uint8_t* view = WholeSampleBlockView(plane.Origin(), Plane::kStride, px, py, &bounds, size);
      if (!view) continue;
      // A whole-sample copy rounds nothing, so both controls have to give the same bytes.
      for (const int rc : {0, 1}) {
        std::vector<uint8_t> dst(256, 0);
        PredictBlockPlain(dst.data(), plane.Origin(), size, px, py, rc, &bounds, Plane::kStride);
        // The view points into the reference and steps by the plane's stride, while the copy steps
        // by 16.
        for (int r = 0; r < size; ++r)
          for (int c = 0; c < size; ++c)
            ASSERT_EQ(dst[static_cast<size_t>(16 * r + c)], view[r * Plane::kStride + c])
                << "size " << size << " at (" << px << ", " << py << ") rc " << rc << " row " << r << " column " << c
                << " seed=" << test_support::Seed();
      }
    }
}

TEST(CopyMacroblockFullPel, CopiesLumaAndChromaFromTheClampedPosition) {
  const Plane y([](int x, int yy) { return (x * 3 + yy * 5) & 255; });
  const Plane cb([](int x, int yy) { return (x + yy * 7) & 255; });
  const Plane cr([](int x, int yy) { return (x * 11 + yy) & 255; });
  Plane dy([](int, int) { return 0; }), dcb([](int, int) { return 0; }), dcr([](int, int) { return 0; });
  const ReferenceBounds bounds{-8, -8, 40, 40};
  // (30, 50) clamps to (24, 24); chroma from (12, 12).
  CopyMacroblockFullPel(y.Origin(), cb.Origin(), cr.Origin(), 30, 50, &dy.At(0, 0), &dcb.At(0, 0), &dcr.At(0, 0),
                        &bounds, Plane::kStride, Plane::kStride);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) ASSERT_EQ(dy.At(c, r), y.At(24 + c, 24 + r));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      ASSERT_EQ(dcb.At(c, r), cb.At(12 + c, 12 + r));
      ASSERT_EQ(dcr.At(c, r), cr.At(12 + c, 12 + r));
    }
  // The column to the right of the block must stay zero. The source there is not zero, y.At(40,
  // 24) being 240 and cb.At(20, 12) being 104, so a copy that ran too wide would show.
  EXPECT_EQ(dy.At(16, 0), 0);
  EXPECT_EQ(dcb.At(8, 0), 0);
}

}  // namespace
}  // namespace mpeg4dec_test
