// Sample descriptions and track queries on hand-built movies: what FFmpeg
// does not write (AMR, Motion JPEG 2000, object and scene description
// tracks, scaling-list parameter sets, 'pasp' before 'esds', odd boxes).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mp4demux/boxes/mp4_file_type_atom.h"
#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/tests/mp4_test_file.h"
#include "tests/support/bit_writer.h"
#include "tests/support/mp4_builder.h"

namespace mp4demux {
namespace {

using namespace test_support;

// A sample table of three samples of 100 bytes in one chunk at offset 1000.
Bytes SampleTable(const Bytes& entry, const Bytes& extraTables = {}) {
  // One 'stts' run gives three samples of 10 ticks each, matching the media duration of 30 in
  // Track. 'stsc' puts all three in chunk 1 under description 1, and 'stsz' gives one common size
  // of 100, so the samples lie at 1000, 1100 and 1200. Optional tables such as 'stss' go in last
  // through extraTables.
  return Box("stbl", Cat({FullBox("stsd", 0, 0, Cat({U32(1), entry})),
                          FullBox("stts", 0, 0, Cat({U32(1), U32(3), U32(10)})),
                          FullBox("stsc", 0, 0, Cat({U32(1), U32(1), U32(3), U32(1)})),
                          FullBox("stsz", 0, 0, Cat({U32(100), U32(3)})), FullBox("stco", 0, 0, Cat({U32(1), U32(1000)})),
                          extraTables}));
}

// The body size follows the type: 8 bytes for 'vmhd', 4 for 'smhd' and none for others such as
// 'nmhd'. Only 'vmhd' has its flags set to 1.
Bytes MediaHeaderBox(const std::string& type) {
  return FullBox(type, 0, type == "vmhd" ? 1 : 0, Bytes(type == "vmhd" ? 8 : type == "smhd" ? 4 : 0, 0));
}

// A track: tkhd, mdia(mdhd, hdlr, minf(media header, stbl)).
Bytes Track(uint32_t id, const std::string& handler, const std::string& mediaHeader, const Bytes& stbl,
            bool headerAfterTable = false, uint32_t timescale = 1000, const Bytes& extra = {}) {
  // The 68 zero bytes fill a version 0 header after the track ID, so duration, matrix, width and
  // height are all 0 and picture sizes have to come from the sample entry or its configuration.
  const Bytes tkhd = FullBox("tkhd", 0, 7, Cat({U32(0), U32(0), U32(id), Bytes(68, 0)}));
  const Bytes mdhd = FullBox("mdhd", 0, 0, Cat({U32(0), U32(0), U32(timescale), U32(30), U16(0x55C4), U16(0)}));
  // The last byte is an empty, zero-terminated name. It has to be there: HandlerNeedsANameByte
  // shows that a handler box without it fails the movie.
  const Bytes hdlr = FullBox("hdlr", 0, 0, Cat({U32(0), Bytes(handler.begin(), handler.end()), Bytes(12, 0), U8(0)}));
  const Bytes minf = headerAfterTable ? Box("minf", Cat({stbl, MediaHeaderBox(mediaHeader)}))
                                      : Box("minf", Cat({MediaHeaderBox(mediaHeader), stbl}));
  // The extra boxes become children of 'trak', between 'tkhd' and 'mdia', so they are met before
  // any of the media boxes.
  return Box("trak", Cat({tkhd, extra, Box("mdia", Cat({mdhd, hdlr, minf}))}));
}

Bytes Movie(const Bytes& tracks, const Bytes& extra = {}) {
  // The 92 zero bytes cover every version 0 field before the next track ID, so the movie's own
  // time scale and duration are 0 as well.
  return Box("moov", Cat({FullBox("mvhd", 0, 0, Cat({Bytes(92, 0), U32(3)})), extra, tracks}));
}

Bytes VisualEntry(const std::string& format, uint16_t width, uint16_t height, const Bytes& boxes) {
  // The fixed part is 78 bytes long, and the child boxes start right after it. A change to any
  // field width here would shift the place where a reader looks for the first child.
  return Box(format, Cat({Bytes(6, 0), U16(1), Bytes(16, 0), U16(width), U16(height), U32(0x00480000),
                          U32(0x00480000), U32(0), U16(1), Bytes(32, 0), U16(24), U16(0xFFFF), boxes}));
}

// The fixed part is 28 bytes. The rate is 16.16 fixed point, so the integer part must stay below
// 65536: 48000 fits, while 96000 would lose its high bits in the shift.
Bytes SoundEntry(const std::string& format, uint16_t channels, uint32_t rate, const Bytes& boxes) {
  return Box(format, Cat({Bytes(6, 0), U16(1), U16(0), U16(0), U32(0), U16(channels), U16(16), U16(0), U16(0),
                          U32(rate << 16), boxes}));
}

// An esds with the decoder-specific information given.
Bytes Esds(uint8_t oti, uint8_t streamType, const Bytes& info, uint32_t avgBitrate = 64000) {
  // Descriptor lengths are written as one byte each, so every one must stay below 128, where the
  // high bit would mean that another length byte follows. With two bytes of info, dsi takes 4
  // bytes, the decoder configuration has length 13 + 4 = 17 and takes 19, and the outer length is
  // 3 + 19 + 3 = 25.
  const Bytes dsi = Cat({U8(5), U8(static_cast<uint32_t>(info.size())), info});
  // The stream type sits in the upper six bits, above the upstream flag and a reserved bit set to
  // 1: type 5 becomes 0x15 and type 4 becomes 0x11.
  const Bytes dcd = Cat({U8(4), U8(static_cast<uint32_t>(13 + dsi.size())), U8(oti), U8(streamType << 2 | 1), U24(0),
                         U32(avgBitrate), U32(avgBitrate), dsi});
  const Bytes sl = {6, 1, 2};
  return FullBox("esds", 0, 0, Cat({U8(3), U8(static_cast<uint32_t>(3 + dcd.size() + sl.size())), U16(1), U8(0), dcd, sl}));
}

struct Parsed {
  testing::MP4TestFile file;
  HRESULT hr = E_FAIL;
  // The index counts from zero in file order and is not checked, so it must be below the number of
  // tracks. This is unlike the description and sample numbers the tests pass, which start at 1.
  CMP4TrackAtom* Track(size_t i) const {
    auto it = file.movie->GetTracks().begin();
    std::advance(it, i);
    return *it;
  }
};

// The result comes back even when reading fails, so a test has to check hr before it goes through
// Track() to the movie.
std::unique_ptr<Parsed> Parse(const Bytes& moov) {
  auto p = std::make_unique<Parsed>();
  p->hr = testing::ReadMP4(moov, &p->file);
  return p;
}

// H.264 sequence parameter sets built bit by bit.
struct SpsShape {
  // Sizes are in macroblocks of 16 pixels, so the defaults give 1920×1088. cropBottom is in crop
  // units, not lines: for 4:2:0 a unit is 2 lines with frame coding and 4 when frameMbsOnly is
  // false, where a map unit also covers twice the height.
  uint8_t profile = 100;
  bool scalingLists = false;
  int pocType = 0;
  uint32_t widthMbs = 120, heightMapUnits = 68;
  bool frameMbsOnly = true;
  uint32_t cropBottom = 0;
  int aspectIdc = -1;  // -1: no VUI
  uint16_t sarW = 0, sarH = 0;
};

Bytes Sps(const SpsShape& shape) {
  BitWriter w;
  w.Bits(0x67, 8).Bits(shape.profile, 8).Bits(0, 8).Bits(40, 8).UE(0);
  // Of the profiles used here, only 100 and 244 carry the chroma format, bit depths and scaling
  // lists. A reader that took these fields for granted, or missed them, would misread everything
  // after the parameter set ID.
  if (shape.profile == 100 || shape.profile == 244) {
    w.UE(shape.profile == 244 ? 3 : 1);
    // Chroma format 3 (4:4:4) is followed by one more flag, for separate colour planes, that the
    // other formats do not have.
    if (shape.profile == 244) w.Bit(false);
    w.UE(0).UE(0).Bit(false).Bit(shape.scalingLists);
    if (shape.scalingLists) {
      // 4:4:4 has six 8×8 lists where the other formats have two, so the total is 12 instead of 8.
      // The first six lists are always 4×4, with 16 entries.
      const int lists = shape.profile == 244 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        w.Bit(true);
        // The running scale starts at 8, the first delta makes it 16, and the later deltas 0, 1,
        // -1 keep it at 16 or 17. It must not reach 0, because that ends a list early and a reader
        // would then expect no further deltas.
        for (int k = 0; k < (i < 6 ? 16 : 64); ++k) w.SE(k == 0 ? 8 : (k % 3) - 1);
      }
    }
  }
  w.UE(0).UE(shape.pocType);
  if (shape.pocType == 0) w.UE(2);
  // The 2 is the length of the reference frame cycle, and exactly that many offsets, here 3 and
  // -3, must follow it.
  if (shape.pocType == 1) w.Bit(false).SE(1).SE(-1).UE(2).SE(3).SE(-3);
  w.UE(4).Bit(false).UE(shape.widthMbs - 1).UE(shape.heightMapUnits - 1).Bit(shape.frameMbsOnly);
  // The flag for adaptive frame and field macroblocks exists only when the stream may hold fields,
  // so it is written just for that case.
  if (!shape.frameMbsOnly) w.Bit(false);
  w.Bit(true);
  w.Bit(shape.cropBottom != 0);
  // The four offsets are in the order left, right, top, bottom, so only the last one is not zero.
  if (shape.cropBottom) w.UE(0).UE(0).UE(0).UE(shape.cropBottom);
  w.Bit(shape.aspectIdc >= 0);
  if (shape.aspectIdc >= 0) {
    w.Bit(true).Bits(static_cast<uint32_t>(shape.aspectIdc), 8);
    // Index 255 means that the ratio is written out as two 16-bit numbers. Any other index refers
    // to a fixed table and has no numbers after it.
    if (shape.aspectIdc == 255) w.Bits(shape.sarW, 16).Bits(shape.sarH, 16);
    w.Bit(false).Bit(false).Bit(false).Bit(false).Bit(false).Bit(false).Bit(false).Bit(false);
  }
  w.Trailing();
  // Escaping comes last, over the finished bytes. A reader has to take the inserted bytes out
  // again before it counts bits, or fields behind a run of zeros would shift.
  return AddEmulationPrevention(w.Take());
}

Bytes AvcC(const std::vector<Bytes>& spss, const std::vector<Bytes>& ppss, uint8_t profile = 100) {
  // The low two bits of 0xFF give a NAL length size of 3 + 1 = 4 bytes. The SPS count has only
  // five bits below the set upper three, so two sets give 0xE2, while the PPS count below has a
  // whole byte.
  Bytes record = {1, profile, 0, 40, 0xFF, static_cast<uint8_t>(0xE0 | spss.size())};
  for (const Bytes& s : spss) record = Cat({record, U16(static_cast<uint32_t>(s.size())), s});
  record = Cat({record, U8(static_cast<uint32_t>(ppss.size()))});
  for (const Bytes& p : ppss) record = Cat({record, U16(static_cast<uint32_t>(p.size())), p});
  return Box("avcC", record);
}

const Bytes kPps = {0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};

// A stream without aspect information is expected to give 0 and 0, which keeps it apart from a
// known 1:1.
struct SpsCase {
  std::string name;
  SpsShape shape;
  uint16_t width, height, sarX, sarY;
};

class AvcSpsTest : public ::testing::TestWithParam<SpsCase> {};

TEST_P(AvcSpsTest, GivesPictureSizeAndAspect) {
  const SpsCase& c = GetParam();
  // The entry claims 16×16, smaller than any of the cases, so the expected size can only come from
  // the parameter set.
  const Bytes entry = VisualEntry("avc1", 16, 16, AvcC({Sps(c.shape)}, {kPps}, c.shape.profile));
  auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(entry))));
  ASSERT_EQ(p->hr, S_OK);
  const MP4SampleDescription* d = p->Track(0)->GetSampleDescription(1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->format, FourCC("h264"));
  EXPECT_EQ(d->width, c.width);
  EXPECT_EQ(d->height, c.height);
  EXPECT_EQ(d->pixelAspectX, c.sarX);
  EXPECT_EQ(d->pixelAspectY, c.sarY);
}

