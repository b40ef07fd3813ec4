// The shape arithmetic decoder against the test-only encoder: symbols of
// every kind of probability come back, the decoder stops exactly where the
// coded data ends (marker bits and termination included), and data cut
// short reads as zeros and is reported.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/shape/cae_decoder.h"
#include "mpeg4dec/engine/tests/shape_cae_encoder.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

// Probability and actual symbols are set apart, so a case can also code mostly the symbol its
// model holds unlikely.
struct SymbolCase {
  const char* name;
  int count;
  uint32_t minP0, maxP0;  // probabilities of a 0 drawn from this range
  int onesPerMille;       // how often a 1 is coded
};

class CaeSymbolRoundTrip : public testing::TestWithParam<SymbolCase> {};

TEST_P(CaeSymbolRoundTrip, DecodesEverySymbolAndStopsWhereTheDataEnds) {
  const SymbolCase& c = GetParam();
  // Fixed seeds make each of the 20 streams repeatable, and the seed is printed on failure.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> probability(c.minP0, c.maxP0);
    std::uniform_int_distribution<int> perMille(0, 999);
    std::vector<uint32_t> p0(static_cast<size_t>(c.count));
    std::vector<int> symbols(p0.size());
    BitWriter w;
    w.Bits(0b101, 3);  // something before, so the data starts unaligned
    CaeEncoder encoder(w);
    for (size_t i = 0; i < p0.size(); ++i) {
      p0[i] = probability(random);
      // The draw runs from 0 to 999, so 0 per mille never codes a 1 and 500 does so about half the
      // time.
      symbols[i] = perMille(random) < c.onesPerMille;
      encoder.Encode(symbols[i], p0[i]);
    }
    encoder.Finish();
    // Taken before the 0x5A is appended: the decoder must hand the reader back at this very bit,
    // and the byte read afterwards shows that it did.
    const uint64_t end = w.BitCount();
    w.Bits(0x5A, 8);
    const std::vector<uint8_t> data = w.Take();

    CoreBitReader reader;
    reader.Bind(data.data(), data.size());
    // Passes over the three bits written ahead of the coded data.
    reader.SkipBits(3);
    CaeDecoder decoder;
    decoder.Start(reader);
    for (size_t i = 0; i < p0.size(); ++i) ASSERT_EQ(decoder.DecodeSymbol(p0[i]), symbols[i]) << "seed " << seed << " symbol " << i;
    EXPECT_TRUE(decoder.Stop(reader));
    EXPECT_EQ(static_cast<uint64_t>(reader.BitPosition()), end) << "seed " << seed;
    EXPECT_EQ(reader.ReadBits(8), 0x5Au);
  }
}

// Every range stays within 1 to 65535, so neither symbol ever has probability 0. LongZeroRuns
// codes zeros only, and OneSymbol goes to termination straight after a single symbol.
INSTANTIATE_TEST_SUITE_P(Cae, CaeSymbolRoundTrip,
                         testing::Values(SymbolCase{"Even", 256, 30000, 36000, 500},
                                         SymbolCase{"MostlyZeroLikely", 256, 60000, 65535, 30},
                                         SymbolCase{"OnesAgainstTheOdds", 256, 60000, 65535, 900},
                                         SymbolCase{"OnesLikely", 256, 1, 5000, 970},
                                         SymbolCase{"AnyProbability", 1024, 1, 65535, 500},
                                         SymbolCase{"LongZeroRuns", 1024, 65000, 65535, 0},
                                         SymbolCase{"OneSymbol", 1, 1, 65535, 500}),
                         [](const testing::TestParamInfo<SymbolCase>& info) { return std::string(info.param.name); });

TEST(CaeDecoder, DataCutShortReadsZerosAndIsReportedAtStop) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> bit(0, 1);
  BitWriter w;
  CaeEncoder encoder(w);
  // 32768 is one half of 65536, so each symbol costs about one bit and the 256 come to some 32
  // bytes, of which half are kept.
  for (int i = 0; i < 256; ++i) encoder.Encode(bit(random), 32768);
  encoder.Finish();
  std::vector<uint8_t> data = w.Take();
  data.resize(data.size() / 2);
  CoreBitReader reader;
  reader.Bind(data.data(), data.size());
  CaeDecoder decoder;
  decoder.Start(reader);
  // The values are not compared, as the later ones no longer come from the data; what counts is
  // that Stop reports the shortage.
  for (int i = 0; i < 256; ++i) decoder.DecodeSymbol(32768);
  EXPECT_FALSE(decoder.Stop(reader));
}

TEST(CaeDecoder, NoDataAtAllDecodesWithoutReading) {
  CoreBitReader reader;
  reader.Bind(nullptr, 0);
  CaeDecoder decoder;
  decoder.Start(reader);
  // The probabilities climb from 1 to 59801, all valid for a decoder that has no byte to read.
  for (int i = 0; i < 300; ++i) decoder.DecodeSymbol(static_cast<uint32_t>(1 + i * 200));
  EXPECT_FALSE(decoder.Stop(reader));
}

}  // namespace
}  // namespace mpeg4dec_test
