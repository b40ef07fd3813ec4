// Macroblock headers of I- and P-VOPs in every form they take: each mode
// with and without coded blocks, quantiser changes up and down, ac_pred_flag,
// and mcbpc stuffing (in both VOPs; in the P-VOP each stuffing code comes
// with its own not_coded bit), once and in a run longer than the header is
// read in at a time. The pictures must match libavcodec's and the
// records the quantisers written.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/engine/tests/texture_block_writer.h"
#include "mpeg4dec/engine/tests/vop_stream_writer.h"
#include "spl/tests/mpeg4_builder.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kMbWidth = 2, kMbHeight = 2;
constexpr int kStartQuant = 12;
constexpr int kMcbpcIStuffing = 8;
constexpr int kMcbpcPStuffing = 20;

struct HeaderCase {
  const char* name;
  int stuffing;  // mcbpc stuffing codes before every macroblock's mcbpc
  int type;      // of the P-VOP's macroblocks: 0 inter, 1 inter+q, 2 four vectors, 3 intra, 4 intra+q
  int cbpc, cbpy;
  bool acPred;
  int dquant;  // -2, -1, 1 or 2 for the +q types
};

bool Intra(const HeaderCase& c) { return c.type >= 3; }
bool Quantised(const HeaderCase& c) { return c.type == 1 || c.type == 4; }

void WriteDquant(BitWriter& w, int dquant) {
  constexpr int kIndex[5] = {1, 0, -1, 2, 3};  // of -2, -1, (none), 1, 2
  w.Bits(static_cast<uint64_t>(kIndex[dquant + 2]), 2);
}

// A block's texture: a DC step for intra blocks, and a few levels after it
// when the block is coded.
void WriteBlock(BitWriter& w, bool intra, bool coded, int block) {
  if (intra) WriteDcDifference(w, block < 4, block % 3 - 1);
  if (!coded) return;
  BlockLevels levels{};
  levels[intra ? 1 : 0] = 2;
  levels[9] = -1;
  levels[20 + block] = 1;
  WriteBlockEvents(w, levels, intra ? 1 : 0, ScanZigzag, intra);
}

bool BlockCoded(int cbpc, int cbpy, int block) {
  return block < 4 ? (cbpy >> (3 - block)) & 1 : (cbpc >> (5 - block)) & 1;
}

// An intra VOP whose macroblocks code varied DC steps and blocks 0 and 5,
// then a P-VOP whose every macroblock takes the case's header.
std::vector<uint8_t> MakeStream(const HeaderCase& c) {
  BitWriter w;
  spl_test::Mpeg4VolFields vol;
  vol.width = 16 * kMbWidth;
  vol.height = 16 * kMbHeight;
  WriteStreamStart(w, vol);

  WriteVopHeader(w, false, 0, kStartQuant);
  for (int mb = 0; mb < kMbWidth * kMbHeight; ++mb) {
    for (int s = 0; s < c.stuffing; ++s) WriteCode(w, VlcMcbpcICodes, kMcbpcIStuffing);
    WriteCode(w, VlcMcbpcICodes, 1);  // intra, block 5 coded
    w.Bit(false);                     // ac_pred_flag
    WriteCode(w, VlcCbpy4Codes, 8);   // block 0 coded
    for (int b = 0; b < 6; ++b) WriteBlock(w, true, b == 0 || b == 5, b);
  }
  w.Bit(false).AlignOnes();

  WriteVopHeader(w, true, 1, kStartQuant);
  for (int mb = 0; mb < kMbWidth * kMbHeight; ++mb) {
    for (int s = 0; s < c.stuffing; ++s) {
      w.Bit(false);  // not_coded of the stuffing header
      WriteCode(w, VlcMcbpcPCodes, kMcbpcPStuffing);
    }
    w.Bit(false);  // coded
    WriteCode(w, VlcMcbpcPCodes, 4 * c.type + c.cbpc);
    if (Intra(c)) w.Bit(c.acPred);
    // cbpy codes the inverse for inter macroblocks.
    WriteCode(w, VlcCbpy4Codes, Intra(c) ? c.cbpy : 15 - c.cbpy);
    if (Quantised(c)) WriteDquant(w, c.dquant);
    if (!Intra(c))
      for (int v = 0; v < (c.type == 2 ? 4 : 1); ++v) {
        WriteCode(w, VlcMvdCodes, 32 + v % 3 - 1);
        WriteCode(w, VlcMvdCodes, 32 + 1 - v % 2);
      }
    for (int b = 0; b < 6; ++b) WriteBlock(w, Intra(c), BlockCoded(c.cbpc, c.cbpy, b), b);
  }
  w.Bit(false).AlignOnes();
  return w.Take();
}

class MacroblockHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(MacroblockHeader, DecodesAsLibavcodecAndRecordsItsQuantiser) {
  const HeaderCase& c = GetParam();
  std::vector<I420Picture> ours;
  ASSERT_EQ(DifferenceFromLibavcodec(MakeStream(c), std::string("mb_header_") + c.name + ".m4v", 1, 2, &ours), "");
  ASSERT_EQ(ours.size(), 2u);
  ASSERT_EQ(ours[1].macroblocks.size(), static_cast<size_t>(kMbWidth * kMbHeight));
  int quant = kStartQuant;
  for (int mb = 0; mb < kMbWidth * kMbHeight; ++mb) {
    if (Quantised(c)) quant += c.dquant;
    EXPECT_EQ(ours[1].macroblocks[static_cast<size_t>(mb)].quantiser, quant) << mb;
  }
}

// The quantiser stays inside 1..31 over the four macroblocks.
const HeaderCase kCases[] = {
    {"InterWithoutCodedBlocks", 0, 0, 0, 0, false, 0},
    {"InterWithCodedBlocks", 0, 0, 3, 9, false, 0},
    {"InterRaisingTheQuantiser", 0, 1, 1, 6, false, 2},
    {"InterLoweringTheQuantiser", 0, 1, 2, 15, false, -1},
    {"FourVectors", 0, 2, 3, 5, false, 0},
    {"Intra", 0, 3, 1, 10, false, 0},
    {"IntraWithAcPredictionLoweringTheQuantiser", 0, 4, 0, 0, true, -2},
    {"IntraRaisingTheQuantiser", 0, 4, 2, 3, false, 1},
    {"AfterOneStuffingCode", 1, 1, 3, 15, false, 1},
    {"AfterMoreStuffingThanOneWindowHolds", 8, 4, 0, 0, true, 2},
    {"InterAfterStuffing", 3, 0, 2, 9, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Forms, MacroblockHeader, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