// In the first case 68 × 16 = 1088 lines lose 4 × 2 and leave 1080. With field coding 6 × 2 × 16 =
// 192 lines lose 3 × 4 and leave 180. Indexes 14, 15 and 16 are the last table entries, and 100
// lies beyond them, where 1:1 is expected.
INSTANTIATE_TEST_SUITE_P(
    Avc, AvcSpsTest,
    ::testing::Values(SpsCase{"CroppedFrameCoding", {100, false, 0, 120, 68, true, 4}, 1920, 1080, 0, 0},
                      SpsCase{"FieldCodingCropsFourLines", {100, false, 0, 20, 6, false, 3}, 320, 180, 0, 0},
                      SpsCase{"ScalingListsAndPocType1", {100, true, 1, 22, 18, true, 0, 255, 64, 45}, 352, 288, 64, 45},
                      SpsCase{"High444ReadsChromaFormat", {244, true, 0, 20, 15, true, 0, 14}, 320, 240, 4, 3},
                      SpsCase{"AspectIdc15", {100, false, 0, 20, 15, true, 0, 15}, 320, 240, 3, 2},
                      SpsCase{"AspectIdc16", {100, false, 0, 20, 15, true, 0, 16}, 320, 240, 2, 1},
                      SpsCase{"ReservedAspectIdc", {100, false, 0, 20, 15, true, 0, 100}, 320, 240, 1, 1}),
    [](const ::testing::TestParamInfo<SpsCase>& info) { return info.param.name; });

