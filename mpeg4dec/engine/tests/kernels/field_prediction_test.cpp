// Field prediction: which rows of which field a 16x8 luma or 8x4 chroma
// block reads, the interleaved output rows, the clamp of the position into
// the field's share of the bounds (so no vector reaches past the store's
// margins), and the quarter-sample form as the 8-tap filter on field rows,
// for the plain and the SSE2 members alike; the macroblock member as the
// field members one field after the other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mpeg4dec/engine/dsp/field_prediction.h"
#include "mpeg4dec/engine/dsp/quarter_sample.h"
#include "mpeg4dec/engine/tests/kernels/sample_plane.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;


using LumaPlane = SamplePlane<48, 32>;
using ChromaPlane = SamplePlane<24, 16>;

// Samples that encode their own position.
int Position(int x, int y) { return (x + 48) + 2 * (y + 48); }

struct Members {
  const char* name;
  PredictFieldBlockFn luma, lumaQuarter;
  PredictFieldChromaFn chroma;
};
const Members kMembers[] = {
    {"Plain", PredictFieldBlock16x8Plain, PredictFieldBlock16x8QuarterPelPlain, PredictFieldChroma8x4Plain},
    {"Sse2", PredictFieldBlock16x8Sse2, PredictFieldBlock16x8QuarterPelSse2, PredictFieldChroma8x4Sse2},
};

struct FieldCase {
  const char* name;
  int field, px, py;  // px in half samples, py in half field rows
  int x, y;           // the frame sample output (0, 0) comes from
};

class FieldBlockTest : public testing::TestWithParam<std::tuple<FieldCase, Members>> {};

