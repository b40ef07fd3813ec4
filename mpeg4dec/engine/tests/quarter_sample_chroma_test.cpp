// Chroma vectors of quarter-sample macroblocks follow one rule in P- and
// B-VOPs: each luma component is halved toward zero, then rounded like a
// half-sample vector. (The quarter-sample fixtures prove it bit for bit
// against libavcodec; these cases are where a rule that rounds the
// quarter-sample value directly would differ.)
#include <array>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

TEST(QuarterSampleChroma, OneVectorIsHalvedTowardZeroBeforeTheHalfSampleRounding) {
  // luma in quarter samples -> chroma in half chroma samples
  constexpr std::array<std::pair<int32_t, int32_t>, 8> kCases = {
      {{0, 0}, {3, 1}, {5, 1}, {7, 1}, {8, 2}, {-5, -1}, {-7, -1}, {-9, -2}}};
  for (const auto& [luma, chroma] : kCases) EXPECT_EQ(ChromaComponent(luma, true), chroma) << luma;
  // Half-sample vectors are rounded as they are.
  EXPECT_EQ(ChromaComponent(5, false), 3);
  EXPECT_EQ(ChromaComponent(-7, false), -3);
}

TEST(QuarterSampleChroma, FourVectorsAreHalvedOneByOneThenSummed) {
  struct Case {
    std::array<int32_t, 4> x;
    int32_t chroma;
  };
  constexpr std::array<Case, 4> kCases = {{
      {{1, 1, 1, 1}, 0},      // halves 0
      {{3, 3, 3, 3}, 1},      // halves sum 4
      {{5, 5, 5, 7}, 1},      // halves sum 9
      {{-7, -7, -7, -7}, -1}, // halves sum -12
  }};
  for (const Case& c : kCases) {
    MbVectorSet vectors{};
    for (size_t b = 0; b < 4; ++b) vectors[b + 1] = {c.x[b], -c.x[b]};
    EXPECT_EQ(ChromaComponentOfFour(vectors, false, true), c.chroma) << c.x[0] << "," << c.x[3];
    EXPECT_EQ(ChromaComponentOfFour(vectors, true, true), -c.chroma) << c.x[0] << "," << c.x[3];
  }
}

}  // namespace
}  // namespace mpeg4dec_test
