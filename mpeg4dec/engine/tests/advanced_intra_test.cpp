// Advanced intra coding of short-header pictures: DC with the coefficients,
// the three INTRA_MODE predictions and scans, the intra event table. FFmpeg's
// encoder never writes it without modified quantisation, so the pictures are
// written here and libavcodec decodes the same bytes as the oracle.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

constexpr int kQcifMacroblocks = 99;

// A QCIF picture header with the extended type and advanced intra coding.
void AdvancedIntraHeader(BitWriter& w, int temporalReference, bool predicted, int quant) {
  w.Bits(0x20, 22).Bits(static_cast<uint64_t>(temporalReference), 8).Bits(0b10, 2).Bits(0, 3).Bits(7, 3);
  w.Bits(1, 3);                       // UFEP
  w.Bits(2, 3).Bits(0, 4).Bit(true);  // QCIF, no clock, UMV, SAC or AP; AIC
  w.Bits(0, 6).Bits(0x8, 4);          // DF, SS, RPS, ISD, AIV, MQ; fixed bits
  w.Bits(predicted ? 1 : 0, 3).Bits(0, 3).Bits(0, 2).Bit(true);
  w.Bit(false);  // CPM
  w.Bits(static_cast<uint64_t>(quant), 5).Bit(false);
}

// Coefficient events of one block from position 0 on, the last one marked.
void Block(BitWriter& w, std::mt19937& rng) {
  const int events = 1 + static_cast<int>(rng() % 5);
  int position = 0;
  for (int e = 0; e < events; ++e) {
    const bool last = e + 1 == events;
    if (rng() % 8 == 0) {
      // The short escape: last, run, 8-bit level.
      const int run = static_cast<int>(rng() % 3);
      int level = 1 + static_cast<int>(rng() % 40);
      if (rng() & 1) level = -level;
      WriteCode(w, VlcTcoefCodes, kTcoefEscape);
      w.Bit(last).Bits(static_cast<uint64_t>(run), 6).Bits(static_cast<uint64_t>(level & 0xFF), 8);
      position += run + 1;
      continue;
    }
    for (;;) {
      const int index = static_cast<int>(rng() % kTcoefEscape);
      const CoefficientEvent& event = TcoefAdvancedIntraEvents[index];
      if ((event.last != 0) != last || position + event.run > 63 - (events - e - 1) * 3) continue;
      WriteCode(w, VlcTcoefCodes, index);
      w.Bit(rng() & 1);
      position += event.run + 1;
      break;
    }
  }
}

// An intra macroblock: INTRA_MODE, then each coded block's events.
void IntraMacroblock(BitWriter& w, std::mt19937& rng, bool predicted) {
  const int cbpc = static_cast<int>(rng() % 4), cbpy = static_cast<int>(rng() % 16);
  WriteCode(w, predicted ? VlcMcbpcPCodes : VlcMcbpcICodes, predicted ? 12 + cbpc : cbpc);
  WriteCode(w, VlcIntraModeCodes, static_cast<int>(rng() % 3));
  WriteCode(w, VlcCbpy4Codes, cbpy);
  const int coded = cbpy << 2 | cbpc;
  for (int b = 0; b < 6; ++b)
    if (coded >> (5 - b) & 1) Block(w, rng);
}

// An intra picture, then a predicted one of intra and skipped macroblocks;
// with `gobHeaders` the intra picture has a header on every GOB after the
// first, so no prediction may reach across a row.
std::vector<uint8_t> AdvancedIntraStream(uint32_t seed, bool gobHeaders) {
  std::mt19937 rng(seed);
  BitWriter w;
  const int quant = 2 + static_cast<int>(rng() % 10);
  AdvancedIntraHeader(w, 0, false, quant);
  for (int mb = 0; mb < kQcifMacroblocks; ++mb) {
    if (gobHeaders && mb > 0 && mb % 11 == 0)
      w.AlignZero().Bits(1, 17).Bits(static_cast<uint64_t>(mb / 11), 5).Bits(0, 2).Bits(static_cast<uint64_t>(quant), 5);
    IntraMacroblock(w, rng, false);
  }
  w.AlignZero();
  AdvancedIntraHeader(w, 1, true, 2 + static_cast<int>(rng() % 10));
  for (int mb = 0; mb < kQcifMacroblocks; ++mb) {
    const bool intra = rng() % 3 == 0;
    w.Bit(!intra);  // COD
    if (intra) IntraMacroblock(w, rng, true);
  }
  w.AlignZero();
  return w.Take();
}

struct AicCase {
  uint32_t seed;
  bool gobHeaders;
};
class AdvancedIntraCoding : public testing::TestWithParam<AicCase> {};

TEST_P(AdvancedIntraCoding, DecodesAsLibavcodecDecodesIt) {
  const std::vector<uint8_t> stream = AdvancedIntraStream(GetParam().seed, GetParam().gobHeaders);
  test_support::TempDir dir;
  const std::string path = dir.File("aic.263");
  WriteStreamFile(path, stream);
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(path);
  const std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  ASSERT_EQ(theirs.size(), 2u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(FirstDifference(static_cast<int>(i), ours[i], theirs[i]), "");
}

INSTANTIATE_TEST_SUITE_P(Pictures, AdvancedIntraCoding,
                         testing::Values(AicCase{1, false}, AicCase{2, false}, AicCase{3, false}, AicCase{4, true},
                                         AicCase{5, true}),
                         [](const auto& info) {
                           return "Seed" + std::to_string(info.param.seed) + (info.param.gobHeaders ? "WithGobHeaders" : "");
                         });

}  // namespace
}  // namespace mpeg4dec_test
