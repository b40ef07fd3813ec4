// Display numbers from coding types, where a seek starts, and sample times.

#include <gtest/gtest.h>

#include <string>

#include "outside/avisplitter/avi_timeline.h"

namespace avisplitter {
namespace {

struct NumberingCase {
  const char* name;
  std::string types;  // decoding order; '?' for a sample without a VOP
  std::vector<uint32_t> display;
};

class Numbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(Numbering, BPicturesAfterAReferenceAreShownBeforeIt) {
  const std::string& t = GetParam().types;
  std::vector<char> types(t.begin(), t.end());
  for (char& c : types)
    if (c == '?') c = 0;
  EXPECT_EQ(DisplayNumbers(types), GetParam().display);
}

const NumberingCase kNumbering[] = {
    {"NoB", "IPPP", {0, 1, 2, 3}},
    {"OneB", "IPBPB", {0, 2, 1, 4, 3}},
    {"TwoB", "IPBBPBB", {0, 3, 1, 2, 6, 4, 5}},
    {"OpenGop", "IPBBIBBP", {0, 3, 1, 2, 6, 4, 5, 7}},
    {"SpriteIsAReference", "ISB", {0, 2, 1}},
    {"UnreadSampleCountsAsB", "IP?", {0, 2, 1}},
    {"NothingReadable", "???", {0, 1, 2}},
    {"Empty", "", {}},
};
INSTANTIATE_TEST_SUITE_P(Types, Numbering, ::testing::ValuesIn(kNumbering),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VopCodingType, ReadsTheFirstVopAfterAnyHeaders) {
  const std::vector<uint8_t> withVol = {0, 0, 1, 0xB0, 0xF5, 0, 0, 1, 0x20, 0x08, 0, 0, 1, 0xB6, 0x50};
  EXPECT_EQ(VopCodingType(withVol), 'P');
  EXPECT_EQ(VopCodingType(std::vector<uint8_t>{0, 0, 1, 0xB6, 0x80}), 'B');
  EXPECT_EQ(VopCodingType(std::vector<uint8_t>{0, 0, 1, 0xB6}), 0);  // cut before the type
  EXPECT_EQ(VopCodingType(std::vector<uint8_t>{}), 0);
}

// I P B B I B B P: the B pictures after the second I are shown before it
// and refer to the P before it, so showing them needs the first I.
TEST(StartForPicture, LeadingBPicturesStartFromTheKeyPictureBeforeTheirIntra) {
  const std::vector<uint32_t> display = {0, 3, 1, 2, 6, 4, 5, 7};
  const std::vector<uint8_t> keys = {1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(StartForPicture(display, keys, 3), 0u);
  EXPECT_EQ(StartForPicture(display, keys, 5), 0u);  // shown 4th, before the I
  EXPECT_EQ(StartForPicture(display, keys, 4), 4u);  // the I itself
  EXPECT_EQ(StartForPicture(display, keys, 7), 4u);
  const std::vector<uint8_t> none(display.size(), 0);
  EXPECT_EQ(StartForPicture(display, none, 7), 0u);
}

TEST(StreamTimes, BlocksOfFixedSizeSamplesCountByBytes) {
  // PCM: 2-byte blocks at 48 kHz, chunks of 2048 and 1000 bytes.
  const std::vector<uint32_t> pcm = {2048, 1000, 2048};
  EXPECT_EQ(StreamTimes(1, 48000, 2, pcm), (std::vector<int64_t>{0, 213'333, 317'500}));
  // MP3 frames of 1152 samples at 48 kHz, one per chunk; an empty chunk
  // between them is padding.
  const std::vector<uint32_t> mp3 = {192, 0, 192, 192};
  EXPECT_EQ(StreamTimes(3, 125, 0, mp3), (std::vector<int64_t>{0, 240'000, 240'000, 480'000}));
  EXPECT_EQ(StreamTimes(1, 0, 0, mp3), (std::vector<int64_t>{0, 0, 0, 0}));
  // Large counts and scales do not overflow on the way.
  EXPECT_EQ(UnitsToTime(uint64_t(1) << 32, 0xFFFFFFFFu, 0xFFFFFFFFu), (int64_t(1) << 32) * 10'000'000);
  // A header's absurd scale stops at a time that still adds and subtracts.
  EXPECT_EQ(UnitsToTime(uint64_t(1) << 32, 0xFFFFFFFFu, 1), int64_t(1) << 60);
}

}  // namespace
}  // namespace avisplitter