TEST(AvcConfig, KeepsTheEntrySizeWhenLargerThanTheParameterSet) {
  SpsShape shape;
  shape.widthMbs = 80, shape.heightMapUnits = 45;  // 1280×720
  // The entry is larger than the 1280×720 of the parameter set in both directions, the reverse of
  // AvcSpsTest, and here the entry's size has to stay.
  const Bytes entry = VisualEntry("avc1", 1920, 1088, AvcC({Sps(shape)}, {kPps}));
  auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(entry))));
  ASSERT_EQ(p->hr, S_OK);
  const MP4SampleDescription* d = p->Track(0)->GetSampleDescription(1);
  EXPECT_EQ(d->width, 1920);
  EXPECT_EQ(d->height, 1088);
  EXPECT_EQ(d->sourceRect[2], 1920);
  EXPECT_EQ(d->sourceRect[3], 1088);
}

TEST(AvcConfig, HandsOutEveryParameterSetWholeInStartCodeForm) {
  SpsShape shape;
  Bytes longSps = Sps(shape);
  // A length of 300 is 0x012C, so both length bytes matter: a reader that kept only the low one
  // would take 44 bytes and look for the next set in the wrong place.
  longSps.resize(300, 0x55);  // longer than 255 bytes
  const Bytes second = Sps(shape);
  const Bytes pps2 = {0x68, 0xCE, 0x38, 0x80};
  const Bytes entry = VisualEntry("avc1", 16, 16, AvcC({longSps, second}, {kPps, pps2}));
  auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(entry))));
  ASSERT_EQ(p->hr, S_OK);
  const uint8_t* data = nullptr;
  const uint32_t size = p->Track(0)->GetDecoderConfig(&data);
  const Bytes startCode = {0, 0, 0, 1};
  // The sets come out in record order, sequence sets before picture sets. Each 16-bit length is
  // replaced by a four-byte start code, and the payload bytes are unchanged.
  EXPECT_EQ(Bytes(data, data + size), Cat({startCode, longSps, startCode, second, startCode, kPps, startCode, pps2}));
}

