#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/parser_processor_in_place.h"
#include "spl/tests/h264_builder.h"
#include "spl/tests/h264_run.h"
#include "spl/tests/mutation.h"
#include "spl/tests/test_format.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using spl_test::Consume;
using spl_test::MakeUnits;
using spl_test::UnitConsumer;
using spl_test::UnitParser;
using spl_test::UnitStream;

using InPlace = SPL::ParserProcessorInPlace<UnitParser, UnitConsumer, UnitStream>;

TEST(InPlaceProcessor, MapsUnitsToTheFileOffsetsOfTheirPieces) {
  // Two 184-byte payload pieces from file offsets 10,000 and 50,000, with
  // units at reassembled positions 84 and 204.
  const auto payload = MakeUnits(368, {{84, 3}, {204, 3}});
  InPlace processor;
  processor.Process(10'000, payload.data(), 184, false);
  processor.Process(50'000, payload.data() + 184, 184, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{10'084, 50'020}));
}

TEST(InPlaceProcessor, UnitConsumedBeyondTheBufferDropsItsRestFromLaterPieces) {
  // A 1,000-byte unit of which 300 bytes are buffered leaves a carry of 700:
  // the next pieces of 184 and 600 bytes drop 184 and 516, and only the
  // last 84 bytes are parsed, at their own file offset.
  auto first = MakeUnits(300, {{0, 1000}});
  std::vector<uint8_t> second(184, 'U');
  auto third = MakeUnits(600, {{516, 3}});
  InPlace processor;
  processor.GetStream().policy = Consume::Whole;
  processor.Process(0, first.data(), 300, false);
  processor.Process(1000, second.data(), 184, false);
  processor.Process(2000, third.data(), 600, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{0, 2516}));
}

TEST(InPlaceProcessor, HeaderCutByAPieceBoundaryIsParsedWhenItsRestArrives) {
  // The unit at 20 has two of its three header bytes in the first piece:
  // the finder reports it, its header is incomplete, and it is announced
  // once, whole, after the second piece.
  auto data = MakeUnits(60, {{5, 0x0123}, {20, 0x0456}});
  InPlace processor;
  processor.GetParser() = UnitParser(1, 1, 1);
  processor.Process(100, data.data(), 22, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{105}));
  processor.Process(200, data.data() + 22, 38, false);
  ASSERT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{105, 120}));
  EXPECT_EQ(processor.GetStream().units[1].length, 0x0456u);
}

TEST(InPlaceProcessor, FlushParsesUnitsHeldBackByTheMinimumTail) {
  auto data = MakeUnits(30, {{2, 3}, {25, 3}});
  InPlace processor;
  processor.Process(0, data.data(), 30, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{2}));
  processor.Flush();
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{2, 25}));
  EXPECT_EQ(processor.GetStream().flushes, 1);
}

TEST(InPlaceProcessor, PieceLargerThanTheBufferIsTakenInParts) {
  std::vector<spl_test::UnitAt> at;
  std::vector<int64_t> expected;
  for (uint32_t p = 0; p < 5000; p += 100) {
    at.push_back({p, 3});
    expected.push_back(7000 + p);
  }
  const auto data = MakeUnits(5000, at);
  InPlace processor(1000);
  processor.Process(7000, data.data(), 5000, false);
  processor.Flush();
  EXPECT_EQ(processor.GetStream().Offsets(), expected);
}

TEST(InPlaceProcessor, ResetDropsTheCarryAndTheBufferedBytes) {
  auto first = MakeUnits(300, {{0, 1000}, {290, 3}});
  auto second = MakeUnits(50, {{10, 3}});
  InPlace processor;
  processor.GetStream().policy = Consume::Whole;
  processor.Process(0, first.data(), 300, false);
  processor.Reset();
  processor.Process(5000, second.data(), 50, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{0, 5010}));
}

