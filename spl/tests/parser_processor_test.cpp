/*
 * Tests a unit finder alone and then the processor that drives it, on buffers in which MakeUnits
 * places units given as {offset, length}. The finder is checked by the pointers and positions it
 * gives after FindNext and Skip. The processor is called with a file offset and a buffer; its
 * stream records the units, taps and trailing bytes it hears, and its policy sets how much of a
 * unit it consumes. The processed count tells where the next call must resume, and an unfinished
 * tap carries over between calls until Reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "spl/parser_processor.h"
#include "spl/tests/test_format.h"

namespace {

using spl_test::Consume;
using spl_test::MakeUnits;
using spl_test::UnitAt;
using spl_test::UnitConsumer;
using spl_test::UnitParser;
using spl_test::UnitStream;

using UnitProcessor = SPL::ParserProcessor<UnitParser, UnitConsumer, UnitStream>;

// A finder with step 4 over 500 bytes with a unit at 10.
class FinderTest : public testing::Test {
 protected:
  void SetUp() override {
    data_ = MakeUnits(500, {{10, 50}});
    parser_.SetData(data_.data(), 500);
  }
  // FindNext returns pointers into this buffer, so it has to live as long as the parser searches
  // it.
  std::vector<uint8_t> data_;
  // Step 4, minimum tail 10, test size 4.
  UnitParser parser_{4, 10, 4};
};

// The position moves a step past the unit, 10 + 4 = 14, while the unit size still counts from its
// start: 500 - 10 = 490.
TEST_F(FinderTest, ReportsAUnitAndStepsPastItsStartCode) {
  EXPECT_EQ(parser_.GetUnitSize(), 500u) << "before any unit, the whole data";
  EXPECT_EQ(parser_.FindNext(), data_.data() + 10);
  EXPECT_EQ(parser_.GetPosition(), 14u);
  EXPECT_EQ(parser_.GetUnitSize(), 490u);
}

// After FindNext the position is 14, yet Skip(1) gives 10 + 1 = 11 and not 15: it may move the
// position back into the step.
TEST_F(FinderTest, SkipCountsFromTheUnitStart) {
  parser_.FindNext();
  parser_.Skip(1);
  EXPECT_EQ(parser_.GetPosition(), 11u);
}

// 10 + 1000 lies beyond the 500 bytes, so the position is held at 500 - 4 = 496.
TEST_F(FinderTest, SkipStopsAStepBeforeTheEnd) {
  parser_.FindNext();
  parser_.Skip(1000);
  EXPECT_EQ(parser_.GetPosition(), 496u);
}

// The usual limit, a step before the end, is 20 - 4 = 16, the unit's own start. Holding the
// position there would report the same unit forever.
TEST(Finder, SkipMovesPastAUnitInTheLastStepBytes) {
  const auto data = MakeUnits(20, {{16, 4}});
  UnitParser parser{4, 10, 4};
  parser.SetData(data.data(), 20);
  parser.SetEndOfInput(true);
  EXPECT_EQ(parser.FindNext(), data.data() + 16);
  parser.Skip(1);
  EXPECT_EQ(parser.FindNext(), nullptr) << "the unit is not offered again";
}

TEST(Finder, SkipOfAUnitInTheLastStepBytesMovesPastItsStart) {
  // At the end of the input a step-4 finder reports a unit 4 bytes before the
  // end; skipping part of it must not leave the search at its start.
  const auto data = MakeUnits(20, {{16, 4}});
  UnitParser parser{4, 10, 4};
  parser.SetData(data.data(), 20);
  parser.SetEndOfInput(true);
  ASSERT_EQ(parser.FindNext(), data.data() + 16);
  parser.Skip(3);
  // 16 + 3 = 19, beyond the usual limit of 16. The one byte left is too short for the 4-byte test.
  EXPECT_EQ(parser.GetPosition(), 19u);
  EXPECT_EQ(parser.FindNext(), nullptr);
}

// Without the end of input the search stops at 500 - 10 = 490, so a unit starting in the tail can
// be seen whole in a later call.
TEST_F(FinderTest, LeavesTheMinimumTailUnsearched) {
  parser_.FindNext();
  EXPECT_EQ(parser_.FindNext(), nullptr);
  EXPECT_EQ(parser_.GetPosition(), 490u);
}

// 10 bytes less a tail of 10 leave nothing to search, so even the unit at 0 has to wait for more
// data.
TEST(Finder, DataOfJustTheMinimumTailYieldsNothing) {
  const auto data = MakeUnits(10, {{0, 3}});
  UnitParser parser;
  parser.SetData(data.data(), 10);
  EXPECT_EQ(parser.FindNext(), nullptr);
  EXPECT_EQ(parser.GetPosition(), 0u);
}

// The test size replaces the tail as the limit: 16 + 3 = 19 fits into 20 bytes, 18 + 3 = 21 does
// not. With the tail of 10 the unit at 16 would not be offered either.
TEST(Finder, AtTheEndOfInputOffersUnitsDownToItsTestSize) {
  const auto data = MakeUnits(20, {{5, 3}, {16, 3}, {18, 3}});
  UnitParser parser;  // tail 10, test size 3
  parser.SetData(data.data(), 20);
  parser.SetEndOfInput(true);
  EXPECT_EQ(parser.FindNext(), data.data() + 5);
  EXPECT_EQ(parser.FindNext(), data.data() + 16);
  EXPECT_EQ(parser.FindNext(), nullptr) << "two bytes are too few for the test";
  EXPECT_EQ(parser.GetPosition(), 20u);
}

// One consume policy with the file offsets it must announce and the bytes of the buffer it must
// report as processed.
struct ProcessCase {
  const char* name;
  Consume policy;
  std::vector<int64_t> offsets;
  uint32_t processed;
};

class ProcessUnits : public testing::TestWithParam<ProcessCase> {};

// Offsets are the call's file offset plus the place in the buffer, as in 5000 + 300 = 5300, while
// the processed count is relative to the buffer.
TEST_P(ProcessUnits, AnnouncesEachUnitAtItsFileOffset) {
  const auto data = MakeUnits(1000, {{0, 300}, {300, 400}, {700, 300}});
  UnitProcessor processor;
  processor.GetStream().policy = GetParam().policy;
  processor.Process(5000, data.data(), 1000, false);
  EXPECT_EQ(processor.GetStream().Offsets(), GetParam().offsets);
  EXPECT_EQ(processor.GetProcessed(), GetParam().processed);
  EXPECT_EQ(processor.GetPending(), 0u);
}

// The last unit, at 700, decides the processed count: consuming one byte gives 701, nothing 700,
// and the whole unit 700 + 300 = 1000. The announced offsets are the same for each policy.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessUnits,
                         testing::Values(ProcessCase{"ConsumingOneByte", Consume::One, {5000, 5300, 5700}, 701},
                                         ProcessCase{"ConsumingNothing", Consume::Nothing, {5000, 5300, 5700}, 700},
                                         ProcessCase{"ConsumingWholeUnits", Consume::Whole, {5000, 5300, 5700}, 1000}),
                         [](const auto& info) { return info.param.name; });

// The second call resumes at 700, where the first one stopped, so a stream that consumes nothing
// must expect the same unit twice.
TEST(ParserProcessor, UnconsumedLastUnitIsAnnouncedAgainWithTheNextCall) {
  const auto data = MakeUnits(1000, {{0, 300}, {300, 400}, {700, 300}});
  UnitProcessor processor;
  processor.GetStream().policy = Consume::Nothing;
  processor.Process(0, data.data(), 1000, false);
  processor.Process(700, data.data() + 700, 300, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{0, 300, 700, 700}));
}

TEST(ParserProcessor, PacketWithinTheMinimumTailWaitsForTheNextCall) {
  // Ten 188-byte packets, a finder of step 1 and tail 204.
  std::vector<UnitAt> at;
  for (uint32_t i = 0; i < 10; ++i) at.push_back({i * 188, 188});
  const auto data = MakeUnits(1880, at);
  SPL::ParserProcessor<UnitParser, UnitConsumer, UnitStream> processor;
  // The search ends at 1880 - 204 = 1676. The ninth packet, at 1504, lies before that; the tenth,
  // at 1692, does not and is held back, although it is complete. At the end of the input the test
  // size of 188 applies, which its 188 bytes just meet.
  processor.GetParser() = UnitParser(1, 204, 188);
  processor.GetStream().policy = Consume::Whole;
  processor.Process(0, data.data(), 1880, false);
  EXPECT_EQ(processor.GetStream().units.size(), 9u);
  EXPECT_EQ(processor.GetProcessed(), 9u * 188);
  // The end of the input offers the last packet.
  processor.ProcessLast(1692, data.data() + 1692, 188);
  EXPECT_EQ(processor.GetStream().units.size(), 10u);
  EXPECT_EQ(processor.GetStream().units.back().offset, 1692);
  EXPECT_EQ(processor.GetStream().flushes, 1);
}

TEST(ParserProcessor, FirstFlagGoesToTheFirstEventOnly) {
  const auto data = MakeUnits(1000, {{0, 300}, {300, 400}, {700, 300}});
  UnitProcessor processor;
  processor.Process(0, data.data(), 1000, true);
  const auto& units = processor.GetStream().units;
  // Stops the test here if units are missing, before they are indexed below.
  ASSERT_EQ(units.size(), 3u);
  EXPECT_TRUE(units[0].first);
  EXPECT_FALSE(units[1].first);
  EXPECT_FALSE(units[2].first);
}

TEST(ParserProcessor, TapTakesTheContinuationBeforeParsingResumes) {
  // A 2000-byte unit whose start lies 500 bytes before the end of the buffer.
  auto first = MakeUnits(1000, {{500, 2000}});
  // The first unit ends at file offset 500 + 2000 = 2500, which is 1500 in this buffer, so the
  // next unit follows it directly.
  auto second = MakeUnits(2000, {{1500, 100}});
  UnitProcessor processor;
  UnitStream& stream = processor.GetStream();
  stream.policy = Consume::Tap;
  processor.Process(0, first.data(), 1000, false);
  EXPECT_EQ(processor.GetProcessed(), 1000u);
  // 500 of the 2000 bytes were in the first buffer; the tap is still owed 1500.
  EXPECT_EQ(processor.GetResult().remaining, 1500u);
  processor.Process(1000, second.data(), 2000, false);
  ASSERT_EQ(stream.taps.size(), 1u);
  EXPECT_EQ(stream.taps[0].offset, 1000);
  EXPECT_EQ(stream.taps[0].size, 1500u);
  EXPECT_EQ(stream.Offsets(), (std::vector<int64_t>{500, 2500}));
}

TEST(ParserProcessor, TapSpanningWholeBuffersTakesThemAll) {
  auto first = MakeUnits(100, {{50, 5000}});
  std::vector<uint8_t> middle(1000, 'U');  // all payload: nothing in it may be parsed
  UnitProcessor processor;
  processor.GetStream().policy = Consume::Tap;
  processor.Process(0, first.data(), 100, false);
  processor.Process(100, middle.data(), 1000, false);
  EXPECT_EQ(processor.GetProcessed(), 1000u);
  // Pending stays 0 although the tap is owed bytes: it wants them delivered, so the caller must
  // not skip them.
  EXPECT_EQ(processor.GetPending(), 0u);
  EXPECT_EQ(processor.GetStream().units.size(), 1u);
  // The first buffer held 50 bytes of the unit and this one 1000, which leaves 3950.
  EXPECT_EQ(processor.GetResult().remaining, 5000u - 50 - 1000);
}

// The unit ends at 100 + 5000 = 5100, so 4100 bytes lie beyond the buffer. Here they are pending,
// unlike with a tap, because the stream has no use for them.
TEST(ParserProcessor, UnitLongerThanTheBufferLeavesItsRestAsPending) {
  const auto data = MakeUnits(1000, {{100, 5000}});
  UnitProcessor processor;
  processor.GetStream().policy = Consume::Whole;
  processor.Process(0, data.data(), 1000, false);
  EXPECT_EQ(processor.GetProcessed(), 1000u);
  EXPECT_EQ(processor.GetPending(), 4100u) << "the caller skips the unit's rest instead of scanning it";
}

TEST(ParserProcessor, CutHeaderEndsTheCallAtItsStart) {
  // The unit at 30 has only two of its three header bytes in the first call.
  auto data = MakeUnits(40, {{5, 3}, {30, 3}});
  UnitProcessor processor;
  // A tail and test size of 1 let the finder report the mark at 30 with two bytes left. With the
  // default tail of 10 the search would end at 22 and never meet the cut header.
  processor.GetParser() = UnitParser(1, 1, 1);
  processor.Process(0, data.data(), 32, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{5}));
  EXPECT_EQ(processor.GetProcessed(), 30u) << "the cut unit is offered again";
  processor.Process(30, data.data() + 30, 10, false);
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{5, 30}));
}

TEST(ParserProcessor, UnitThatDoesNotParseIsNotOfferedAgain) {
  // A unit mark with a length too short to be a unit, then nothing: the
  // caller may drop all but the finder's tail, as if there were no mark.
  const auto data = MakeUnits(100, {{20, 2}});
  UnitProcessor processor;
  processor.Process(0, data.data(), 100, false);
  EXPECT_TRUE(processor.GetStream().units.empty());
  // 100 - 10 = 90, the end of the search. Stopping at 20, as for a cut header, would bring the bad
  // mark back with every call.
  EXPECT_EQ(processor.GetProcessed(), 90u);
}

// The trailing report starts at the call's file offset, 7, and covers 100 - 10 = 90 bytes; the
// tail is left out, since the next call scans it.
TEST(ParserProcessor, CallWithoutEventsReportsTheBytesItScanned) {
  std::vector<uint8_t> data(100, 0);
  UnitProcessor processor;
  processor.Process(7, data.data(), 100, false);
  ASSERT_EQ(processor.GetStream().trailing.size(), 1u);
  EXPECT_EQ(processor.GetStream().trailing[0].offset, 7);
  EXPECT_EQ(processor.GetStream().trailing[0].size, 90u);
  EXPECT_EQ(processor.GetProcessed(), 90u);
}

// The first call leaves 4950 bytes owed to the tap. Without Reset the whole second buffer would go
// to it and the unit at 10 would be missed. The stream keeps its recorded units, so 50 is still
// listed.
TEST(ParserProcessor, ResetForgetsTheTap) {
  auto first = MakeUnits(100, {{50, 5000}});
  auto second = MakeUnits(100, {{10, 20}});
  UnitProcessor processor;
  processor.GetStream().policy = Consume::Tap;
  processor.Process(0, first.data(), 100, false);
  processor.Reset();
  processor.Process(0, second.data(), 100, false);
  EXPECT_TRUE(processor.GetStream().taps.empty());
  EXPECT_EQ(processor.GetStream().Offsets(), (std::vector<int64_t>{50, 10}));
}

// A null pointer with size 0 is valid input for both calls, even with the first flag set.
TEST(ParserProcessor, EmptyCallsAreHarmless) {
  UnitProcessor processor;
  processor.Process(0, nullptr, 0, true);
  processor.ProcessLast(0, nullptr, 0);
  EXPECT_EQ(processor.GetProcessed(), 0u);
  EXPECT_TRUE(processor.GetStream().units.empty());
}

}  // namespace
