// Detection and header collection through the processor holder.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bufferanalysis/model/buffer_analysis.h"
#include "bufferanalysis/model/header_collectors.h"
#include "bufferanalysis/model/header_items.h"
#include "bufferanalysis/model/tests/feed_run.h"
#include "spl/tests/mutation.h"
#include "spl/tests/vc1_builder.h"
#include "tests/support/test_data.h"

namespace {

using test_support::ReadTestData;

// `unit` is the offset where the scan starts going backwards, and `zeros` is the number of zero
// bytes expected directly before it.
struct ZeroCase {
  std::vector<uint8_t> bytes;
  size_t unit;
  int32_t zeros;
};
class VessrinZeroCount : public testing::TestWithParam<ZeroCase> {};
TEST_P(VessrinZeroCount, CountsZeroBytesBeforeTheStartCodeWithinTheData) {
  const auto& c = GetParam();
  EXPECT_EQ(vessrin::ZeroBytesBefore(c.bytes.data(), c.bytes.data() + c.unit), c.zeros);
}
// In the first case the start code begins at offset 2, with two zeros ahead of it. In the second,
// nothing lies before the unit. In the third, the 7 at offset 0 stops the count at one. In the
// last, the count ends at the first byte of the data.
INSTANTIATE_TEST_SUITE_P(Bytes, VessrinZeroCount,
                         testing::Values(ZeroCase{{0, 0, 0, 0, 1, 0}, 2, 2}, ZeroCase{{0, 0, 1, 0}, 0, 0},
                                         ZeroCase{{7, 0, 0, 0, 1, 0}, 2, 1}, ZeroCase{{0, 0, 0, 1}, 1, 1}));

// Returns offsets in ascending order, so a caller can compare them element by element with
// positions collected in stream order.
std::vector<size_t> StartCodes(const std::vector<uint8_t>& bytes, uint8_t code) {
  std::vector<size_t> at;
  // The bound is written as an addition because `bytes.size() - 3` would wrap around for inputs
  // shorter than three bytes.
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code) at.push_back(i);
  return at;
}

// Small deliveries cut units across feeds; every item still carries the
// offset of its own start code.
class VessrinDelivery : public testing::TestWithParam<uint32_t> {};
// The vectors are compared whole, so a missing item, a duplicate or a wrong order fails as surely
// as a wrong offset.
TEST_P(VessrinDelivery, ItemPositionsAreTheStartCodeOffsets) {
  const auto bytes = ReadTestData("ves_mpeg2_cbr_vbv.m2v");
  vessrin_test::FeedRun run;
  vessrin_test::FeedAll(bytes, &run, GetParam());
  std::vector<size_t> sequences, pictures;
  for (const auto& item : run.store.ByIndex()) {
    if (item->code == vessrin::kItemMpeg2SequenceHeader) sequences.push_back(size_t(item->position));
    if (item->code == vessrin::kItemMpeg2PictureHeader) {
      pictures.push_back(size_t(item->position));
      size_t zeros = 0;
      // Counts the zeros in the complete stream, back to its first byte if need be. This is an
      // upper limit for the item: it may record fewer zeros than the stream has, but not more.
      for (size_t p = size_t(item->position); p > 0 && bytes[p - 1] == 0; --p) ++zeros;
      EXPECT_LE(size_t(item->zeroCount), zeros);
    }
  }
  // One item per repeated sequence header.
  EXPECT_EQ(sequences, StartCodes(bytes, 0xB3));
  // 0x00 is the picture start code, so the bytes searched for are 00 00 01 00.
  EXPECT_EQ(pictures, StartCodes(bytes, 0x00));
}
// 997 is odd, so the delivery ends fall on odd and even offsets in turn.
INSTANTIATE_TEST_SUITE_P(Sizes, VessrinDelivery, testing::Values(997u, 4096u, 65536u, 1u << 20));