// The movie still reads (its other tracks may play), but the damaged track
// is described by nothing, whichever of 'stbl' and the media header comes
// first.
TEST(AvcConfig, LengthsBeyondTheBoxLeaveTheTrackUndescribed) {
  Bytes avcC = AvcC({Sps(SpsShape())}, {kPps});
  // The 8 steps over the box size and type, and the 6 over the record's fixed bytes including the
  // SPS count. The length becomes at least 0x7F00 = 32512, while the box's own size stays right,
  // so the damage shows only inside the record.
  avcC[8 + 6] = 0x7F;  // the first length's high byte: far beyond the box
  for (const bool headerAfterTable : {false, true}) {
    auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(VisualEntry("avc1", 16, 16, avcC)), headerAfterTable)));
    ASSERT_EQ(p->hr, S_OK) << headerAfterTable;
    EXPECT_EQ(p->Track(0)->GetSampleDescription(1), nullptr) << headerAfterTable;
    const uint8_t* data = nullptr;
    EXPECT_EQ(p->Track(0)->GetDecoderConfig(&data), 0u) << headerAfterTable;
  }
}

// MPEG-4 Part 2 configuration: the VOL's size wins over the entry's, also
// behind a 'pasp' box.
Bytes Vol352x288() {
  BitWriter w;
  // Single 1 bits are markers between the fields, among them one before the width, one between
  // width and height, and one after the height. A reader must step over each marker, or the 13-bit
  // sizes come out shifted.
  w.StartCode(0x00).StartCode(0x20).Bit(false).Bits(1, 8).Bit(false).Bits(1, 4).Bit(false).Bits(0, 2).Bit(true)
      .Bits(25, 16).Bit(true).Bit(false).Bit(true).Bits(352, 13).Bit(true).Bits(288, 13).Bit(true).Bit(false)
      .Bit(true).Bits(0, 2).Bit(false).Bit(false).Bit(true).Bit(false).Bit(false).AlignOnes();
  return w.Take();
}