// Runs of pieces in which the H.264 finder finds nothing keep only its
// tail; a unit that starts in that tail, or across it into the next piece,
// or in the tail the input ends with, is announced as the bare stream's.
// Every first piece size shifts the units against the piece boundaries.
TEST(InPlaceProcessor, UnitsAroundTheTailOfQuietPiecesAreThoseOfTheBareStream) {
  using namespace spl_test;
  using namespace spl_test::h264;
  const auto bytes = Join({AccessUnitDelimiterBytes(0), FillerBytes(300), AccessUnitDelimiterBytes(1), FillerBytes(5),
                           AccessUnitDelimiterBytes(2), FillerBytes(300), AccessUnitDelimiterBytes(7)});
  const auto expected = Describe(RunH264(bytes));
  ASSERT_EQ(expected.size(), 7u);
  for (const uint32_t piece : {9u, 10u, 17u, 184u}) {
    for (uint32_t first = 1; first <= piece; ++first) {
      auto sizes = [first, piece, start = true]() mutable {
        const uint32_t n = start ? first : piece;
        start = false;
        return n;
      };
      EXPECT_EQ(Describe(RunH264InPieces(bytes, sizes)), expected) << "pieces of " << piece << " after " << first;
    }
  }
}

// A packet's first piece that opens with two zero bytes goes to the buffer
// unsearched: whether they begin a unit there, begin none (00 00 03 inside
// a unit) or end a quiet run, the units are those of the bare stream. Every
// piece is a packet's first here, and every first piece size moves the zero
// bytes against the piece boundaries.
TEST(InPlaceProcessor, PacketStartsOpeningWithZeroBytesGiveTheUnitsOfTheBareStream) {
  using namespace spl_test;
  using namespace spl_test::h264;
  const std::vector<uint8_t> noStartCode = {0x00, 0x00, 0x03, 0xFF, 0x00, 0x00, 0x03, 0x01, 0xFF};
  const auto bytes = Join({AccessUnitDelimiterBytes(0), FillerBytes(300), noStartCode, FillerBytes(40),
                           AccessUnitDelimiterBytes(1), FillerBytes(5), AccessUnitDelimiterBytes(2), FillerBytes(300),
                           AccessUnitDelimiterBytes(7)});
  const auto expected = Describe(RunH264(bytes));
  ASSERT_EQ(expected.size(), 8u);
  for (const uint32_t piece : {9u, 17u, 184u}) {
    for (uint32_t first = 1; first <= piece; ++first) {
      H264InPlace processor;
      H264Recorder recorder;
      processor.GetStream().AddListener(&recorder);
      for (size_t at = 0, n = first; at < bytes.size(); at += n, n = piece) {
        n = std::min<size_t>(n, bytes.size() - at);
        processor.Process(static_cast<int64_t>(at), bytes.data() + at, static_cast<uint32_t>(n), false, true);
      }
      processor.Flush();
      EXPECT_EQ(Describe(recorder.events), expected) << "pieces of " << piece << " after " << first;
    }
  }
}