// Full-sample positions: every output sample is one reference sample, field
// row k of field f being frame row 2k + f; output rows 32 bytes apart.
TEST_P(FieldBlockTest, ReadsTheFieldRowsIntoEveryOtherRow) {
  const auto& [c, m] = GetParam();
  LumaPlane plane(Position);
  const ReferenceBounds bounds{-8, -8, 40, 40};
  std::vector<uint8_t> dst(256, 0xA5);
  m.luma(dst.data(), plane.Origin(), c.field, c.px, c.py, 0, &bounds, plane.kStride);
  for (int r = 0; r < 16; ++r)
    for (int col = 0; col < 16; ++col) {
      const uint8_t expected = r % 2 ? 0xA5 : static_cast<uint8_t>(Position(c.x + col, c.y + r));
      ASSERT_EQ(dst[static_cast<size_t>(16 * r + col)], expected) << "row " << r << " column " << col;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldBlockTest,
    testing::Combine(testing::Values(FieldCase{"TopField", 0, 8, 4, 4, 4},
                                     FieldCase{"BottomField", 1, 8, 4, 4, 5},
                                     FieldCase{"NegativeRowsRoundDown", 1, -4, -6, -2, -5},
                                     // Bounds -8..40: field rows -4..20, the block's last at 19.
                                     FieldCase{"ClampedBelow", 1, 0, 400, 0, 25},
                                     FieldCase{"ClampedAbove", 0, 0, -400, 0, -8},
                                     FieldCase{"ClampedLeft", 0, -400, 0, -8, 0},
                                     FieldCase{"ClampedRight", 0, 400, 0, 24, 0}),
                     testing::ValuesIn(kMembers)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

class FieldMembersTest : public testing::TestWithParam<Members> {};

// The vertical half sample averages two rows of the same field.
TEST_P(FieldMembersTest, VerticalHalfAveragesRowsOfTheSameField) {
  // Bottom field rows are all 200; top field rows alternate 20, 31.
  LumaPlane plane([](int, int y) { return y % 2 ? 200 : y % 4 == 0 ? 20 : 31; });
  std::vector<uint8_t> dst(256, 0);
  for (int rc : {0, 1}) {
    GetParam().luma(dst.data(), plane.Origin(), 1, 0, 5, rc, nullptr, plane.kStride);
    EXPECT_EQ(dst[0], 200) << rc;
    // Top field rows 4 and 6: (20 + 31 + 1 - rc) >> 1.
    GetParam().luma(dst.data(), plane.Origin(), 0, 0, 5, rc, nullptr, plane.kStride);
    EXPECT_EQ(dst[0], 26 - rc);
  }
}

TEST_P(FieldMembersTest, ChromaReadsBothPlanesOfTheField) {
  ChromaPlane cb(Position);
  ChromaPlane cr([](int x, int y) { return 255 - Position(x, y); });
  const ReferenceBounds bounds{-32, -32, 64, 64};  // chroma -16..32, chroma field rows -8..16
  struct Case {
    int field, cx, cy, x, y;
  };
  for (const Case& c : {Case{0, 4, 2, 2, 2}, Case{1, 6, 4, 3, 5}, Case{1, -100, -100, -16, -15},
                        Case{0, 100, 100, 24, 24}}) {
    std::vector<uint8_t> dstCb(64, 0xA5), dstCr(64, 0xA5);
    GetParam().chroma(dstCb.data(), dstCr.data(), cb.Origin(), cr.Origin(), c.field, c.cx, c.cy, 0, &bounds,
                      cb.kStride);
    for (int r = 0; r < 8; ++r)
      for (int col = 0; col < 8; ++col) {
        const bool written = r % 2 == 0;
        const int sample = Position(c.x + col, c.y + r);
        ASSERT_EQ(dstCb[static_cast<size_t>(8 * r + col)], written ? sample : 0xA5) << c.cx << "," << c.cy;
        ASSERT_EQ(dstCr[static_cast<size_t>(8 * r + col)], written ? 255 - sample : 0xA5) << c.cx << "," << c.cy;
      }
  }
}

// The quarter-sample form is the frame kernel's filter run on the field's
// rows alone, as two 8x8 halves.
TEST_P(FieldMembersTest, QuarterSampleFiltersTheFieldRows) {
  std::mt19937 rng(3);
  LumaPlane plane([&](int, int) { return rng() & 255; });
  for (int field : {0, 1}) {
    LumaPlane fieldPlane([](int, int) { return 0; });
    for (int k = -24; k < 40; ++k)
      for (int x = -48; x < 80; ++x) fieldPlane.At(x, k) = plane.At(x, 2 * k + field);
    for (int fraction = 0; fraction < 16; ++fraction)
      for (int rc : {0, 1}) {
        const int qx = 4 * 3 + (fraction & 3), qy = 4 * 2 + (fraction >> 2);
        std::vector<uint8_t> actual(256, 0), expected(256, 0);
        GetParam().lumaQuarter(actual.data(), plane.Origin(), field, qx, qy, rc, nullptr, plane.kStride);
        for (int half : {0, 8})
          InterpolateQuarterPelPlain(expected.data() + half, 32, fieldPlane.Origin() + 2 * fieldPlane.kStride + 3 + half,
                                     fieldPlane.kStride, 8, 8, qx & 3, qy & 3, rc);
        ASSERT_EQ(actual, expected) << "field " << field << " fraction " << fraction << " rc " << rc;
      }
  }
}

// Vectors of any size with bounds widened by 32 stay inside the margins
// (the sanitizer build checks the planes, allocated to the byte).
TEST_P(FieldMembersTest, FarVectorsStayInsideTheMargins) {
  LumaPlane luma([](int x, int y) { return x ^ y; });
  ChromaPlane chroma([](int x, int y) { return x + y; });
  const ReferenceBounds bounds{-32, -32, 64, 64};
  uint8_t dst[256], dstCr[64];
  for (int v : {-100000, -513, 0, 513, 100000})
    for (int field : {0, 1}) {
      GetParam().luma(dst, luma.Origin(), field, v + 1, -v + 1, 1, &bounds, luma.kStride);
      GetParam().lumaQuarter(dst, luma.Origin(), field, v + 3, -v + 3, 1, &bounds, luma.kStride);
      GetParam().chroma(dst, dstCr, chroma.Origin(), chroma.Origin(), field, v + 1, v + 1, 0, &bounds, chroma.kStride);
    }
  SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Members, FieldMembersTest, testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

struct MacroblockMember {
  const char* name;
  PredictFieldMacroblockFn predict;
};
class FieldMacroblockTest : public testing::TestWithParam<MacroblockMember> {};

// The macroblock member predicts each field as the plain field members do:
// random samples and positions, every selector pair, both rounding controls,
// positions far beyond the bounds and, without bounds, unclamped ones.
TEST_P(FieldMacroblockTest, EqualsTheFieldMembersFieldByField) {
  std::mt19937 rng(7);
  const LumaPlane luma([&](int, int) { return rng() & 255; });
  const ChromaPlane cb([&](int, int) { return rng() & 255; }), cr([&](int, int) { return rng() & 255; });
  const FieldReferencePlanes planes{luma.Origin(), cb.Origin(), cr.Origin(), luma.kStride, cb.kStride};
  const ReferenceBounds widened{-32, -32, 64, 64};
  auto random = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 4000; ++i) {
    const bool bounded = i % 4 != 3;
    const ReferenceBounds* bounds = bounded ? &widened : nullptr;
    const int reach = i % 8 == 0 ? 100000 : 300;
    FieldBlockPosition at[2];
    for (int f = 0; f < 2; ++f) {
      at[f] = bounded ? FieldBlockPosition{random(0, 1), random(-reach, reach), random(-reach, reach),
                                           random(-reach, reach), random(-reach, reach)}
                      : FieldBlockPosition{random(0, 1), random(-60, 100), random(-40, 40), random(-40, 50),
                                           random(-20, 20)};
    }
    const int rc = i & 1;
    std::vector<uint8_t> y(256, 0xA5), u(64, 0xA5), v(64, 0xA5), ey(256, 0x5A), eu(64, 0x5A), ev(64, 0x5A);
    GetParam().predict(y.data(), u.data(), v.data(), planes, at, rc, bounds);
    for (int f = 0; f < 2; ++f) {
      PredictFieldBlock16x8Plain(ey.data() + 16 * f, luma.Origin(), at[f].field, at[f].px, at[f].py, rc, bounds,
                                 luma.kStride);
      PredictFieldChroma8x4Plain(eu.data() + 8 * f, ev.data() + 8 * f, cb.Origin(), cr.Origin(), at[f].field,
                                 at[f].cx, at[f].cy, rc, bounds, cb.kStride);
    }
    ASSERT_EQ(y, ey) << "case " << i;
    ASSERT_EQ(u, eu) << "case " << i;
    ASSERT_EQ(v, ev) << "case " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Members, FieldMacroblockTest,
                         testing::Values(MacroblockMember{"Plain", PredictFieldMacroblockPlain},
                                         MacroblockMember{"Sse2", PredictFieldMacroblockSse2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
