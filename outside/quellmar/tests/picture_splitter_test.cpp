/*
 * Pushes complete elementary streams into a PictureSplitter in a single call and checks the units
 * handed to its callback. Finish has to follow the push, since the last picture has no successor
 * whose start would end it. Unlike a cutter fed by a demuxer, the splitter is given the codec and
 * finds the pictures itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "outside/quellmar/picture_splitter.h"

namespace quellmar {
namespace {

using outside::VideoCodec;

std::vector<PictureUnit> Split(VideoCodec codec, const std::vector<uint8_t>& es) {
  std::vector<PictureUnit> units;
  PictureSplitter splitter(codec, [&](PictureUnit&& u) { units.push_back(std::move(u)); });
  splitter.Push(es.data(), es.size(), 0, true, 0);
  splitter.Finish();
  return units;
}

TEST(PictureSplitterTest, TwoFieldPicturesMakeOneUnit) {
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
  // The two fields share a unit with the sequence header, 12 + 23 + 23 = 58 bytes, and the frame
  // picture adds a second of 23, together the 81 bytes pushed.
  const auto units = Split(VideoCodec::Mpeg2, es);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_TRUE(units[0].sync);
  EXPECT_FALSE(units[1].sync);
  EXPECT_EQ(units[0].bytes.size() + units[1].bytes.size(), es.size());
}

TEST(PictureSplitterTest, ARunawayUnitIsHandedOnAtTheBound) {
  // Bytes of 0x55 form no start code, so the size bound has to do the cutting. The test leaves the
  // division open and asks that no byte is lost or repeated.
  std::vector<uint8_t> junk(PictureSplitter::kMaxUnitBytes + 100, 0x55);
  size_t total = 0;
  PictureSplitter splitter(VideoCodec::H264, [&](PictureUnit&& u) { total += u.bytes.size(); });
  splitter.Push(junk.data(), junk.size(), 0, true, std::nullopt);
  splitter.Finish();
  EXPECT_EQ(total, junk.size());
}

}  // namespace
}  // namespace quellmar
