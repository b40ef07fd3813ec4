/*
 * Runs elementary streams through a demuxer into a PictureCutter and checks where the pictures are
 * divided. In Cut the demuxer feeds two receivers: payload bytes go straight to the cutter, while
 * each unit it reports goes to PictureEvents, which works on that same cutter. The cutter then
 * hands finished pictures to a callback that collects them. The runaway test leaves out the
 * demuxer and PictureEvents and pushes raw bytes into the cutter itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "outside/quellmar/picture_cutter.h"
#include "outside/quellmar/picture_events.h"
#include "outside/quellmar/spl_demuxer.h"
#include "tests/support/test_data.h"

namespace quellmar {
namespace {

using outside::VideoCodec;

// An elementary stream read by the library in blocks of `block` bytes (one
// piece by default), cut where its units begin pictures.
std::vector<PictureUnit> Cut(VideoCodec codec, const std::vector<uint8_t>& es, size_t block = SIZE_MAX) {
  std::vector<PictureUnit> units;
  PictureCutter cutter([&](PictureUnit&& u) { units.push_back(std::move(u)); });
  PictureEvents events(codec, cutter);
  // The callbacks hold references to cutter and events, so both are declared before the demuxer
  // and are destroyed after it.
  auto demuxer = SplDemuxer::Make(
      Container::Elementary, 188, codec,
      {nullptr, [&](const DemuxPayload& p) { cutter.Push(p.fileOffset, p.data, p.size); },
       [&](uint32_t, SPL::StreamStateHelper* source, PesStarts* starts) { events.OnUnit(source, starts); }});
  EXPECT_TRUE(demuxer && demuxer->EndDetection());
  if (!demuxer) return units;
  // With the default block of SIZE_MAX the first pass feeds the whole stream, and at then becomes
  // SIZE_MAX, which ends the loop.
  for (size_t at = 0; at < es.size(); at += block)
    demuxer->Feed(static_cast<int64_t>(at), es.data() + at, std::min(block, es.size() - at));
  // The demuxer finishes first, because whatever it still delivers has to reach the cutter before
  // the cutter closes its last unit.
  demuxer->Finish();
  cutter.Finish();
  return units;
}

TEST(PictureCutterTest, TwoFieldPicturesMakeOneUnit) {
  // Sequence header, then two field pictures (top, bottom), then a frame.
  const std::vector<uint8_t> es = {
      0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18,  // sequence header
      0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8,                          // I picture
      0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF1, 0x80, 0x80,                    // coding extension, top field
      0, 0, 1, 0x01, 0xAA, 0xBB,                                      // slice
      0, 0, 1, 0x00, 0x00, 0x17, 0xFF, 0xF8,                          // P picture
      0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF2, 0x80, 0x80,                    // bottom field
      0, 0, 1, 0x01, 0xAA, 0xBB,                                      // slice
      0, 0, 1, 0x00, 0x00, 0x57, 0xFF, 0xF8,                          // P frame
      0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x80, 0x80,                    // frame picture
      0, 0, 1, 0x01, 0xAA, 0xBB};
  // The first unit takes the sequence header and both fields, 12 + 23 + 23 = 58 bytes, and the
  // frame makes a second unit of 23, so the second offset is 58.
  const auto units = Cut(VideoCodec::Mpeg2, es);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_TRUE(units[0].sync);
  EXPECT_FALSE(units[1].sync);
  EXPECT_EQ(units[0].packetOffset, 0);
  EXPECT_EQ(units[1].packetOffset, static_cast<int64_t>(units[0].bytes.size()));
  EXPECT_EQ(units[0].bytes.size() + units[1].bytes.size(), es.size());
}

TEST(PictureCutterTest, ARunawayUnitIsHandedOnAtTheBound) {
  // A run of 0x55 holds no zero byte and therefore no start code, and nothing here tells the
  // cutter of a picture.
  std::vector<uint8_t> junk(PictureCutter::kMaxUnitBytes + 100, 0x55);
  size_t total = 0, largest = 0;
  PictureCutter cutter([&](PictureUnit&& u) {
    total += u.bytes.size();
    largest = std::max(largest, u.bytes.size());
  });
  for (size_t at = 0; at < junk.size(); at += 1 << 20)
    cutter.Push(static_cast<int64_t>(at), junk.data() + at, std::min<size_t>(1 << 20, junk.size() - at));
  cutter.Finish();
  EXPECT_EQ(total, junk.size());
  // A unit may pass the bound by up to one pushed block.
  EXPECT_LE(largest, PictureCutter::kMaxUnitBytes + (1 << 20));
}

// Blocks holding many pictures, pictures spanning blocks, and blocks
// ending anywhere in a start code: the pictures come out the same.
TEST(PictureCutterTest, PicturesDoNotDependOnTheBlocksRead) {
  const struct {
    const char* fixture;
    VideoCodec codec;
  } cases[] = {{"ves_mpeg2.m2v", VideoCodec::Mpeg2}, {"es_h264.264", VideoCodec::H264}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> es = test_support::ReadTestData(c.fixture);
    const std::vector<PictureUnit> whole = Cut(c.codec, es);
    ASSERT_GT(whole.size(), 10u) << c.fixture;
    size_t total = 0;
    for (const PictureUnit& u : whole) total += u.bytes.size();
    EXPECT_EQ(total, es.size()) << c.fixture;
    // A start code with its type byte is four bytes long, so blocks of 3 split each one.
    for (const size_t block : {size_t{3}, size_t{1000}, size_t{4096}, size_t{65536}}) {
      const std::vector<PictureUnit> cut = Cut(c.codec, es, block);
      ASSERT_EQ(cut.size(), whole.size()) << c.fixture << " in blocks of " << block;
      for (size_t i = 0; i < cut.size(); ++i) {
        ASSERT_EQ(cut[i].bytes, whole[i].bytes) << c.fixture << " in blocks of " << block << ", picture " << i;
        EXPECT_EQ(cut[i].streamPosition, whole[i].streamPosition);
        EXPECT_EQ(cut[i].packetOffset, whole[i].packetOffset);
      }
    }
  }
}

}  // namespace
}  // namespace quellmar