TEST(VisualConfig, VolSizeWinsAndPaspIsSteppedOver) {
  const Bytes pasp = Box("pasp", Cat({U32(1), U32(1)}));
  for (bool withPasp : {false, true}) {
    SCOPED_TRACE(withPasp ? "pasp first" : "esds alone");
    // With 'pasp' in front, the configuration is no longer the first child, so it has to be found
    // by type. Both orders must give the same size, not the entry's 176×144.
    const Bytes boxes = withPasp ? Cat({pasp, Esds(0x20, 4, Vol352x288())}) : Esds(0x20, 4, Vol352x288());
    auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(VisualEntry("mp4v", 176, 144, boxes)))));
    ASSERT_EQ(p->hr, S_OK);
    const MP4SampleDescription* d = p->Track(0)->GetSampleDescription(1);
    EXPECT_EQ(d->width, 352);
    EXPECT_EQ(d->height, 288);
    EXPECT_EQ(d->objectTypeIndication, 0x20);
  }
}

// AudioSpecificConfig: object type 2, then the frequency index and channels.
Bytes Asc(uint32_t index, uint32_t channels, uint32_t explicitRate = 0) {
  // The usual form is 5 + 4 + 4 + 3 = 16 bits, or two bytes: index 3 with one channel gives 0x11
  // 0x88. Index 15 puts a 24-bit rate before the channels, which makes it five bytes.
  BitWriter w;
  w.Bits(2, 5).Bits(index, 4);
  if (index == 15) w.Bits(explicitRate, 24);
  w.Bits(channels, 4).Bits(0, 3).AlignZero();
  return w.Take();
}

struct AacCase {
  std::string name;
  uint32_t entryRate, index, explicitRate, expectedRate;
};

class AacRateTest : public ::testing::TestWithParam<AacCase> {};

TEST_P(AacRateTest, TakesTheConfigurationRateWhenNotSmaller) {
  const AacCase& c = GetParam();
  // The entry says two channels and the configuration one. The test expects 1, so the channel
  // count is taken from the configuration even in the cases where the rate stays the entry's.
  const Bytes entry = SoundEntry("mp4a", 2, c.entryRate, Esds(0x40, 5, Asc(c.index, 1, c.explicitRate)));
  auto p = Parse(Movie(Track(1, "soun", "smhd", SampleTable(entry))));
  ASSERT_EQ(p->hr, S_OK);
  const MP4SampleDescription* d = p->Track(0)->GetSampleDescription(1);
  EXPECT_EQ(static_cast<uint32_t>(d->sampleRate), c.expectedRate);
  EXPECT_EQ(d->channelCount, 1);
}

// Index 3 stands for 48000 and replaces 32000, index 6 stands for 24000 and loses to 48000, and
// index 12 gives 7350, just above 7000. Index 13 has no rate, so there is nothing to replace 22050
// with.
INSTANTIATE_TEST_SUITE_P(Aac, AacRateTest,
                         ::testing::Values(AacCase{"Index3Raises32000", 32000, 3, 0, 48000},
                                           AacCase{"Index6Keeps48000", 48000, 6, 0, 48000},
                                           AacCase{"Index12Is7350", 7000, 12, 0, 7350},
                                           AacCase{"ReservedIndexKeepsTheEntryRate", 22050, 13, 0, 22050},
                                           AacCase{"Index15IsExplicit", 8000, 15, 37800, 37800}),
                         [](const ::testing::TestParamInfo<AacCase>& info) { return info.param.name; });