// A reset forgets the tail of the last quiet piece: its two zero bytes do
// not make a start code with the next piece's first bytes.
TEST(InPlaceProcessor, ResetForgetsTheTailOfQuietPieces) {
  using namespace spl_test;
  using namespace spl_test::h264;
  std::vector<uint8_t> quiet(184, 0xFF);
  quiet[182] = quiet[183] = 0;
  const std::vector<uint8_t> next = {0x01, 0x09, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const bool reset : {false, true}) {
    H264InPlace processor;
    H264Recorder recorder;
    processor.GetStream().AddListener(&recorder);
    for (int64_t at = 0; at < 4 * 184; at += 184) processor.Process(at, quiet.data(), 184, false);
    if (reset) processor.Reset();
    processor.Process(10'000, next.data(), static_cast<uint32_t>(next.size()), false);
    processor.Flush();
    EXPECT_EQ(recorder.events.size(), reset ? 0u : 1u) << (reset ? "with" : "without") << " a reset";
  }
}

// Payload parts as transport packets carry them: each from its own file
// offset (a packet header and adaptation field apart, or none), some of
// them a packet's first. Whatever the sizes, gaps and starts, the units are
// the bare stream's, each at the file offset of its first byte.
struct ScatteredParts {
  const char* name;
  uint32_t maxSize;   // sizes 1 .. maxSize, or kUsual mostly
  uint32_t maxGap;    // bytes between parts in the file: 0 .. maxGap
  uint32_t startsIn;  // one part in this many opens a packet (and every part that opens with 00 00 in half the runs)
};
constexpr uint32_t kUsual = 184;

class InPlaceScatteredParts : public testing::TestWithParam<ScatteredParts> {
 protected:
  struct Part {
    size_t at;
    uint32_t size;
    int64_t offset;
    bool start;
  };

  std::vector<Part> Cut(const std::vector<uint8_t>& bytes, std::mt19937& rng) const {
    const ScatteredParts& c = GetParam();
    const bool zeroPairsStart = rng() % 2 == 0;
    std::vector<Part> parts;
    int64_t offset = rng() % 1000;
    for (size_t at = 0; at < bytes.size();) {
      uint32_t n = c.maxSize == kUsual && rng() % 8 != 0 ? kUsual : 1 + rng() % c.maxSize;
      n = static_cast<uint32_t>(std::min<size_t>(n, bytes.size() - at));
      const bool opensWithZeroPair = n >= 2 && bytes[at] == 0 && bytes[at + 1] == 0;
      parts.push_back({at, n, offset, rng() % c.startsIn == 0 || (zeroPairsStart && opensWithZeroPair)});
      at += n;
      offset += n + (c.maxGap ? rng() % (c.maxGap + 1) : 0);
    }
    return parts;
  }

  // The bare stream's units, their offsets moved to the parts' file offsets.
  static std::vector<std::string> Expected(const std::vector<uint8_t>& bytes, const std::vector<Part>& parts) {
    std::vector<spl_test::H264Event> events = spl_test::RunH264(bytes);
    for (auto& e : events) {
      const auto after = std::upper_bound(parts.begin(), parts.end(), e.offset,
                                          [](int64_t at, const Part& p) { return at < static_cast<int64_t>(p.at); });
      if (after != parts.begin()) e.offset = std::prev(after)->offset + (e.offset - static_cast<int64_t>(std::prev(after)->at));
    }
    return spl_test::Describe(events);
  }

  static std::vector<std::string> InParts(const std::vector<uint8_t>& bytes, const std::vector<Part>& parts) {
    spl_test::H264InPlace processor;
    spl_test::H264Recorder recorder;
    processor.GetStream().AddListener(&recorder);
    for (const Part& p : parts) {
      // Exactly sized: a read past the part is caught by the sanitizers.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[p.size]);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(p.at), p.size, copy.get());
      processor.Process(p.offset, copy.get(), p.size, false, p.start);
    }
    processor.Flush();
    return spl_test::Describe(recorder.events);
  }

  void Check(const std::vector<uint8_t>& bytes, std::mt19937& rng) const {
    const std::vector<Part> parts = Cut(bytes, rng);
    EXPECT_EQ(InParts(bytes, parts), Expected(bytes, parts));
  }
};

TEST_P(InPlaceScatteredParts, GiveTheUnitsOfTheBareStream) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  for (const char* fixture : {"es_h264.264", "es_h264_sei.264", "es_h264_slices8.264"}) {
    SCOPED_TRACE(fixture);
    Check(test_support::ReadTestData(fixture), rng);
  }
}

TEST_P(InPlaceScatteredParts, GiveTheUnitsOfTheBareStreamWhenDamaged) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  std::mt19937_64 damage(seed);
  const std::vector<uint8_t> original = test_support::ReadTestData("es_h264_hrd.264");
  for (int i = 0, n = test_support::Iterations(40); i < n; ++i) {
    const std::vector<uint8_t> mutant = spl_test::Mutate(original, damage);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " mutant " << i);
    Check(mutant, rng);
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, InPlaceScatteredParts,
                         testing::Values(ScatteredParts{"Transport", kUsual, 30, 15},
                                         ScatteredParts{"TransportEveryPartAStart", kUsual, 30, 1},
                                         ScatteredParts{"SmallContiguous", 12, 0, 4},
                                         ScatteredParts{"SmallScattered", 12, 5, 4},
                                         ScatteredParts{"Large", 3000, 200, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
