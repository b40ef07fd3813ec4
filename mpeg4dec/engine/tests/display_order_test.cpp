// Pictures leave the frame stores in display order with their times: the
// stamping picture decoder writes each picture's decoding index into its
// store, and the delivered stamps must follow the display times FFmpeg
// read from the same stream, under any cutting of the stream into samples,
// through drain, and across a change of picture size.
#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

const char* const kFixtures[] = {"m4d_intra_q31.m4v",       "m4d_sp_ip.m4v",      "m4d_packets.m4v",
                                 "m4d_bframes_packets.m4v", "m4d_qpel.m4v",       "m4d_interlaced.m4v",
                                 "m4d_xvid_gmc.m4v",        "m4d_xvid_nvop.m4v",  "m4d_qcif_bframes.m4v",
                                 "m4d_h263_qcif_gob.263",   "m4d_h263p_custom.263"};

// Display times of the coded pictures FFmpeg read, in stream order; the
// stream position where the header gives no time.
std::vector<int64_t> OracleTimes(const std::string& fixture) {
  std::ifstream in(test_support::TestDataPath(fixture + ".pict.txt"));
  std::vector<int64_t> times;
  for (std::string line; std::getline(in, line);) {
    if (line.find("qp:") != 0) continue;
    const size_t t = line.find(" time:");
    times.push_back(t == std::string::npos ? static_cast<int64_t>(times.size()) : std::stoll(line.substr(t + 6)));
  }
  return times;
}

// Stream-order indexes of the coded pictures in display order.
std::vector<int> ExpectedDisplayOrder(const std::string& fixture) {
  const std::vector<int64_t> times = OracleTimes(fixture);
  std::vector<int> order(times.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return times[a] < times[b]; });
  return order;
}

// The delivered stamps of coded pictures, as indexes among coded pictures.
std::vector<int> DeliveredCodedOrder(const DriverRun& run) {
  std::vector<int> codedIndex(run.seen.size(), -1);
  int n = 0;
  for (size_t i = 0; i < run.seen.size(); ++i)
    if (run.seen[i].coded) codedIndex[i] = n++;
  std::vector<int> order;
  for (uint32_t stamp : run.stamps) {
    EXPECT_LT(stamp, run.seen.size());
    if (stamp < run.seen.size() && codedIndex[stamp] >= 0) order.push_back(codedIndex[stamp]);
  }
  return order;
}

int64_t Start(const DecodedPicture& p) { return JoinTime(p.time.startLow, p.time.startHigh); }
int64_t Stop(const DecodedPicture& p) { return JoinTime(p.time.stopLow, p.time.stopHigh); }

// One sample per picture, starting at the picture's start code, timed as a
// demultiplexer would in decoding order; with `rng`, further cuts at random
// places whose pieces carry no time.
std::vector<Piece> PiecesPerPicture(const std::vector<uint8_t>& stream, std::mt19937* rng = nullptr) {
  std::vector<size_t> cuts{0};
  for (const Unit& u : SplitUnits(stream))
    if (u.shortHeader || stream[u.begin + 3] == 0xB6) cuts.push_back(u.begin);
  std::vector<size_t> timed = cuts;
  if (rng)
    for (int k = 0; k < 400; ++k) cuts.push_back(std::uniform_int_distribution<size_t>(1, stream.size() - 1)(*rng));
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Piece> pieces;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const size_t end = i + 1 < cuts.size() ? cuts[i + 1] : stream.size();
    SampleTimeInfo time;
    const auto at = std::find(timed.begin(), timed.end(), cuts[i]);
    if (at != timed.end()) {
      time.start = 10000000 + 400000 * static_cast<int64_t>(at - timed.begin());
      time.stop = time.start + 400000;
      time.valid = 1;
    }
    if (end > cuts[i]) pieces.push_back(Piece{cuts[i], end - cuts[i], time});
  }
  return pieces;
}

class DisplayOrder : public testing::TestWithParam<const char*> {};

TEST_P(DisplayOrder, StampsLeaveInTheOrderOfTheDisplayTimesAndDrainEmptiesTheQueue) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const DriverRun run = RunDriver(stream);
  EXPECT_EQ(DeliveredCodedOrder(run), ExpectedDisplayOrder(GetParam()));
  EXPECT_EQ(run.delivered.size(), run.seen.size());
  EXPECT_GE(run.deliveredByDrain, 1);
}