TEST(SampleEntries, WithoutConfigurationAreKeptAndTheFileReads) {
  const Bytes twos = SoundEntry("twos", 2, 44100, {});
  const Bytes ac3 = SoundEntry("ac-3", 2, 48000, Box("dac3", {0x10, 0x3D, 0xC0}));
  auto p = Parse(Movie(Cat({Track(1, "soun", "smhd", SampleTable(twos)), Track(2, "soun", "smhd", SampleTable(ac3))})));
  ASSERT_EQ(p->hr, S_OK);
  for (size_t i = 0; i < 2; ++i) {
    const MP4SampleDescription* d = p->Track(i)->GetSampleDescription(1);
    ASSERT_NE(d, nullptr);
    const uint8_t* data = nullptr;
    // A description exists but the decoder configuration is empty, also for 'ac-3' with its 'dac3'
    // child. A size of 0 therefore does not mean that the track is undescribed.
    EXPECT_EQ(p->Track(i)->GetDecoderConfig(&data), 0u);
  }
  EXPECT_EQ(p->Track(0)->GetSampleDescription(1)->format, FourCC("twos"));
}

TEST(SampleEntries, AmrKeepsItsConfigurationAndGets8000BitsPerSecond) {
  const Bytes damr = Box("damr", {'V', 'L', 'R', 'N', 0, 0x81, 0xFF, 0, 1});
  auto p = Parse(Movie(Track(1, "soun", "smhd", SampleTable(SoundEntry("samr", 1, 8000, damr)))));
  ASSERT_EQ(p->hr, S_OK);
  const uint8_t* data = nullptr;
  const uint32_t size = p->Track(0)->GetDecoderConfig(&data);
  // The configuration is the payload of 'damr' as it stands, without the eight bytes of box
  // header.
  EXPECT_EQ(Bytes(data, data + size), (Bytes{'V', 'L', 'R', 'N', 0, 0x81, 0xFF, 0, 1}));
  EXPECT_EQ(p->Track(0)->GetAverageBitrate(), 8000u);
}

TEST(SampleEntries, MotionJpeg2000HasItsImageHeaderAndEverySampleIsSync) {
  // The image header stores height before width, so 288 comes first here although the entry below
  // takes width first.
  const Bytes ihdr = Box("ihdr", Cat({U32(288), U32(352), U16(3), U8(7), U8(7), U8(0), U8(0)}));
  const Bytes jp2h = Box("jp2h", Cat({ihdr, Box("colr", {1, 0, 0, 0, 0, 0, 16})}));
  auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(VisualEntry("mjp2", 352, 288, jp2h)))));
  ASSERT_EQ(p->hr, S_OK);
  const CMJ2SpecificBoxAtom* mj2 = p->Track(0)->GetSampleDescriptionAtom()->GetMJ2Config();
  ASSERT_NE(mj2, nullptr);
  ASSERT_NE(mj2->GetImageHeader(), nullptr);
  EXPECT_EQ(mj2->GetImageHeader()->width, 352u);
  EXPECT_EQ(mj2->GetImageHeader()->componentCount, 3);
  CMP4SampleTableAtom* stbl = p->Track(0)->GetSampleTable();
  // Sample numbers start at 1. With no 'stss' each sample is its own sync point, so both offsets
  // agree: sample 3 lies at 1000 + 2 × 100 = 1200.
  for (uint64_t n = 1; n <= 3; ++n) {
    MP4SampleInformation info;
    ASSERT_EQ(stbl->GetSampleInformation(n, &info), S_OK);
    EXPECT_EQ(info.syncOffset, info.offset);
    EXPECT_EQ(info.offset, 1000 + (n - 1) * 100);
  }
}

TEST(MediaKind, SoundHeaderAfterTheTableStillParsesAsSound) {
  const Bytes entry = SoundEntry("mp4a", 2, 44100, Esds(0x40, 5, Asc(4, 2)));
  // The true puts 'stbl' ahead of 'smhd', so when the sample entry is read the media header has
  // not been seen, only the handler box. The sound layout must still be chosen.
  auto p = Parse(Movie(Track(1, "soun", "smhd", SampleTable(entry), true)));
  ASSERT_EQ(p->hr, S_OK);
  const MP4SampleDescription* d = p->Track(0)->GetSampleDescription(1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(d->sampleRate), 44100u);
  EXPECT_EQ(p->Track(0)->GetSampleDescriptionAtom()->GetMediaKind(), FourCC("soun"));
}

