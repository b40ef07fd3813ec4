// VC-1 sequence layers and entry points built bit by bit, the frame
// duration, and the tables of the picture header.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "spl/tests/vc1_builder.h"
#include "spl/tests/vc1_run.h"
#include "spl/vc1/vc1_bitplane.h"
#include "spl/vc1/vc1_names.h"

namespace {

using namespace SPL_VC1;
using namespace spl_test;

// ---- Sequence layer and entry point ----

TEST(Vc1Sequence, ReadsEveryAdvancedField) {
  Vc1Seq s;
  s.level = 4;
  s.frmrtq = 5;
  s.bitrtq = 17;
  s.postprocflag = 1;
  // Coded sizes are stored as half the real size minus one: (959 + 1) * 2 = 1920 and (539 + 1) * 2
  // = 1080, the values GetMaxWidth and GetMaxHeight must return below.
  s.maxCodedWidth = 959;
  s.maxCodedHeight = 539;
  s.pulldown = s.interlace = s.tfcntrflag = s.finterpflag = s.psf = 1;
  s.displayExt = 1;
  s.dispWidth = 1919;
  s.dispHeight = 1079;
  s.aspectFlag = 1;
  // Code 15 announces an explicit width and height, so the 16 and 9 set next are coded because of
  // it.
  s.aspect = 15;
  s.aspectWidth = 16;
  s.aspectHeight = 9;
  s.framerateFlag = 1;
  s.frameRateNr = 3;
  s.frameRateDr = 2;
  s.colorFlag = 1;
  s.colorPrim = 1;
  s.transferChar = 6;
  s.matrixCoef = 7;
  s.hrd = 1;
  s.bitRateExponent = 3;
  s.bufferSizeExponent = 9;
  s.hrdRates = {0, 0xFFFF};  // zero bytes in the payload call for emulation prevention
  s.hrdBuffers = {0, 0x1234};
  const auto bytes = Vc1SequenceBytes(s);
  // The first bucket has a zero rate and a zero buffer, 16 bits each. 32 zero bits in a row cover
  // at least three whole zero bytes at any bit alignment, so the payload needs an escape byte 3
  // after two zeros. Without this check the test could pass without Parse ever having had to drop
  // an escape.
  const uint8_t escape[] = {0, 0, 3};
  ASSERT_NE(std::search(bytes.begin(), bytes.end(), std::begin(escape), std::end(escape)), bytes.end());
  VC1HdrSequenceLayer q;
  ASSERT_TRUE(q.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_TRUE(q.IsValid());
  EXPECT_EQ(q.profile, Profile_Advanced);
  EXPECT_EQ(q.level, 4);
  EXPECT_EQ(q.chroma_format, 1);
  EXPECT_EQ(q.frmrtq_postproc, 5);
  EXPECT_EQ(q.bitrtq_postproc, 17);
  EXPECT_EQ(q.postprocflag, 1);
  EXPECT_EQ(q.GetMaxWidth(), 1920u);
  EXPECT_EQ(q.GetMaxHeight(), 1080u);
  // These are one-bit flags, so a sum of 5 means that each of them was read as 1.
  EXPECT_EQ(q.pulldown + q.interlace + q.tfcntrflag + q.finterpflag + q.psf, 5);
  // The display size stays as coded, one less than the real size, while GetMaxWidth and
  // GetMaxHeight convert theirs.
  EXPECT_EQ(q.disp_horiz_size, 1919);
  EXPECT_EQ(q.disp_vert_size, 1079);
  EXPECT_EQ(q.aspect_ratio, 15);
  EXPECT_EQ(q.aspect_horiz_size, 16);
  EXPECT_EQ(q.aspect_vert_size, 9);
  EXPECT_EQ(q.frameratenr, 3);
  EXPECT_EQ(q.frameratedr, 2);
  EXPECT_EQ(q.transfer_char, 6);
  EXPECT_EQ(q.matrix_coef, 7);
  EXPECT_EQ(q.hrd_num_leaky_buckets, 2);
  EXPECT_EQ(q.bit_rate_exponent, 3);
  EXPECT_EQ(q.buffer_size_exponent, 9);
  EXPECT_EQ(q.hrd_rate[0], 0);
  EXPECT_EQ(q.hrd_buffer[0], 0);
  EXPECT_EQ(q.hrd_rate[1], 0xFFFF);
  EXPECT_EQ(q.hrd_buffer[1], 0x1234);
  // Rate 3 over 2 is 30000/1001 Hz. In units of 100 ns a frame lasts 10000000 * 1001 / 30000 =
  // 333666.67, cut to 333666 rather than rounded.
  EXPECT_EQ(q.GetFrameDuration(), 333'666);
}

// Parse succeeding and the layer being valid are separate results: these profiles are read to the
// end and their fields can be used, yet IsValid stays false. Code that needs an advanced-profile
// sequence has to ask IsValid as well.
TEST(Vc1Sequence, SimpleAndMainProfilesParseWithoutBeingValid) {
  for (uint32_t profile : {0u, 1u}) {
    const auto bytes = Vc1SimpleSequenceBytes(profile);
    VC1HdrSequenceLayer q;
    EXPECT_TRUE(q.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_FALSE(q.IsValid());
    EXPECT_EQ(q.profile, profile);
    EXPECT_EQ(q.frmrtq_postproc, 3);
    EXPECT_EQ(q.bitrtq_postproc, 31);
    EXPECT_EQ(q.loopfilter, 1);
    EXPECT_EQ(q.res_fasttx, 1);
    EXPECT_EQ(q.fastuvmc, 0);
    EXPECT_EQ(q.extended_mv, 1);
    EXPECT_EQ(q.dquant, 1);
    EXPECT_EQ(q.vstransform, 1);
    EXPECT_EQ(q.res_transtab, 1);
    EXPECT_EQ(q.maxbframes, 2);
    EXPECT_EQ(q.quantizer, 1);
    EXPECT_EQ(q.res_rtm_flag, 1);
  }
}

// Each case breaks a single element and leaves the rest at good defaults, so a refusal can come
// from that element alone.
TEST(Vc1Sequence, RefusesReservedProfileLevelAndColourFormat) {
  Vc1Seq level5, chroma2, reserved;
  level5.level = 5;
  chroma2.chroma = 2;
  reserved.profile = 2;
  for (const Vc1Seq& s : {level5, chroma2, reserved}) {
    const auto bytes = Vc1SequenceBytes(s);
    VC1HdrSequenceLayer q;
    EXPECT_FALSE(q.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_FALSE(q.IsValid());
    // A refused sequence layer also silences what follows it: the entry point and the picture in
    // this stream are well formed, but without a sequence they produce no event.
    EXPECT_TRUE(RunVc1(Vc1StreamBytes(s, {}, {Vc1Picture{}})).events.empty());
  }
}

// The field ind selects how the rate is coded: 0 uses the nr and dr codes, 1 uses exp. The height
// is in samples and the duration in units of 100 ns.
struct DurationCase {
  uint32_t displayExt, framerateFlag, ind, nr, dr, exp, height;
  int64_t duration;
};

class Vc1FrameDuration : public testing::TestWithParam<DurationCase> {};

// The duration is taken from the coded frame rate when there is a usable one, and is otherwise
// guessed from the picture height.
TEST_P(Vc1FrameDuration, ComesFromTheFrameRateOrThePictureHeight) {
  const DurationCase& c = GetParam();
  Vc1Seq s;
  s.displayExt = c.displayExt;
  s.framerateFlag = c.framerateFlag;
  s.framerateInd = c.ind;
  s.frameRateNr = c.nr;
  s.frameRateDr = c.dr;
  s.frameRateExp = c.exp;
  // This inverts the coding of the size: 480 becomes 239, which is read back as (239 + 1) * 2 =
  // 480.
  s.maxCodedHeight = c.height / 2 - 1;
  const auto bytes = Vc1SequenceBytes(s);
  VC1HdrSequenceLayer q;
  ASSERT_TRUE(q.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(q.GetFrameDuration(), c.duration);
}

// An explicit rate is (exp + 1) / 32 Hz: 799 gives 800 / 32 = 25 Hz and 400000, while 0xFFFF gives
// 2048 Hz and 4882.8, cut to 4882. In the rows without a usable rate, heights 288 and 576 fall
// back to 25 Hz and heights 480, 720 and 1080 to 30000/1001 Hz. A reserved nr or dr alone is
// enough for the fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, Vc1FrameDuration,
    testing::Values(DurationCase{1, 1, 0, 1, 1, 0, 480, 416'666},   // 24000/1000
                    DurationCase{1, 1, 0, 1, 2, 0, 480, 417'083},   // 24000/1001
                    DurationCase{1, 1, 0, 2, 1, 0, 480, 400'000},   // 25
                    DurationCase{1, 1, 0, 3, 2, 0, 576, 333'666},   // 30000/1001
                    DurationCase{1, 1, 0, 4, 1, 0, 480, 200'000},   // 50
                    DurationCase{1, 1, 0, 5, 2, 0, 480, 166'833},   // 60000/1001
                    DurationCase{1, 1, 0, 6, 1, 0, 480, 208'333},   // 48
                    DurationCase{1, 1, 0, 7, 1, 0, 480, 138'888},   // 72
                    DurationCase{1, 1, 1, 0, 0, 0, 480, 320'000'000},  // 1/32 Hz
                    DurationCase{1, 1, 1, 0, 0, 31, 480, 10'000'000},
                    DurationCase{1, 1, 1, 0, 0, 799, 480, 400'000},
                    DurationCase{1, 1, 1, 0, 0, 0xFFFF, 480, 4'882},
                    DurationCase{1, 1, 0, 0, 1, 0, 576, 400'000},   // reserved codes: by height
                    DurationCase{1, 1, 0, 8, 1, 0, 288, 400'000},
                    DurationCase{1, 1, 0, 2, 0, 0, 480, 333'666},
                    DurationCase{1, 1, 0, 2, 3, 0, 1080, 333'666},
                    DurationCase{1, 0, 0, 0, 0, 0, 576, 400'000},   // no frame rate
                    DurationCase{0, 0, 0, 0, 0, 0, 720, 333'666}));

// The name becomes part of the test's name, so it must be unique within the suite and hold only
// characters that GoogleTest accepts there.
struct EntryCase {
  const char* name;
  Vc1Seq seq;
  Vc1EntryPoint ep;
};

class Vc1EntryPoints : public testing::TestWithParam<EntryCase> {};

// The entry point goes through the whole stream reader, because its layout depends on the sequence
// before it. Elements that a case leaves out of the stream must read back as zero, the default in
// Vc1EntryPoint.
TEST_P(Vc1EntryPoints, ReadTheirFieldsInContext) {
  const EntryCase& c = GetParam();
  const auto heard = RunVc1(Vc1StreamBytes(c.seq, c.ep, {}));
  const auto eps = heard.All<VC1HdrEntryPoint>();
  // The size is asserted, not just expected, since the next line would index an empty vector.
  ASSERT_EQ(eps.size(), 1u);
  const VC1HdrEntryPoint& e = eps[0];
  EXPECT_EQ(e.broken_link, int32_t(c.ep.brokenLink));
  EXPECT_EQ(e.closed_entry, int32_t(c.ep.closedEntry));
  EXPECT_EQ(e.panscan_flag, int32_t(c.ep.panscan));
  EXPECT_EQ(e.refdist_flag, int32_t(c.ep.refdistFlag));
  EXPECT_EQ(e.extended_mv, int32_t(c.ep.extendedMv));
  EXPECT_EQ(e.dquant, c.ep.dquant);
  EXPECT_EQ(e.vstransform, int32_t(c.ep.vstransform));
  EXPECT_EQ(e.overlap, int32_t(c.ep.overlap));
  EXPECT_EQ(e.quantizer, c.ep.quantizer);
  for (size_t i = 0; i < c.ep.hrdFullness.size(); ++i) EXPECT_EQ(e.hrd_fullness[i], c.ep.hrdFullness[i]);
  EXPECT_EQ(e.coded_size_flag, int32_t(c.ep.codedSize));
  EXPECT_EQ(e.coded_width, c.ep.codedWidth);
  EXPECT_EQ(e.coded_height, c.ep.codedHeight);
  EXPECT_EQ(e.extended_dmv, int32_t(c.ep.extendedDmv));
  EXPECT_EQ(e.range_mapy_flag, int32_t(c.ep.rangeMapYFlag));
  EXPECT_EQ(e.range_mapy, c.ep.rangeMapY);
  EXPECT_EQ(e.range_mapuv_flag, int32_t(c.ep.rangeMapUvFlag));
  EXPECT_EQ(e.range_mapuv, c.ep.rangeMapUv);
}

// The number of fullness bytes is not in the entry point itself but follows from the three buckets
// of the sequence. A wrong count would shift the coded size, (87 + 1) * 2 = 176 by (71 + 1) * 2 =
// 144, and the range map behind it.
EntryCase HrdFullness() {
  EntryCase c{"HrdFullnessPerLeakyBucket", {}, {}};
  c.seq.hrd = 1;
  c.seq.hrdRates = {1, 2, 3};
  c.seq.hrdBuffers = {4, 5, 6};
  c.ep.hrdFullness = {0x80, 0, 0xFF};
  c.ep.codedSize = 1;
  c.ep.codedWidth = 87;
  c.ep.codedHeight = 71;
  c.ep.rangeMapYFlag = 1;
  c.ep.rangeMapY = 7;
  return c;
}

// Each range map flag guards its own value, so the chroma map must be found even when the luma
// flag is 0 and has no value after it.
EntryCase RangeMapUvAlone() {
  EntryCase c{"RangeMapUvWithoutRangeMapY", {}, {}};
  c.ep.rangeMapUvFlag = 1;
  c.ep.rangeMapUv = 5;
  return c;
}

// The extendedDmv bit is coded only when extendedMv is 1, so the two are set together here; the
// range map after them shows that the extra bit was consumed.
EntryCase ExtendedDmv() {
  EntryCase c{"ExtendedDmvOnlyWithExtendedMv", {}, {}};
  c.ep.brokenLink = 1;
  c.ep.closedEntry = 0;
  c.ep.panscan = 1;
  c.ep.refdistFlag = 1;
  c.ep.extendedMv = 1;
  c.ep.extendedDmv = 1;
  c.ep.dquant = 2;
  c.ep.vstransform = 1;
  c.ep.overlap = 1;
  c.ep.quantizer = 3;
  c.ep.rangeMapUvFlag = 1;
  c.ep.rangeMapUv = 2;
  return c;
}

INSTANTIATE_TEST_SUITE_P(Built, Vc1EntryPoints, testing::Values(HrdFullness(), RangeMapUvAlone(), ExtendedDmv()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tables ----

TEST(Vc1Bitplane, NormSixCodesFormAPrefixCode) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (int a = 0; a < 64; ++a) {
    const Norm6Code ca = kNorm6Codes[a];
    ASSERT_GE(ca.length, 1);
    ASSERT_LE(ca.length, 13);
    // A code must fit in its stated length, or the shift in the prefix check would compare bits
    // that are never written.
    ASSERT_LT(ca.bits, 1u << ca.length) << a;
    for (int b = 0; b < 64; ++b) {
      if (a == b) continue;
      const Norm6Code cb = kNorm6Codes[b];
      // A longer code cannot begin a shorter one, and the swapped pair is visited too. Equal
      // lengths do go on: the shift is then zero and the comparison catches duplicates.
      if (cb.length < ca.length) continue;
      // Dropping the low bits leaves the first ca.length bits of the longer code. For a = 0 and b
      // = 63 that is 7 >> (6 - 1) = 0, which differs from the code 1.
      EXPECT_NE(cb.bits >> (cb.length - ca.length), ca.bits) << "code of " << a << " begins the code of " << b;
    }
  }
  // The codes of SMPTE 421M that stand out: 0 is '1', 63 is '000111'.
  EXPECT_EQ(kNorm6Codes[0].bits, 1u);
  EXPECT_EQ(kNorm6Codes[0].length, 1);
  EXPECT_EQ(kNorm6Codes[63].bits, 7u);
  EXPECT_EQ(kNorm6Codes[63].length, 6);
}

TEST(Vc1Tables, FieldTypesOfEachFieldPair) {
  const E_VC1PictureType first[] = {PictureType_I, PictureType_I, PictureType_P, PictureType_P,
                                    PictureType_B, PictureType_B, PictureType_BI, PictureType_BI};
  const E_VC1PictureType second[] = {PictureType_I, PictureType_P,  PictureType_I, PictureType_P,
                                     PictureType_B, PictureType_BI, PictureType_B, PictureType_BI};
  for (uint8_t fptype = 0; fptype < 8; ++fptype) {
    EXPECT_EQ(FieldType(fptype, 0), first[fptype]) << int(fptype);
    EXPECT_EQ(FieldType(fptype, 1), second[fptype]) << int(fptype);
  }
}

// Values outside a table must still give a printable string, "Unknown" for names and "?" for
// codes. The code functions take the stored number, not the bits: stored 4 of MVMODE stands for
// the bits 0001.
TEST(Vc1Tables, NamesCoverEveryValue) {
  EXPECT_STREQ(ProfileName(3), "Advanced");
  EXPECT_STREQ(ProfileName(2), "Unknown");
  EXPECT_STREQ(FrameCodingModeName(Fcm_FrameInterlace), "Frame-interlace");
  EXPECT_STREQ(FrameCodingModeName(1), "Unknown");
  EXPECT_STREQ(PictureTypeCodeName(Ptype_BI), "BI");
  EXPECT_STREQ(PictureTypeCodeName(Ptype_Skipped), "Skipped");
  EXPECT_STREQ(PictureTypeCodeName(3), "Unknown");
  EXPECT_STREQ(FieldPairTypeName(6), "BI / B");
  EXPECT_STREQ(FieldPairTypeName(8), "Unknown");
  EXPECT_STREQ(MvModeCode(4), "0001");
  EXPECT_STREQ(MvMode2Code(3), "000");
  EXPECT_STREQ(MvMode2Code(4), "?");
  EXPECT_STREQ(IntCompFieldCode(1), "00");
}

// Entry points and pictures cannot be read alone, since earlier headers decide which elements they
// contain. Plain Parse must therefore fail on bytes that are well formed.
TEST(Vc1Headers, NeedTheirContext) {
  const auto ep = Vc1EntryPointBytes();
  VC1HdrEntryPoint entry;
  EXPECT_FALSE(entry.Parse(ep.data(), static_cast<uint32_t>(ep.size())));
  VC1HdrSequenceLayer simple;
  const auto simpleBytes = Vc1SimpleSequenceBytes(1);
  // The main profile layer has to parse first, so that the refusal after it is due to its profile
  // and not to an unread layer.
  ASSERT_TRUE(simple.Parse(simpleBytes.data(), static_cast<uint32_t>(simpleBytes.size())));
  EXPECT_FALSE(entry.ParseInContext(ep.data(), static_cast<uint32_t>(ep.size()), simple));
  const auto picture = Vc1PictureBytes({}, {}, Vc1Picture{});
  VC1HdrPictureLayer p;
  EXPECT_FALSE(p.Parse(picture.data(), static_cast<uint32_t>(picture.size())));
  VC1HdrSequenceLayer seq;
  const auto seqBytes = Vc1SequenceBytes();
  ASSERT_TRUE(seq.Parse(seqBytes.data(), static_cast<uint32_t>(seqBytes.size())));
  // A good sequence is not enough: the entry point passed here was never parsed. After the failure
  // the picture must report an unknown type rather than a guess.
  EXPECT_FALSE(p.ParseInContext(picture.data(), static_cast<uint32_t>(picture.size()), seq, VC1HdrEntryPoint()));
  EXPECT_EQ(p.GetPictureType(), PictureType_Unknown);
}

}  // namespace
