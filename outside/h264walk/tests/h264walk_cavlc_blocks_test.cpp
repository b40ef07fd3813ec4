// CAVLC blocks whose level and run_before codes end where the walker must
// stop: levels through every suffixLength, long codes and escapes; runs
// ending by the count of coefficients, by the zeros running out, after
// codes of more than six zeros, and in long chains of short codes. Each
// block is an Intra 16x16 DC block followed by a macroblock with nothing
// coded, built bit by bit: the walker must hand over both with the sizes
// written.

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

struct BlockCase {
  const char* name;
  int totalCoeff;
  int totalZeros;
  std::vector<int> runs;  // run_before in order, as many as are coded
  int trailingOnes = -1;  // -1: as many as can be
  std::vector<int> levelCodes = {};  // as coded, one per level; none: all 0
};

// level_prefix and level_suffix of levelCode as coded with suffixLength.
void LevelCode(BitWriter& w, int levelCode, int suffixLength) {
  if (suffixLength == 0 && levelCode < 14) {
    w.Bits(1, levelCode + 1);
  } else if (suffixLength == 0 && levelCode < 30) {
    w.Bits(1, 15).Bits(static_cast<uint64_t>(levelCode - 14), 4);
  } else if (suffixLength > 0 && levelCode < (15 << suffixLength)) {
    w.Bits(1, (levelCode >> suffixLength) + 1).Bits(static_cast<uint64_t>(levelCode), suffixLength);
  } else {
    const int escape = suffixLength == 0 ? 30 : 15 << suffixLength;
    w.Bits(1, 16).Bits(static_cast<uint64_t>(levelCode - escape), 12);
  }
}

// I_16x16_0_0_0 with a DC block of totalCoeff coefficients, total_zeros
// and the runs. The neighbours code no blocks of their own, so nC is 0.
void Intra16x16Dc(BitWriter& w, const BlockCase& c) {
  w.UE(1).UE(0).SE(0);
  const int trailingOnes = c.trailingOnes >= 0 ? c.trailingOnes : std::min(c.totalCoeff, 3);
  const int token = 4 * c.totalCoeff + trailingOnes;
  w.Bits(kCoeffTokenCode[0][token], kCoeffTokenLength[0][token]);
  w.Bits(0, trailingOnes);  // signs
  int suffixLength = c.totalCoeff > 10 && trailingOnes < 3 ? 1 : 0;
  for (int i = trailingOnes; i < c.totalCoeff; ++i) {
    const int coded = c.levelCodes.empty() ? 0 : c.levelCodes[static_cast<size_t>(i - trailingOnes)];
    LevelCode(w, coded, suffixLength);
    const int levelCode = coded + (i == trailingOnes && trailingOnes < 3 ? 2 : 0);
    if (suffixLength == 0) suffixLength = 1;
    if ((levelCode >> 1) + 1 > (3 << (suffixLength - 1)) && suffixLength < 6) ++suffixLength;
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

TEST(CavlcBlocks, BlocksEndWhereTheirCodesEnd) {
  const BlockCase cases[] = {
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
      {"one level, two less", 1, 0, {}, 0, {0}},
      {"four levels of the smallest codes", 4, 0, {}, 0, {0, 0, 0, 0}},
      {"levels after one trailing one", 5, 0, {}, 1, {3, 1, 4, 2}},
      {"suffixLength up to six", 8, 0, {}, 0, {5, 9, 20, 40, 7, 1, 0, 100}},
      {"many coefficients start at suffixLength one", 12, 0, {}, 0, {0, 2, 60, 3, 200, 1, 0, 5, 400, 2, 0, 1}},
      {"a long first code, then larger levels", 6, 0, {}, 2, {13, 14, 29, 30}},
      {"a first code of prefix fourteen", 3, 0, {}, 0, {20, 0, 0}},
      {"a later level at the threshold of suffixLength one", 3, 0, {}, 0, {0, 4, 4}},
      {"an escape of twelve bits", 2, 0, {}, 0, {4000, 0}},
      {"short codes with three trailing ones", 11, 0, {}, 3, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"levels, then runs", 7, 5, {1, 0, 2, 1, 0, 1}, 1, {6, 0, 11, 2, 3, 1}},
  };
  for (const BlockCase& c : cases) {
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
