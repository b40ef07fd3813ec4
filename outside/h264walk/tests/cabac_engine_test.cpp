// The CABAC decoding engine against the test encoder: random bin sequences
// of every kind come back bin for bin, the engine has read exactly the
// bits written when the slice's terminating bin arrives, and I_PCM samples
// in the middle restart it where the encoder restarted.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "outside/h264walk/h264walk_bits.h"
#include "outside/h264walk/h264walk_cabac_engine.h"
#include "outside/h264walk/tests/cabac_test_encoder.h"
#include "tests/support/test_seed.h"

namespace h264walk_test {
namespace {

using h264walk::CabacEngine;
using h264walk::CabacState;
using h264walk::StateValue;
using h264walk::SliceBits;

// The NoRefill ops read a bin with the engine's variant that leaves the
// refill to the next bin; they only ever follow a kDecision or kBypass.
enum class Op { kDecision, kBypass, kTerminate0, kPcm, kDecisionNoRefill, kBypassNoRefill };

struct Bin {
  Op op;
  int ctx;
  int bin;
  std::vector<uint8_t> pcm;
};

struct EngineCase {
  const char* name;
  bool intra;
  int cabacInitIdc;
  int sliceQp;
  int oneInThousand;  // how often a decision bin is 1
  int pcmEvery;       // an I_PCM break every n bins (0: none)
  int noRefillPercent = 0;  // how often a bin after a Decision or Bypass skips its refill
};

// The position after the last 1 bit of data: where the rbsp_stop_one_bit ends.
int64_t StopBitEnd(const std::vector<uint8_t>& data) {
  size_t end = data.size();
  while (end > 0 && data[end - 1] == 0) --end;
  if (end == 0) return 0;
  return static_cast<int64_t>(end) * 8 - __builtin_ctz(data[end - 1]);
}

class CabacEngineRoundTrip : public ::testing::TestWithParam<EngineCase> {};

TEST_P(CabacEngineRoundTrip, EveryBinComesBackAndTheSliceEndsOnItsStopBit) {
  const EngineCase& tc = GetParam();
  std::mt19937_64 rng(test_support::Seed());
  const int contexts[] = {0, 11, 60, 105, 166, 227, 338, 402, 1012};
  std::vector<Bin> bins;
  for (int i = 0; i < 20000; ++i) {
    if (tc.pcmEvery && i % tc.pcmEvery == tc.pcmEvery - 1) {
      std::vector<uint8_t> pcm(1 + rng() % 40);
      for (auto& b : pcm) b = static_cast<uint8_t>(rng());
      bins.push_back({Op::kPcm, 0, 1, pcm});
      continue;
    }
    const bool afterRefilling = !bins.empty() && (bins.back().op == Op::kDecision || bins.back().op == Op::kBypass);
    if (tc.noRefillPercent && afterRefilling && static_cast<int>(rng() % 100) < tc.noRefillPercent) {
      if (rng() % 4 != 0)
        bins.push_back({Op::kDecisionNoRefill, contexts[rng() % std::size(contexts)],
                        static_cast<int>(rng() % 1000) < tc.oneInThousand ? 1 : 0, {}});
      else
        bins.push_back({Op::kBypassNoRefill, 0, static_cast<int>(rng() & 1), {}});
      continue;
    }
    const int kind = static_cast<int>(rng() % 100);
    if (kind < 80)
      bins.push_back({Op::kDecision, contexts[rng() % std::size(contexts)],
                      static_cast<int>(rng() % 1000) < tc.oneInThousand ? 1 : 0, {}});
    else if (kind < 97)
      bins.push_back({Op::kBypass, 0, static_cast<int>(rng() & 1), {}});
    else
      bins.push_back({Op::kTerminate0, 0, 0, {}});
  }

  CabacTestEncoder enc(tc.intra, tc.cabacInitIdc, tc.sliceQp);
  for (const Bin& b : bins) {
    switch (b.op) {
      case Op::kDecision:
      case Op::kDecisionNoRefill: enc.Decision(b.ctx, b.bin); break;
      case Op::kBypass:
      case Op::kBypassNoRefill: enc.Bypass(b.bin); break;
      case Op::kTerminate0: enc.Terminate(0); break;
      case Op::kPcm: enc.Terminate(1); enc.Pcm(b.pcm); break;
    }
  }
  const std::vector<uint8_t> data = enc.Finish();

  SliceBits bits(data.data(), data.size());
  CabacState states[h264walk::kCabacContextCount];
  h264walk::InitCabacStates(states, tc.intra, tc.cabacInitIdc, tc.sliceQp);
  CabacEngine engine(bits);
  engine.Start();
  for (size_t i = 0; i < bins.size(); ++i) {
    const Bin& b = bins[i];
    switch (b.op) {
      case Op::kDecision: ASSERT_EQ(engine.Decision(states[b.ctx]), b.bin) << "bin " << i; break;
      case Op::kBypass: ASSERT_EQ(engine.Bypass(), b.bin) << "bin " << i; break;
      case Op::kDecisionNoRefill: ASSERT_EQ(engine.DecisionNoRefill(states[b.ctx]), b.bin) << "bin " << i; break;
      case Op::kBypassNoRefill: ASSERT_EQ(engine.BypassNoRefill(), b.bin) << "bin " << i; break;
      case Op::kTerminate0: ASSERT_EQ(engine.Terminate(), 0) << "bin " << i; break;
      case Op::kPcm: {
        ASSERT_EQ(engine.Terminate(), 1) << "bin " << i;
        bits.SkipLong(engine.Position() - bits.Position());
        while (!bits.ByteAligned()) ASSERT_EQ(bits.ReadBit(), 0u);
        for (uint8_t byte : b.pcm) ASSERT_EQ(bits.Read(8), byte);
        engine.Start();
        break;
      }
    }
  }
  EXPECT_EQ(engine.Terminate(), 1);
  EXPECT_EQ(engine.Position(), StopBitEnd(data));
  EXPECT_FALSE(engine.Failed());
  for (int i = 0; i < h264walk::kCabacContextCount; ++i)
    ASSERT_EQ(StateValue(states[i]), StateValue(enc.State(i))) << "ctxIdx " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CabacEngineRoundTrip,
    ::testing::Values(EngineCase{"IntraQp26Even", true, 0, 26, 500, 0}, EngineCase{"Idc0Qp0Skewed", false, 0, 0, 30, 0},
                      EngineCase{"Idc1Qp51Skewed", false, 1, 51, 970, 0},
                      EngineCase{"Idc2QpNegativeClipped", false, 2, -12, 200, 0},
                      EngineCase{"IntraWithPcmBreaks", true, 0, 30, 300, 997},
                      EngineCase{"InterOftenPcm", false, 0, 20, 100, 51},
                      EngineCase{"PairsWithoutRefillEven", false, 1, 26, 500, 0, 70},
                      EngineCase{"PairsWithoutRefillSkewed", true, 0, 40, 30, 0, 90},
                      EngineCase{"PairsWithoutRefillAndPcm", false, 2, 30, 970, 61, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// A context starts as the standard's formula puts it: the pre-state from m,
// n and the clipped QP, MPS 1 above 63.
TEST(CabacContextInit, StatesFollowThePreStateOfEachPair) {
  struct Case {
    bool intra;
    int idc, qp, ctxIdx;
    int pStateIdx, valMps;
  };
  // ctxIdx 0 (m 20, n -15): QP 26 -> (20*26>>4) - 15 = 17 -> state 46, MPS 0.
  // ctxIdx 6 (-28, 127): QP 51 -> (-28*51>>4) + 127 = 37 -> 26, MPS 0.
  // ctxIdx 60 (0, 41): any QP -> 41 -> 22, MPS 0.
  // ctxIdx 11 idc 0 (23, 33): QP 40 -> 57 + 33 = 90 -> 26, MPS 1.
  // ctxIdx 276 is never initialised from a pair: m = n = 0 gives 1 -> 62.
  // QP above 51 is clipped: ctxIdx 0 at 60 as at 51 -> (1020>>4) - 15 = 48 -> 15.
  const Case cases[] = {{true, 0, 26, 0, 46, 0},   {true, 0, 51, 6, 26, 0},  {false, 2, 10, 60, 22, 0},
                        {false, 0, 40, 11, 26, 1}, {true, 0, 26, 276, 62, 0}, {true, 0, 60, 0, 15, 0}};
  for (const Case& c : cases) {
    CabacState states[h264walk::kCabacContextCount];
    h264walk::InitCabacStates(states, c.intra, c.idc, c.qp);
    EXPECT_EQ(StateValue(states[c.ctxIdx]) >> 1, c.pStateIdx) << "ctxIdx " << c.ctxIdx << " qp " << c.qp;
    EXPECT_EQ(StateValue(states[c.ctxIdx]) & 1, c.valMps) << "ctxIdx " << c.ctxIdx << " qp " << c.qp;
  }
}

// A slice that ends before its terminating bin: the engine reads zeros past
// the end and reports the overrun instead of reading on.
TEST(CabacEngine, ReadingPastTheSliceIsAnOverrun) {
  CabacTestEncoder enc(true, 0, 26);
  for (int i = 0; i < 400; ++i) enc.Decision(105 + i % 15, i % 3 == 0);
  std::vector<uint8_t> data = enc.Finish();
  data.resize(data.size() / 2);
  SliceBits bits(data.data(), data.size());
  CabacState states[h264walk::kCabacContextCount];
  h264walk::InitCabacStates(states, true, 0, 26);
  CabacEngine engine(bits);
  engine.Start();
  for (int i = 0; i < 400; ++i) engine.Decision(states[105 + i % 15]);
  EXPECT_TRUE(engine.Failed());
}

}  // namespace
}  // namespace h264walk_test
