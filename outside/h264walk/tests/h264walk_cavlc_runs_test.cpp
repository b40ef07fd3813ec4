// CAVLC blocks whose run_before codes end where the walker must stop: by
// the count of coefficients, by the zeros running out, after codes of
// more than six zeros, and in long chains of short codes. Each block is an
// Intra 16x16 DC block followed by a macroblock with nothing coded, built
// bit by bit: the walker must hand over both with the sizes written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cavlc.h"
#include "outside/h264walk/h264walk_cavlc_tables.h"
#include "outside/h264walk/h264walk_slice_data.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace h264walk;
using test_support::BitWriter;

struct SizeSink : MbSink {
  std::vector<int64_t> sizes;
  void Macroblock(int, const MbState&, const MbSyntax&, int64_t bits) override { sizes.push_back(bits); }
  void FieldFlagChanged(int, const MbState&) override {}
};

struct RunsCase {
  const char* name;
  int totalCoeff;
  int totalZeros;
  std::vector<int> runs;  // run_before in order, as many as are coded
};

// I_16x16_0_0_0 with a DC block of totalCoeff coefficients (trailing ones
// as many as can be, then levels of 1), total_zeros and the runs. The
// neighbours code no blocks of their own, so nC is 0.
void Intra16x16Dc(BitWriter& w, const RunsCase& c) {
  w.UE(1).UE(0).SE(0);
  const int trailingOnes = std::min(c.totalCoeff, 3);
  const int token = 4 * c.totalCoeff + trailingOnes;
  w.Bits(kCoeffTokenCode[0][token], kCoeffTokenLength[0][token]);
  w.Bits(0, trailingOnes);  // signs
  for (int i = trailingOnes; i < c.totalCoeff; ++i) {
    if (i == trailingOnes) w.Bits(1, 1);  // suffixLength 0: levelCode 0
    else w.Bits(0b10, 2);                 // suffixLength 1: levelCode 0
  }
  if (c.totalCoeff < 16)
    w.Bits(kTotalZerosCode[c.totalCoeff - 1][c.totalZeros], kTotalZerosLength[c.totalCoeff - 1][c.totalZeros]);
  int zerosLeft = c.totalZeros;
  for (const int run : c.runs) {
    const int table = std::min(zerosLeft, 7) - 1;
    w.Bits(kRunBeforeCode[table][run], kRunBeforeLength[table][run]);
    zerosLeft -= run;
  }
}

TEST(CavlcRunBefore, BlocksEndWhereTheirCodesEnd) {
  const RunsCase cases[] = {
      {"one coefficient, no runs", 1, 5, {}},
      {"no zeros", 2, 0, {}},
      {"one run takes every zero", 2, 3, {3}},
      {"coefficients run out before the zeros", 3, 2, {0, 1}},
      {"zeros run out before the coefficients", 4, 6, {2, 1, 3}},
      {"runs of none with six zeros", 4, 6, {0, 0, 0}},
      {"eight runs of none with one zero", 9, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"seven runs of none with six zeros", 8, 6, {0, 0, 0, 0, 0, 0, 0}},
      {"one run of six", 5, 6, {6}},
      {"codes of more than six zeros, then short ones", 6, 10, {0, 4, 1, 5}},
      {"a long code to two zeros", 3, 13, {11, 2}},
      {"the longest code", 2, 14, {14}},
      {"alternating runs across several windows", 10, 6, {1, 0, 1, 0, 1, 0, 1, 0, 1}},
      {"fourteen runs", 15, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"three-bit codes back to back", 4, 6, {1, 2, 3}},
      {"every coefficient", 16, 0, {}},
  };
  for (const RunsCase& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    Intra16x16Dc(w, c);
    const int64_t first = static_cast<int64_t>(w.BitCount());
    w.UE(1).UE(0).SE(0).Bits(1, 1);  // I_16x16 with an empty DC block
    const int64_t second = static_cast<int64_t>(w.BitCount()) - first;
    w.Trailing();
    const std::vector<uint8_t> data = w.Take();
    SliceParams p;
    p.kind = SliceKind::kI;
    std::vector<MbState> states(2);
    Neighbours nb;
    nb.Bind(states.data(), 2, false, p.mb_width_c, p.mb_height_c);
    SizeSink sink;
    SliceBits bits(data.data(), data.size());
    CavlcReader reader(bits);
    EXPECT_TRUE(ReadSliceData(reader, p, states.data(), 2, 0, 0, 26, nb, sink));
    EXPECT_EQ(sink.sizes, (std::vector<int64_t>{first, second}));
    EXPECT_EQ(states[0].coded_blocks >> kCodedBlockDcBit & 1, 1u);
  }
}

}  // namespace
