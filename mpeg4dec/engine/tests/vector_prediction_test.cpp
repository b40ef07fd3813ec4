// Vector prediction across a P-VOP's macroblocks: one- and four-vector
// macroblocks with varied differences over a textured intra picture, in
// video packets that start at the edges and in the middle of rows, so each
// candidate lies inside or outside the picture and the packet. The pictures
// must match libavcodec's.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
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

constexpr int kMbWidth = 5, kMbHeight = 4;
constexpr int kMacroblocks = kMbWidth * kMbHeight;
constexpr int kQuant = 6;

struct PredictionCase {
  const char* name;
  std::vector<int> packetStarts;  // macroblock numbers, ascending
  int fourVectorEvery;            // every n-th macroblock has four vectors (0: none)
};

void NextStartCode(BitWriter& w) {
  w.Bit(false);
  while (w.BitCount() % 8) w.Bit(true);
}

void WritePacketHeader(BitWriter& w, int mb) {
  NextStartCode(w);
  w.Bits(1, ResyncMarkerLength(1, 1, 1, false));
  int bits = 0;
  while ((1 << bits) < kMacroblocks) ++bits;
  w.Bits(static_cast<uint64_t>(mb), bits).Bits(kQuant, 5).Bit(false);  // no header extension
}

// Intra macroblocks with a few levels in varied places, so that every
// vector reads a different prediction.
void WriteIntraPicture(BitWriter& w) {
  WriteVopHeader(w, false, 0, kQuant);
  for (int mb = 0; mb < kMacroblocks; ++mb) {
    WriteCode(w, VlcMcbpcICodes, 3);  // intra, both chroma blocks coded
    w.Bit(false);                     // ac_pred_flag
    WriteCode(w, VlcCbpy4Codes, 15);
    for (int b = 0; b < 6; ++b) {
      WriteDcDifference(w, b < 4, (mb * 7 + b * 5) % 23 - 11);
      BlockLevels levels{};
      levels[static_cast<size_t>(1 + (mb + b) % 7)] = 3 - (mb % 5);
      levels[static_cast<size_t>(8 * (1 + (mb * 3 + b) % 7))] = (b % 3) - 2;
      levels[static_cast<size_t>(9 + (mb * 5 + b) % 50)] = 2;
      WriteBlockEvents(w, levels, 1, ScanZigzag, true);
    }
  }
  NextStartCode(w);
}

// Inter macroblocks without coded blocks, their differences drawn from a
// seeded generator.
void WriteInterPicture(BitWriter& w, const PredictionCase& c) {
  WriteVopHeader(w, true, 1, kQuant);
  std::mt19937 rng(2024);
  size_t nextPacket = 0;
  for (int mb = 0; mb < kMacroblocks; ++mb) {
    if (nextPacket < c.packetStarts.size() && c.packetStarts[nextPacket] == mb) {
      WritePacketHeader(w, mb);
      ++nextPacket;
    }
    const bool four = c.fourVectorEvery > 0 && mb % c.fourVectorEvery == 1;
    w.Bit(false);                             // coded
    WriteCode(w, VlcMcbpcPCodes, four ? 8 : 0);  // inter or four vectors, no chroma coded
    WriteCode(w, VlcCbpy4Codes, 15);          // inverted for inter macroblocks: none coded
    for (int v = 0; v < (four ? 4 : 1); ++v)
      for (int component = 0; component < 2; ++component)
        WriteCode(w, VlcMvdCodes, 32 + static_cast<int>(rng() % 13) - 6);
  }
  NextStartCode(w);
}

std::vector<uint8_t> MakeStream(const PredictionCase& c) {
  BitWriter w;
  spl_test::Mpeg4VolFields vol;
  vol.width = 16 * kMbWidth;
  vol.height = 16 * kMbHeight;
  vol.resyncDisable = 0;
  WriteStreamStart(w, vol);
  WriteIntraPicture(w);
  WriteInterPicture(w, c);
  return w.Take();
}

class VectorPrediction : public testing::TestWithParam<PredictionCase> {};

TEST_P(VectorPrediction, DecodesAsLibavcodec) {
  const PredictionCase& c = GetParam();
  EXPECT_EQ(DifferenceFromLibavcodec(MakeStream(c), std::string("vector_prediction_") + c.name + ".m4v", 1, 2), "");
}

const PredictionCase kCases[] = {
    {"OnePacket", {}, 0},
    {"OnePacketWithFourVectorNeighbours", {}, 3},
    {"PacketsInsideRows", {3, 7, 13}, 0},
    {"PacketsAtRowEdges", {4, 5, 10, 19}, 4},
    {"PacketEveryMacroblockOfARow", {6, 7, 8, 9, 10, 11}, 2},
    // A packet from a row's second macroblock on: the next row's first one
    // has only its above-right candidate.
    {"PacketsFromSecondColumns", {1, 6, 16}, 3},
};

INSTANTIATE_TEST_SUITE_P(Packets, VectorPrediction, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PredictionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