TEST(VessrinCollection, OnlyTheFirstSliceOfEachPictureStartsANewPicture) {
  const auto bytes = ReadTestData("es_h264_hrd.264");  // four slices per picture
  vessrin_test::FeedRun run;
  vessrin_test::FeedAll(bytes, &run);
  int32_t slices = 0, pictures = 0;
  for (const auto& item : run.store.ByIndex())
    if (const auto* slice = vessrin::ItemAs<vessrin::H264SliceItem>(item.get())) {
      ++slices;
      // The flag is added as a number, so it has to be 0 or 1 for the sum to count pictures.
      pictures += slice->newPicture;
    }
  const auto packets = test_support::ReadCsv("es_h264_hrd.264.packets.csv");
  EXPECT_EQ(pictures, int32_t(packets.size()) - 1);
  // Together with the check above this catches errors both ways: if each slice were flagged,
  // `pictures` would equal `slices`, and a missed first slice would leave more than four slices
  // per picture.
  EXPECT_EQ(slices, 4 * pictures);
}

TEST(VessrinDetection, UnknownBytesAreRefusedOnceAndNothingIsStored) {
  // Longer than the default delivery of 64 KiB, so a second delivery is waiting when detection
  // fails. One attempt in total shows that FeedAll did not go on to it.
  std::vector<uint8_t> noise(100 * 1024);
  std::mt19937 rng(7);
  // Setting the top bit keeps each byte in 0x80 to 0xFF, so neither the 0 nor the 1 of a prefix
  // can occur. The fixed seed gives the same noise on each run.
  for (auto& b : noise) b = uint8_t(rng() | 0x80);  // no start code prefix anywhere
  vessrin_test::FeedRun run;
  vessrin_test::FeedAll(noise, &run);
  EXPECT_EQ(run.detectAttempts, 1);
  EXPECT_TRUE(run.holder.DetectionFailed());
  EXPECT_FALSE(run.holder.IsDetected());
  EXPECT_EQ(run.store.Count(), 0);
  EXPECT_EQ(run.store.Kind(), vessrin::kStreamNone);
}

TEST(VessrinDetection, ASecondDetectWithAProcessorInPlaceFails) {
  const auto bytes = ReadTestData("ves_mpeg2_cbr_vbv.m2v");
  vessrin::HeaderItemStore store;
  vessrin::StreamProcessorHolder holder;
  holder.Bind(&store, int64_t(bytes.size()));
  ASSERT_EQ(holder.Detect(0, bytes.data(), uint32_t(bytes.size())), S_OK);
  EXPECT_EQ(holder.Kind(), vessrin::kStreamMpeg2);
  // The same bytes were accepted a moment ago, so the refusal comes from the holder's state and
  // not from the data.
  EXPECT_EQ(holder.Detect(0, bytes.data(), uint32_t(bytes.size())), E_FAIL);
  holder.Reset();
  EXPECT_FALSE(holder.IsDetected());
  EXPECT_EQ(holder.Kind(), vessrin::kStreamNone);
}

// FFmpeg writes no VC-1: an advanced-profile stream with a leaky bucket of
// 8 Mbit/s and 1,000,000 bytes, its entry point 127/256 full.
std::vector<uint8_t> Vc1HrdStream(int pictures) {
  spl_test::Vc1Seq seq;
  seq.displayExt = 1;
  seq.framerateFlag = 1;
  seq.frameRateNr = 2;  // 25000
  seq.frameRateDr = 1;  // / 1000
  seq.hrd = 1;
  seq.hrdRates = {15624};       // (15624 + 1) << (6 + 3) = 8,000,000 bit/s
  seq.bitRateExponent = 3;
  seq.hrdBuffers = {62499};     // (62499 + 1) << (4 + 3) bits = 1,000,000 bytes
  seq.bufferSizeExponent = 3;
  spl_test::Vc1EntryPoint ep;
  // The fullness is coded as (127 + 1) / 256, half of the buffer.
  ep.hrdFullness = {127};
  std::vector<spl_test::Vc1Picture> list(static_cast<size_t>(pictures));
  for (auto& p : list) {
    p.ptype = 6;
    for (auto& layer : p.layer) layer.planes.assign(1, spl_test::Vc1Plane{});
  }
  return spl_test::Vc1StreamBytes(seq, ep, list);
}

