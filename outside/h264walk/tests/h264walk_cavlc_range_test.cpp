// CAVLC slice data with a value outside its legal range, or cut short,
// built bit by bit: the walk ends with an error at the macroblock that
// holds it, after handing over only the macroblocks before it. The legal
// neighbours of each bad value walk through, so the error is the value's.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cavlc.h"
#include "outside/h264walk/h264walk_slice_data.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace h264walk;
using test_support::BitWriter;

struct CountingSink : MbSink {
  int macroblocks = 0;
  void Macroblock(int, const MbState&, const MbSyntax&, int64_t) override { ++macroblocks; }
  void FieldFlagChanged(int, const MbState&) override {}
};

// I_16x16_0_0_0 (mb_type 1 of an I slice, 1 + 5 of a P slice) with nothing
// coded: chroma mode, mb_qp_delta, an empty DC block.
void Intra16x16(BitWriter& w, uint32_t mbType, int qpDelta = 0) {
  w.UE(mbType).UE(0).SE(qpDelta).Bits(1, 1);  // coeff_token 0,0 with nC 0: "1"
}

struct RangeCase {
  const char* name;
  SliceKind kind;
  int widthMbs;
  int refs;  // num_ref_idx_l0_active_minus1
  std::function<void(BitWriter&)> write;
  bool ok;
  int macroblocks;  // handed over
};

TEST(CavlcSliceData, ValuesOutOfTheirRangeEndTheSliceAtTheirMacroblock) {
  const RangeCase cases[] = {
      {"I_16x16 alone", SliceKind::kI, 1, 0, [](BitWriter& w) { Intra16x16(w, 1); }, true, 1},
      {"lowest mb_qp_delta", SliceKind::kI, 1, 0, [](BitWriter& w) { Intra16x16(w, 1, -26); }, true, 1},
      {"highest mb_qp_delta", SliceKind::kI, 1, 0, [](BitWriter& w) { Intra16x16(w, 1, 25); }, true, 1},
      {"mb_qp_delta below -26", SliceKind::kI, 2, 0,
       [](BitWriter& w) {
         Intra16x16(w, 1);
         Intra16x16(w, 1, -27);
       },
       false, 1},
      {"mb_qp_delta above 25", SliceKind::kI, 1, 0, [](BitWriter& w) { Intra16x16(w, 1, 26); }, false, 0},
      {"I mb_type 26", SliceKind::kI, 2, 0,
       [](BitWriter& w) {
         Intra16x16(w, 1);
         w.UE(26);
       },
       false, 1},
      {"intra_chroma_pred_mode 4", SliceKind::kI, 1, 0, [](BitWriter& w) { w.UE(1).UE(4).SE(0).Bits(1, 1); }, false, 0},
      {"coded_block_pattern code 48", SliceKind::kI, 1, 0,
       [](BitWriter& w) {
         w.UE(0);
         for (int i = 0; i < 16; ++i) w.Bit(true);  // prev_intra4x4_pred_mode_flag
         w.UE(0).UE(48);
       },
       false, 0},
      {"no coeff_token", SliceKind::kI, 1, 0, [](BitWriter& w) { w.UE(1).UE(0).SE(0).Bits(0, 16).Bits(1, 1); }, false, 0},
      // Two trailing ones then seven zeros before them, of which run_before
      // claims 14.
      {"run_before above zerosLeft", SliceKind::kI, 1, 0,
       [](BitWriter& w) { w.UE(1).UE(0).SE(0).Bits(0b001, 3).Bits(0, 2).Bits(0b0011, 4).Bits(1, 11); }, false, 0},
      {"cut inside the intra modes", SliceKind::kI, 1, 0, [](BitWriter& w) { w.UE(0).Bits(0b1111, 4); }, false, 0},
      {"P slice: skip run to the end", SliceKind::kP, 2, 0, [](BitWriter& w) { w.UE(2); }, true, 2},
      {"P slice: skip run past the picture", SliceKind::kP, 2, 0, [](BitWriter& w) { w.UE(3); }, false, 0},
      {"P slice: intra after a skip", SliceKind::kP, 2, 0,
       [](BitWriter& w) {
         w.UE(1);
         Intra16x16(w, 6);
       },
       true, 2},
      {"P mb_type 31", SliceKind::kP, 2, 0,
       [](BitWriter& w) {
         w.UE(1);
         w.UE(0).UE(31);
       },
       false, 1},
      {"P sub_mb_type 4", SliceKind::kP, 1, 0, [](BitWriter& w) { w.UE(0).UE(3).UE(0).UE(4); }, false, 0},
      {"B sub_mb_type 13", SliceKind::kB, 1, 0, [](BitWriter& w) { w.UE(0).UE(22).UE(13); }, false, 0},
      {"P ref_idx 3 of 3 references", SliceKind::kP, 1, 2, [](BitWriter& w) { w.UE(0).UE(0).UE(3); }, false, 0},
      {"P ref_idx 2 of 3 references", SliceKind::kP, 1, 2,
       [](BitWriter& w) { w.UE(0).UE(0).UE(2).SE(0).SE(0).UE(0); }, true, 1},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    c.write(w);
    w.Trailing();
    const std::vector<uint8_t> data = w.Take();
    SliceParams p;
    p.kind = c.kind;
    p.num_ref_idx_minus1[0] = c.refs;
    std::vector<MbState> states(static_cast<size_t>(c.widthMbs));
    Neighbours nb;
    nb.Bind(states.data(), c.widthMbs, false, p.mb_width_c, p.mb_height_c);
    CountingSink sink;
    SliceBits bits(data.data(), data.size());
    CavlcReader reader(bits);
    EXPECT_EQ(ReadSliceData(reader, p, states.data(), c.widthMbs, 0, 0, 26, nb, sink), c.ok);
    EXPECT_EQ(sink.macroblocks, c.macroblocks);
  }
}

}  // namespace