TEST_P(DisplayOrder, RandomCutsDeliverTheSamePicturesWithTheSameTimes) {
  const std::vector<uint8_t> stream = test_support::ReadTestData(GetParam());
  const DriverRun whole = RunPieces(stream, PiecesPerPicture(stream));
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  SCOPED_TRACE(testing::Message() << "seed " << test_support::Seed());
  const DriverRun cut = RunPieces(stream, PiecesPerPicture(stream, &rng));
  EXPECT_EQ(cut.stamps, whole.stamps);
  ASSERT_EQ(cut.delivered.size(), whole.delivered.size());
  for (size_t i = 0; i < whole.delivered.size(); ++i) {
    EXPECT_EQ(Start(cut.delivered[i]), Start(whole.delivered[i])) << "picture " << i;
    EXPECT_EQ(Stop(cut.delivered[i]), Stop(whole.delivered[i])) << "picture " << i;
  }
  // Times follow the display: each picture starts where the one before stopped.
  for (size_t i = 1; i < whole.delivered.size(); ++i) {
    EXPECT_TRUE(whole.delivered[i].time.valid);
    EXPECT_GE(Start(whole.delivered[i]), Start(whole.delivered[i - 1])) << "picture " << i;
    EXPECT_GT(Stop(whole.delivered[i]), Start(whole.delivered[i])) << "picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DisplayOrder, testing::ValuesIn(kFixtures),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

struct SizeChangeCase {
  const char* name;
  std::vector<const char*> parts;
};
class SizeChange : public testing::TestWithParam<SizeChangeCase> {};

// A stream cut from streams of two sizes: every picture of each is
// delivered, in its display order, the old size's pictures before the new.
TEST_P(SizeChange, DeliversEveryPictureOfBothSizes) {
  std::vector<uint8_t> stream;
  std::vector<int> expected;
  std::vector<uint32_t> widths;
  int offset = 0;
  for (const char* part : GetParam().parts) {
    const std::vector<uint8_t> bytes = test_support::ReadTestData(part);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    const std::vector<int> order = ExpectedDisplayOrder(part);
    for (int i : order) expected.push_back(offset + i);
    offset += static_cast<int>(order.size());
  }
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  for (bool randomCuts : {false, true}) {
    SCOPED_TRACE(testing::Message() << (randomCuts ? "random cuts, seed " : "one push ") << test_support::Seed());
    const DriverRun run = randomCuts ? RunDriver(stream, {}, &rng, 5000) : RunDriver(stream);
    EXPECT_EQ(run.seen.size(), expected.size());
    EXPECT_EQ(DeliveredCodedOrder(run), expected);
    EXPECT_EQ(run.skipped, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SizeChange,
    testing::Values(SizeChangeCase{"CifThenQcifThenCif", {"m4d_bframes_packets.m4v", "m4d_qcif_bframes.m4v",
                                                          "m4d_qpel.m4v"}},
                    SizeChangeCase{"ShortHeaderQcifThenSubQcif", {"m4d_h263_qcif_gob.263", "m4d_h263_sqcif.263"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SizeChange, ASizeChangeOnEveryPictureDeliversEachOne) {
  // The first picture of each stream with its layer headers, alternating.
  std::vector<uint8_t> stream;
  const std::vector<uint8_t> cif = test_support::ReadTestData("m4d_intra_q31.m4v");
  const std::vector<uint8_t> qcif = test_support::ReadTestData("m4d_qcif_bframes.m4v");
  auto firstPicture = [](const std::vector<uint8_t>& s) {
    for (const Unit& u : SplitUnits(s))
      if (s[u.begin + 3] == 0xB6) return std::vector<uint8_t>(s.begin(), s.begin() + static_cast<ptrdiff_t>(u.end));
    return std::vector<uint8_t>{};
  };
  const std::vector<uint8_t> a = firstPicture(cif), b = firstPicture(qcif);
  for (int k = 0; k < 6; ++k) {
    const std::vector<uint8_t>& part = k % 2 ? b : a;
    stream.insert(stream.end(), part.begin(), part.end());
  }
  const DriverRun run = RunDriver(stream);
  EXPECT_EQ(run.stamps, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  for (size_t i = 0; i < run.delivered.size(); ++i)
    EXPECT_EQ(run.delivered[i].info.mb_width, i % 2 ? 11u : 22u) << i;
}

bool refuseAllocations = false;
bool Gate(size_t) { return !refuseAllocations; }

TEST(StoreAllocation, AFailureSkipsAndCountsThePicturesAndTheStreamRecovers) {
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_sp_ip.m4v");
  const std::vector<Piece> pieces = PiecesPerPicture(stream);
  const size_t half = pieces.size() / 2;
  Mpeg4DecoderCore core;
  core.stores.gate = Gate;
  refuseAllocations = true;
  const DriverRun first = RunPieces(stream, std::vector<Piece>(pieces.begin(), pieces.begin() + half), {}, {}, &core);
  EXPECT_TRUE(first.delivered.empty());
  EXPECT_GT(first.skipped, 0);
  EXPECT_GT(core.picturesNotOutput, 0);
  refuseAllocations = false;
  const DriverRun second = RunPieces(stream, std::vector<Piece>(pieces.begin() + half, pieces.end()), {}, {}, &core);
  // From the next I picture on, pictures are decoded and delivered again.
  EXPECT_FALSE(second.delivered.empty());
  EXPECT_EQ(second.delivered.size(), second.seen.size());
}

}  // namespace
}  // namespace mpeg4dec_test