TEST(TrackQueries, AnswerAcrossTracksAndForMissingBoxes) {
  const Bytes sound = SoundEntry("mp4a", 2, 44100, Esds(0x40, 5, Asc(4, 2)));
  // This entry has only the 8 bytes common to all sample entries before its 'esds', with neither
  // the visual nor the sound fields.
  const Bytes od = Box("mp4s", Cat({Bytes(6, 0), U16(1), Esds(1, 1, {})}));
  // Of the three children only 'mpod' and 'sync' are expected among the references below; 'hint'
  // is left out. The 'mpod' box holds two track IDs, which must keep their order.
  const Bytes tref = Box("tref", Cat({Box("hint", U32(9)), Box("mpod", Cat({U32(1), U32(2)})), Box("sync", U32(1))}));
  const Bytes iods = FullBox("iods", 0, 0, {0x10, 0x07, 0x00, 0x4F, 0x01, 0x02, 0x29, 0x15, 0x03});
  auto p = Parse(Movie(Cat({Track(1, "soun", "smhd", SampleTable(sound), false, 0),
                            Track(2, "vide", "vmhd", SampleTable(VisualEntry("s263", 176, 144, {}))),
                            Track(3, "odsm", "nmhd", SampleTable(od), false, 1000, tref)}),
                       iods));
  ASSERT_EQ(p->hr, S_OK);
  CMP4MovieAtom& movie = *p->file.movie;
  EXPECT_EQ(movie.FindTrackByHandler(FourCC("vide")), p->Track(1));
  EXPECT_EQ(movie.FindTrackByHandler(FourCC("sdsm")), nullptr);
  // The movie keeps one position for both calls, so their order matters. After the last track
  // GetNextTrack gives null once, and the call after that starts again at the first track.
  EXPECT_EQ(movie.GetFirstTrack(), p->Track(0));
  EXPECT_EQ(movie.GetNextTrack(), p->Track(1));
  EXPECT_EQ(movie.GetNextTrack(), p->Track(2));
  EXPECT_EQ(movie.GetNextTrack(), nullptr);
  EXPECT_EQ(movie.GetNextTrack(), p->Track(0));
  EXPECT_EQ(p->Track(0)->GetTimescale(), 1u);  // a time scale of 0
  EXPECT_EQ(p->Track(1)->IsSyncSample(2), 1);   // no 'stss'
  // No bitrate is passed to Esds, so this is its default average of 64000.
  EXPECT_EQ(p->Track(0)->GetAverageBitrate(), 64000u);
  EXPECT_EQ(p->Track(2)->GetSampleDescriptionAtom()->GetMediaKind(), FourCC("odsm"));
  ASSERT_NE(p->Track(2)->GetReference(), nullptr);
  const auto& refs = p->Track(2)->GetReference()->GetReferences();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs.front()->GetType(), FourCC("mpod"));
  EXPECT_EQ(refs.front()->GetTrackIDs(), (std::list<uint32_t>{1, 2}));
  const CMP4ObjectDescriptorAtom* od_ = movie.GetObjectDescriptor();
  ASSERT_NE(od_, nullptr);
  EXPECT_EQ(od_->GetODProfileLevel(), 255);
  EXPECT_EQ(od_->GetSceneProfileLevel(), 255);
  EXPECT_EQ(od_->GetAudioProfileLevel(), 0x29);
  EXPECT_EQ(od_->GetVisualProfileLevel(), 0x15);
}

TEST(TrackQueries, SyncSamplesAnsweredInAnyOrder) {
  const Bytes stss = FullBox("stss", 0, 0, Cat({U32(2), U32(1), U32(3)}));
  auto p = Parse(Movie(Track(1, "vide", "vmhd", SampleTable(VisualEntry("s263", 176, 144, {}), stss))));
  ASSERT_EQ(p->hr, S_OK);
  CMP4TrackAtom* t = p->Track(0);
  // Samples 1 and 3 are in the table. The braces evaluate the calls from left to right, so the
  // last one goes back from 3 to 1, which a lookup that only moves forward would get wrong.
  EXPECT_EQ(std::vector<int32_t>({t->IsSyncSample(1), t->IsSyncSample(2), t->IsSyncSample(3), t->IsSyncSample(1)}),
            (std::vector<int32_t>{1, 0, 1, 1}));
}

