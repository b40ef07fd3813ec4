// Display numbers from coding types, where a seek starts, and sample times.

#include <gtest/gtest.h>

#include <string>

#include "outside/avisplitter/avi_mpeg2_headers.h"
#include "outside/avisplitter/avi_timeline.h"
#include "outside/avisplitter/avi_vop_headers.h"
#include "tests/support/bit_writer.h"

namespace avisplitter {
namespace {

struct NumberingCase {
  const char* name;
  std::string types;  // decoding order; '?' for a sample without a VOP, '-' for an empty chunk, 'x' unshown
  PictureShowing showing;
  std::vector<uint32_t> display;
  size_t frames;
};

class Numbering : public ::testing::TestWithParam<NumberingCase> {};

TEST_P(Numbering, BPicturesAfterAReferenceAreShownBeforeIt) {
  const std::string& t = GetParam().types;
  std::vector<char> types(t.begin(), t.end());
  for (char& c : types)
    if (c == '?') c = 0;
  const FrameNumbers numbers = DisplayNumbers(types, GetParam().showing);
  EXPECT_EQ(numbers.display, GetParam().display);
  EXPECT_EQ(numbers.frames, GetParam().frames);
}

constexpr PictureShowing kAtOnce{false, false};
constexpr PictureShowing kHeldBack{false, true};
constexpr PictureShowing kPacked{true, true};

const NumberingCase kNumbering[] = {
    {"NoB", "IPPP", kAtOnce, {0, 1, 2, 3}, 4},
    {"OneB", "IPBPB", kHeldBack, {0, 2, 1, 4, 3}, 5},
    {"TwoB", "IPBBPBB", kHeldBack, {0, 3, 1, 2, 6, 4, 5}, 7},
    {"OpenGop", "IPBBIBBP", kHeldBack, {0, 3, 1, 2, 6, 4, 5, 7}, 8},
    {"SpriteIsAReference", "ISB", kHeldBack, {0, 2, 1}, 3},
    {"UnreadSampleCountsAsB", "IP?", kHeldBack, {0, 2, 1}, 3},
    // Shown as decoded, a dropped frame holds its own slot.
    {"DroppedFrameKeepsItsSlot", "IP-PP-P", kAtOnce, {0, 1, 2, 3, 4, 5, 6}, 7},
    {"DroppedFramesAtTheEnd", "IP--", kAtOnce, {0, 1, 2, 3}, 4},
    // Held back, chunks run one picture behind the display: an empty chunk
    // after a reference's B pictures is that reference's dropped neighbour.
    {"DroppedFrameBeforeTheReference", "IPB-PBPB", kHeldBack, {0, 3, 1, 2, 5, 4, 7, 6}, 8},
    {"DroppedFrameBetweenGroups", "IPBB-PBB", kHeldBack, {0, 4, 1, 2, 3, 7, 5, 6}, 8},
    {"DroppedFrameBetweenBPictures", "IPB-B", kHeldBack, {0, 4, 1, 2, 3}, 5},
    {"DroppedFramesInARow", "IPB--PB", kHeldBack, {0, 4, 1, 2, 3, 6, 5}, 7},
    // So without B pictures (MPEG-1/2): the empty chunk after the second
    // picture is the frame missing before it.
    {"HeldBackWithoutB", "IP-PP-P", kHeldBack, {0, 2, 1, 3, 5, 4, 6}, 7},
    // Nothing is shown ahead of the first picture: the empty chunks before
    // the first picture (before the second, held back) hold no slot.
    {"DroppedFrameFirst", "-IPB", kHeldBack, {3, 0, 2, 1}, 3},
    {"DroppedFrameFirstShownAtOnce", "-IPP", kAtOnce, {3, 0, 1, 2}, 3},
    {"DroppedFrameAfterTheFirstPicture", "I-PB", kHeldBack, {0, 3, 2, 1}, 3},
    {"DroppedFramesAfterTheFirstPictureWithoutB", "I--PP-P", kHeldBack, {0, 5, 6, 1, 3, 2, 4}, 5},
    // A packed bitstream in file order: the encoder's delay after the
    // first chunk holds no slot, a dropped frame lies one place late.
    {"PackedInFileOrder", "I--PBP-PB", kPacked, {0, 7, 8, 1, 2, 4, 3, 5, 6}, 7},
    // B pictures the decoder shows nothing for (a cut's leading B-VOPs,
    // 'x') hold no slot, in decoding order as in a packed bitstream.
    {"UnshownBPicturesHoldNoSlot", "IxxPBBP", kHeldBack, {0, 5, 6, 3, 1, 2, 4}, 5},
    {"UnshownPackedBPictureHoldsNoSlot", "xIPB", kPacked, {3, 0, 1, 2}, 3},
    {"NothingReadable", "???", kHeldBack, {0, 1, 2}, 3},
    {"OnlyEmptyChunks", "--", kHeldBack, {0, 1}, 0},
    {"Empty", "", kAtOnce, {}, 0},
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

// A packed bitstream that ends before the placeholder of its last
// reference: when a B-VOP is packed after it, that reference is shown at
// the place of the last B-VOP after it (the one packed with it when no
// other follows), which its decoder leaves out.
TEST(PackedBitstreamEnd, AReferenceWithoutItsPlaceholderIsFoundAndItsPackedBVopSeen) {
  const VopStart i{'I', true}, p{'P', true}, b{'B', true}, n{'P', false}, empty{};
  EXPECT_EQ(LastReferenceWithoutPlaceholder(std::vector<VopStart>{i, empty, p, b}), 2u);
  EXPECT_EQ(LastReferenceWithoutPlaceholder(std::vector<VopStart>{i, p, b, n, p}), 4u);
  EXPECT_EQ(LastReferenceWithoutPlaceholder(std::vector<VopStart>{i, p, b, n, empty}), std::nullopt);
  EXPECT_EQ(LastReferenceWithoutPlaceholder(std::vector<VopStart>{b, empty}), std::nullopt);
  EXPECT_EQ(LeftOutBVop(std::vector<VopStart>{i, p, b, n, p}, 4), 4u);
  EXPECT_EQ(LeftOutBVop(std::vector<VopStart>{i, p, b, n, p, b}, 4), 5u);
  EXPECT_EQ(LeftOutBVop(std::vector<VopStart>{i, p, b, n, p, b, empty, b, empty}, 4), 7u);

  std::vector<uint8_t> packed = Vop(1, 0, true);
  test_support::Append(packed, Vop(2, 0, true));
  EXPECT_TRUE(PacksBVop(packed));
  std::vector<uint8_t> twoReferences = Vop(1, 0, true);
  test_support::Append(twoReferences, Vop(1, 0, true));
  EXPECT_FALSE(PacksBVop(twoReferences));
  EXPECT_FALSE(PacksBVop(Vop(1, 0, true)));
  EXPECT_FALSE(PacksBVop(Vop(2, 0, true)));  // a B-VOP alone
  EXPECT_FALSE(PacksBVop(std::vector<uint8_t>{}));
}

// MPEG-2's sequence extension says whether pictures are held back; MPEG-1
// has none, and holds them back.
TEST(SequenceHasLowDelay, ReadsTheSequenceExtension) {
  const auto sequence = [](std::vector<uint8_t> extension) {
    std::vector<uint8_t> bytes = {0, 0, 1, 0xB3, 0x0B, 0x00, 0x90, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
    if (!extension.empty()) test_support::Append(bytes, extension);
    test_support::Append(bytes, std::vector<uint8_t>{0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8});
    return bytes;
  };
  // Identifier 1, main profile at main level, 4:2:0, low_delay in byte 5.
  const std::vector<uint8_t> held = {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
  std::vector<uint8_t> low = held;
  low[9] = 0x80;
  EXPECT_FALSE(SequenceHasLowDelay(sequence(held)));
  EXPECT_TRUE(SequenceHasLowDelay(sequence(low)));
  EXPECT_FALSE(SequenceHasLowDelay(sequence({})));
  // Another extension (a picture coding extension, 8) says nothing.
  std::vector<uint8_t> other = low;
  other[4] = 0x8F;
  EXPECT_FALSE(SequenceHasLowDelay(sequence(other)));
  low.resize(9);  // cut before low_delay
  EXPECT_FALSE(SequenceHasLowDelay(low));
}

TEST(GroupIsClosed, ReadsTheGroupHeaderAheadOfTheFirstPicture) {
  // time_code (25 bits), closed_gop, broken_link.
  const std::vector<uint8_t> closed = {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40, 0, 0, 1, 0x00, 0x00, 0x0F};
  std::vector<uint8_t> open = closed;
  open[7] = 0x20;  // broken_link alone: an open group
  EXPECT_EQ(GroupIsClosed(closed), true);
  EXPECT_EQ(GroupIsClosed(open), false);
  // A group header after the picture header belongs to the next picture.
  const std::vector<uint8_t> after = {0, 0, 1, 0x00, 0x00, 0x0F, 0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40};
  EXPECT_EQ(GroupIsClosed(after), std::nullopt);
  EXPECT_EQ(GroupIsClosed(std::vector<uint8_t>(closed.begin(), closed.begin() + 7)), std::nullopt);  // cut short
  EXPECT_EQ(GroupIsClosed({}), std::nullopt);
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
