// A capture that dropped frames: each missing frame is an empty chunk in
// its own time slot, and FFmpeg's decoding time of each picture is its
// slot. Every chunk is stamped at its slot, through the MPEG-4 decoder
// every picture comes at its slot, and a seek to a slot shows that slot's
// picture first, at time 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

constexpr REFERENCE_TIME kFrame = 400'000;
constexpr const char* kFixture = "avi_xvid_dropped.avi";

// The slot of each video picture in file order (FFmpeg lists no empty chunk).
std::vector<int64_t> PictureSlots() {
  const auto rows = test_support::ReadCsv(std::string(kFixture) + ".avipackets.csv");
  const auto type = test_support::CsvColumn(rows, "codec_type"), dts = test_support::CsvColumn(rows, "dts");
  std::vector<int64_t> slots;
  for (size_t i = 0; i < type.size(); ++i)
    if (type[i] == "video") slots.push_back(std::stoll(dts[i]));
  return slots;
}

TEST(DroppedFrames, EveryChunkIsStampedAtItsOwnSlot) {
  const std::vector<int64_t> slots = PictureSlots();
  ASSERT_LT(slots.size(), size_t(slots.back() + 1)) << "the fixture drops frames";
  AviGraph graph;
  ASSERT_EQ(graph.Open(test_support::TestDataPath(kFixture)), S_OK);
  graph.AttachSinks();
  ASSERT_TRUE(graph.Run());
  ASSERT_TRUE(graph.WaitForEndOfStream(20000));
  const auto chunks = graph.Sink(0)->Samples();
  ASSERT_EQ(chunks.size(), size_t(slots.back() + 1));
  size_t picture = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].start, int64_t(i) * kFrame) << "chunk " << i;
    if (chunks[i].actual == 0) continue;
    ASSERT_LT(picture, slots.size());
    EXPECT_EQ(slots[picture++], int64_t(i)) << "chunk " << i;
  }
  EXPECT_EQ(picture, slots.size());
}

TEST(DroppedFrames, ThroughTheDecoderEachPictureComesAtItsSlotAndSeeksFindIt) {
  const std::vector<int64_t> slots = PictureSlots();
  const std::vector<std::string> expected = outside_test::FrameMd5(std::string(kFixture) + ".framemd5");
  ASSERT_EQ(expected.size(), slots.size());
  AviGraph graph;
  const ComPtr<IMediaSeeking> seeking = graph.PlayThroughDecoder(test_support::TestDataPath(kFixture));
  ASSERT_TRUE(seeking);
  EXPECT_EQ(graph.PictureMd5s(), expected);
  const auto all = graph.Sink(0)->Samples();
  for (size_t i = 0; i < all.size() && i < slots.size(); ++i)
    EXPECT_EQ(all[i].start, slots[i] * kFrame) << "picture " << i;
  // The pictures just before a dropped frame, and others.
  for (size_t picture : {size_t(1), size_t(5), size_t(10), slots.size() - 1}) {
    SCOPED_TRACE("slot " + std::to_string(slots[picture]));
    ASSERT_TRUE(graph.SeekAndPlayOut(seeking.Get(), slots[picture]));
    const std::vector<std::string> shown = graph.PictureMd5s();
    ASSERT_EQ(shown.size(), expected.size() - picture);
    EXPECT_EQ(graph.Sink(0)->Samples().front().start, 0);
    EXPECT_EQ(shown.front(), expected[picture]);
  }
}

}  // namespace
}  // namespace avisplitter::testing