// Boxes whose own layout is broken fail the movie.
struct BrokenCase {
  std::string name;
  Bytes box;  // put into 'moov' beside a valid track
  HRESULT expected;
};

class BrokenBoxTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenBoxTest, FailsOrReads) {
  // The box under test goes in as a child of 'trak', ahead of 'mdia', so a failure there has to
  // travel up through the track to the movie.
  const Bytes track = Track(1, "vide", "vmhd", SampleTable(VisualEntry("s263", 176, 144, {})), false, 1000,
                            GetParam().box);
  EXPECT_EQ(Parse(Movie(track))->hr, GetParam().expected);
}

// A version 0 edit entry takes 12 bytes, so the short list promises 24 and holds 12. The five
// bytes in 'udta' are too few for a box header, so that case passes only if the content is not
// read as child boxes.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BrokenBoxTest,
    ::testing::Values(
        BrokenCase{"UdtaAndMetaAreSkipped", Cat({Box("udta", Bytes(5, 1)), FullBox("meta", 0, 0, Bytes(4, 0))}), S_OK},
        BrokenCase{"EditListOfTwoEntries",
                   Box("edts", FullBox("elst", 0, 0, Cat({U32(2), U32(10), U32(0), U32(0x10000), U32(5), U32(3), U32(0x10000)}))),
                   S_OK},
        BrokenCase{"EditListShort", Box("edts", FullBox("elst", 0, 0, Cat({U32(2), U32(10), U32(0), U32(0x10000)}))),
                   E_FAIL},
        BrokenCase{"SizeZeroChild", Cat({U32(0), U32(FourCC("free")), Bytes(8, 0)}), E_FAIL},
        BrokenCase{"TypeZeroChild", Cat({U32(16), U32(0), Bytes(8, 0)}), E_FAIL}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(LeafBoxes, HandlerNeedsANameByte) {
  // The payload ends after the 12 reserved bytes, one byte short of what Track writes.
  const Bytes moov = Movie(Box("trak", Box("mdia", FullBox("hdlr", 0, 0, Cat({U32(0), U32(FourCC("vide")), Bytes(12, 0)})))));
  EXPECT_EQ(Parse(moov)->hr, E_FAIL);
}

TEST(LeafBoxes, FileTypeBrandsComeInWholeWords) {
  // Two stray bytes after the one whole brand are half a word, and the box must fail rather than
  // drop them.
  for (auto [extra, expected] : std::vector<std::pair<size_t, HRESULT>>{{0, S_OK}, {2, E_FAIL}}) {
    Bytes ftyp = Box("ftyp", Cat({U32(FourCC("isom")), U32(512), U32(FourCC("mp41")), Bytes(extra, 0)}));
    CMP4BaseStream s;
    ASSERT_EQ(s.SetData(ftyp.data(), ftyp.size()), S_OK);
    CMP4BaseAtom header;
    ASSERT_EQ(header.Read(s), S_OK);
    CMP4FileTypeAtom box(header);
    EXPECT_EQ(box.Read(s), expected) << extra;
    if (expected == S_OK) {
      EXPECT_EQ(box.GetCompatibleBrands(), (std::vector<uint32_t>{FourCC("mp41")}));
    }
  }
}

TEST(LeafBoxes, DataReferenceKeepsUrnNameAndUrlLocation) {
  // A 'urn ' entry holds two zero-terminated strings, the name "ab" and then the location "c",
  // while 'url ' has only a location. The first string therefore means something different in
  // each.
  const Bytes dref = FullBox("dref", 0, 0, Cat({U32(2), FullBox("urn ", 0, 0, {'a', 'b', 0, 'c', 0}),
                                               FullBox("url ", 0, 0, {'x', '.', 'm', 'p', '4', 0})}));
  CMP4BaseStream s;
  ASSERT_EQ(s.SetData(dref.data(), dref.size()), S_OK);
  CMP4BaseAtom header;
  ASSERT_EQ(header.Read(s), S_OK);
  CMP4DataReferenceAtom box(header);
  ASSERT_EQ(box.Read(s), S_OK);
  ASSERT_EQ(box.GetEntries().size(), 2u);
  EXPECT_EQ(box.GetEntries().front()->GetName(), "ab");
  EXPECT_EQ(box.GetEntries().back()->GetLocation(), "x.mp4");
}

}  // namespace
}  // namespace mp4demux
