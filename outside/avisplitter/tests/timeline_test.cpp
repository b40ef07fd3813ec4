// Display numbers from coding types, where a seek starts, and sample times.

#include <gtest/gtest.h>

#include <string>

#include "outside/avisplitter/avi_timeline.h"
#include "outside/avisplitter/avi_vop_headers.h"
#include "tests/support/bit_writer.h"

namespace avisplitter {
namespace {

struct NumberingCase {
  const char* name;
  std::string types;  // decoding order; '?' for a sample without a VOP, '-' for an empty chunk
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
    // Without B pictures a dropped frame holds its own slot.
    {"DroppedFrameKeepsItsSlot", "IP-PP-P", {0, 1, 2, 3, 4, 5, 6}},
    // With them chunks run one picture behind the display: an empty chunk
    // after a reference's B pictures is that reference's dropped neighbour.
    {"DroppedFrameBeforeTheReference", "IPB-PBPB", {0, 3, 1, 2, 5, 4, 7, 6}},
    {"DroppedFrameBetweenGroups", "IPBB-PBB", {0, 4, 1, 2, 3, 7, 5, 6}},
    {"DroppedFrameBetweenBPictures", "IPB-B", {0, 4, 1, 2, 3}},
    {"DroppedFramesInARow", "IPB--PB", {0, 4, 1, 2, 3, 6, 5}},
    {"DroppedFrameFirst", "-IPB", {0, 1, 3, 2}},
    {"DroppedFrameAfterTheFirstReference", "I-PB", {1, 0, 3, 2}},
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

// A video object layer header up to vop_time_increment_resolution.
struct LayerCase {
  const char* name;
  bool layerIdentifier;
  uint32_t aspect;  // 15: an explicit pixel aspect follows
  bool vbv;
  uint32_t resolution;
  int bits;
};

std::vector<uint8_t> LayerHeader(const LayerCase& c) {
  test_support::BitWriter w;
  w.StartCode(0xB0).Bytes({0xF5}).StartCode(0x00).StartCode(0x20);
  w.Bit(0).Bits(1, 8).Flag(c.layerIdentifier);
  if (c.layerIdentifier) w.Bits(2, 4).Bits(1, 3);
  w.Bits(c.aspect, 4);
  if (c.aspect == 15) w.Bits(12, 8).Bits(11, 8);
  w.Flag(true).Bits(1, 2).Bit(0).Flag(c.vbv);  // vol_control_parameters, chroma_format, low_delay
  if (c.vbv) w.Bits(0x5A5A5A5A5A5A5A5A, 64).Bits(0x5A5A, 15);
  w.Bits(0, 2).Bit(1).Bits(c.resolution, 16).Bit(1).AlignZero();
  return w.Take();
}

class LayerHeaders : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerHeaders, GiveTheWidthOfTheTimeIncrement) { EXPECT_EQ(VopTimeIncrementBits(LayerHeader(GetParam())), GetParam().bits); }

const LayerCase kLayers[] = {
    {"TwentyFive", false, 1, false, 25, 5},
    {"PowerOfTwo", false, 1, false, 16, 4},
    {"OneTickASecond", false, 1, false, 1, 1},
    {"NtscWithIdentifier", true, 1, false, 30000, 15},
    {"ExplicitAspectAndVbv", false, 15, true, 65535, 16},
    {"NoResolution", false, 1, false, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Vol, LayerHeaders, ::testing::ValuesIn(kLayers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayerHeaders, AMissingOrCutHeaderGivesNoWidth) {
  EXPECT_EQ(VopTimeIncrementBits(std::vector<uint8_t>{0, 0, 1, 0xB6, 0x10}), 0);
  std::vector<uint8_t> cut = LayerHeader(kLayers[0]);
  cut.resize(cut.size() - 3);
  EXPECT_EQ(VopTimeIncrementBits(cut), 0);
}

// A VOP header with a 5-bit time increment: coded or a placeholder.
std::vector<uint8_t> Vop(uint32_t type, int moduloTimeBase, bool coded) {
  test_support::BitWriter w;
  w.StartCode(0xB6).Bits(type, 2);
  for (int i = 0; i < moduloTimeBase; ++i) w.Bit(1);
  w.Bit(0).Bit(1).Bits(17, 5).Bit(1).Flag(coded).AlignOnes();
  return w.Take();
}

TEST(FirstVop, TellsAPlaceholderFromACodedPicture) {
  EXPECT_EQ(FirstVop(Vop(0, 0, true), 5).type, 'I');
  EXPECT_TRUE(FirstVop(Vop(0, 0, true), 5).coded);
  EXPECT_FALSE(FirstVop(Vop(0, 0, false), 5).coded);
  EXPECT_FALSE(FirstVop(Vop(1, 2, false), 5).coded);  // seconds passed before it
  EXPECT_EQ(FirstVop(Vop(1, 2, false), 5).type, 'P');
  // Without the layer's width, or cut before the flag, it counts as coded.
  EXPECT_TRUE(FirstVop(Vop(0, 0, false), 0).coded);
  EXPECT_TRUE(FirstVop(std::vector<uint8_t>{0, 0, 1, 0xB6, 0x00}, 5).coded);
  EXPECT_EQ(FirstVop(std::vector<uint8_t>{}, 5).type, 0);
}

std::vector<uint8_t> UserData(const std::string& text) {
  const std::string bytes = std::string("\0\0\1\xB2", 4) + text;
  return {bytes.begin(), bytes.end()};
}

TEST(MarksPackedBitstream, ReadsTheDivXUserDataOfAnyUserDataBlock) {
  EXPECT_TRUE(MarksPackedBitstream(UserData("DivX503b1393p")));
  EXPECT_TRUE(MarksPackedBitstream(UserData("DivX501Build413p")));
  std::vector<uint8_t> two = UserData("XviD0069");
  test_support::Append(two, UserData("DivX999b000p"));
  EXPECT_TRUE(MarksPackedBitstream(two));
  EXPECT_FALSE(MarksPackedBitstream(UserData("DivX503b1393")));
  EXPECT_FALSE(MarksPackedBitstream(UserData("DivXb1393p")));
  EXPECT_FALSE(MarksPackedBitstream(UserData("XviD0069")));
  EXPECT_FALSE(MarksPackedBitstream(std::vector<uint8_t>{}));
}

// Which streams are MPEG-4 Part 2: a VOP says so, layer headers alone
// leave it to the next sample, anything else says no.
TEST(Mpeg4SampleReader, DecidesOnTheFirstSampleThatIsNotLayerHeadersAlone) {
  const std::vector<uint8_t> layer = LayerHeader(kLayers[0]);  // 5-bit time increment
  std::vector<uint8_t> layerAndVop = layer;
  test_support::Append(layerAndVop, Vop(0, 0, true));

  Mpeg4SampleReader inBand({});
  EXPECT_EQ(inBand.Read(layerAndVop).type, 'I');
  EXPECT_TRUE(inBand.IsMpeg4());
  EXPECT_FALSE(inBand.Read(Vop(1, 0, false)).coded);

  // The layer in a chunk of its own, or only in the format's bytes.
  Mpeg4SampleReader ownChunk({});
  EXPECT_EQ(ownChunk.Read(layer).type, 0);
  EXPECT_FALSE(ownChunk.Decided());
  EXPECT_FALSE(ownChunk.Read(Vop(0, 0, false)).coded);
  EXPECT_TRUE(ownChunk.IsMpeg4());
  Mpeg4SampleReader inFormat(layer);
  EXPECT_FALSE(inFormat.Read(Vop(1, 0, false)).coded);

  std::vector<uint8_t> packedFormat = layer;
  test_support::Append(packedFormat, UserData("DivX503b1393p"));
  Mpeg4SampleReader packed(packedFormat);
  packed.Read(Vop(0, 0, true));
  EXPECT_TRUE(packed.IsPacked());

  // H.264 (a start code of four bytes, an SPS) and bytes without any.
  for (const std::vector<uint8_t>& other :
       {std::vector<uint8_t>{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x0D}, std::vector<uint8_t>{0x85, 0x3F, 0x10, 0x00}}) {
    Mpeg4SampleReader reader({});
    EXPECT_EQ(reader.Read(other).type, 0);
    EXPECT_TRUE(reader.Decided());
    EXPECT_FALSE(reader.IsMpeg4());
    EXPECT_EQ(reader.Read(layerAndVop).type, 0);  // decided: the rest is not looked at
  }
}

// I P B B I B B P: the B pictures after the second I are shown before it
// and refer to the P before it, so showing them needs the first I.
TEST(StartForPicture, LeadingBPicturesStartFromTheKeyPictureBeforeTheirIntra) {
  const std::vector<uint32_t> display = {0, 3, 1, 2, 6, 4, 5, 7};
  const std::vector<uint8_t> keys = {1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(StartForPicture(display, keys, 3, 2), 0u);
  EXPECT_EQ(StartForPicture(display, keys, 5, 4), 0u);  // shown 4th, before the I
  EXPECT_EQ(StartForPicture(display, keys, 4, 6), 4u);  // the I itself
  EXPECT_EQ(StartForPicture(display, keys, 7, 7), 4u);
  const std::vector<uint8_t> none(display.size(), 0);
  EXPECT_EQ(StartForPicture(display, none, 7, 7), 0u);
}

// libxvid's packed bitstream, one chunk per place: a reference with the
// B-VOP shown before it, the next B-VOP alone, a placeholder (not-coded
// VOP) where the reference is shown. An I-VOP packed so is shown at its
// placeholder's place, after a B-VOP that needs the group before; an I-VOP
// alone is shown at its own.
TEST(PackedReferencePlaces, AReferencePackedWithABVopIsShownAtItsPlaceholder) {
  // "Ib": I packed with a B-VOP; "n": placeholder; "-": empty chunk.
  const std::vector<std::string> chunks = {"I", "-", "Pb", "n", "Pb", "b", "n", "Ib",
                                           "b", "n", "Ib", "-", "n", "I", "P"};
  std::vector<VopStart> firstVops;
  for (const std::string& c : chunks) {
    if (c == "-") firstVops.push_back({});
    else if (c == "n") firstVops.push_back({'P', false});
    else firstVops.push_back({c[0] == 'b' ? 'B' : c[0], true});
  }
  EXPECT_EQ(PackedReferencePlaces(firstVops),
            (std::vector<uint32_t>{0, 1, 3, 3, 6, 5, 6, 9, 8, 9, 12, 11, 12, 13, 14}));

  // Seeks: the B-VOPs packed with the I-VOP (places 7 and 8) need the
  // group before; the I-VOP's own place starts at its chunk.
  const std::vector<uint32_t> shown = PackedReferencePlaces(firstVops);
  std::vector<uint8_t> keys(chunks.size(), 0);
  keys[0] = keys[7] = keys[10] = keys[13] = 1;
  EXPECT_EQ(StartForPicture(shown, keys, 7, 7), 0u);
  EXPECT_EQ(StartForPicture(shown, keys, 8, 8), 0u);
  EXPECT_EQ(StartForPicture(shown, keys, 9, 9), 7u);
  EXPECT_EQ(StartForPicture(shown, keys, 10, 10), 7u);
  EXPECT_EQ(StartForPicture(shown, keys, 12, 12), 10u);
  EXPECT_EQ(StartForPicture(shown, keys, 13, 13), 13u);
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