TEST(VessrinVc1, BuiltStreamIsDetectedAndTimedFromItsLeakyBucket) {
  vessrin_test::FeedRun run;
  vessrin_test::FeedAll(Vc1HrdStream(6), &run);
  ASSERT_EQ(run.store.Kind(), vessrin::kStreamVc1);
  vessrin::BufferAnalysis result;
  ASSERT_EQ(vessrin::AnalyzeStore(run.store, true, &result, nullptr), S_OK);
  EXPECT_EQ(result.params.bitRate, 8000000);
  EXPECT_EQ(result.params.bufferBytes, 1000000);
  EXPECT_EQ(result.resultKind, vessrin::kResultNone);
  ASSERT_GE(result.table.Count(), 4);
  // Half of 1,000,000 bytes is 4,000,000 bits, which take 0.5 s to arrive at 8,000,000 bit/s. The
  // next removal follows one frame of 1/25 s later, at 0.54 s.
  EXPECT_DOUBLE_EQ(result.table.Removal(0), 0.5);
  EXPECT_NEAR(result.table.Removal(1), 0.54, 1e-12);
  ASSERT_GE(result.points.Count(), 1);
  EXPECT_EQ(result.points[0].time, 0);
}

// Damaged streams through detection, collection, timing and the models:
// each run ends, and nothing non-finite reaches the results.
void RunThroughModel(const std::vector<uint8_t>& mutant, std::mt19937& rng) {
  vessrin_test::FeedRun run;
  // Gives 512 to 98,815 bytes, on both sides of the default delivery size, so damage meets
  // different cuts. The value comes from the caller's generator, so a run repeats with the same
  // seed.
  const uint32_t delivery = 512 + uint32_t(rng() % (96 * 1024));
  vessrin_test::FeedAll(mutant, &run, delivery);
  // The same store is analysed as a stream still running and as one that has ended, each time into
  // a fresh result.
  for (bool endOfStream : {false, true}) {
    vessrin::BufferAnalysis result;
    int32_t messages = 0;
    // The return value is ignored because a damaged stream may rightly fail to analyse. What
    // counts is that the call returns and what it leaves in `result`.
    vessrin::AnalyzeStore(run.store, endOfStream, &result, [&](const char*, const char*) { ++messages; });
    EXPECT_LE(messages, 1);
    // A failed ASSERT returns from this function, which therefore has to return void, and skips
    // the remaining checks of the mutant.
    for (int32_t p = 0; p < result.points.Count(); ++p) ASSERT_FALSE(std::isnan(result.points[p].time));
    for (int32_t e = 0; e < result.events.Count(); ++e) ASSERT_FALSE(std::isnan(result.events[e].time));
    for (int32_t k = 0; k < result.table.Count(); ++k) {
      ASSERT_TRUE(std::isfinite(result.table.Removal(k))) << "row " << k;
      ASSERT_TRUE(std::isfinite(result.table.Arrival(k))) << "row " << k;
    }
  }
}

TEST(VessrinMutation, BuiltVc1Stream) { spl_test::RunMutants(Vc1HrdStream(8), &RunThroughModel); }

}  // namespace

namespace spl_test {

// The macro takes the suite's name without a namespace, so this stands inside `spl_test`, where
// `ParserMutation` can be named directly.
INSTANTIATE_TEST_SUITE_P(Vessrin, ParserMutation,
                         testing::Values(MutationTarget{"es_h264_cbr_hrd.264", "BufferModel", &RunThroughModel},
                                         MutationTarget{"es_h264_vbr_hrd.264", "BufferModel", &RunThroughModel},
                                         MutationTarget{"ves_mpeg2_cbr_vbv.m2v", "BufferModel", &RunThroughModel},
                                         MutationTarget{"ves_mpeg2_vbr_q5.m2v", "BufferModel", &RunThroughModel}),
                         MutationTargetName);

}  // namespace spl_test
