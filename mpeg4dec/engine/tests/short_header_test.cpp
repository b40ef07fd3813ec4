// Hand-built H.263 picture headers: source formats, PLUSPTYPE with custom
// formats and carried-over options, rounding type, and the pictures whose
// tools the engine does not decode.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using test_support::BitWriter;

// Builds H.263 picture headers bit by bit and checks what HeaderParser makes of them, then checks
// the level estimate by itself. A test sets fields in a Plus, PlusPicture writes them in bitstream
// order (PlainPicture does so for headers without the extended part), and Parse runs the parser
// over the bytes. The parser object holds the state shared between pictures: tests that send a
// second header through the same object rely on options kept from the first. The two parameterised
// suites run tables of cases, one for options that are refused or marked and one for sizes and
// clocks.
struct Plus {
  // With ufep 1 the option bits are written; any other value leaves them out. Format 6 is the
  // custom size, so a default Plus also carries pwi and phi. fixedBits is the four-bit pattern
  // that closes the options, 1000 in a valid header.
  uint32_t ufep = 1, format = 6, pcf = 0, umv = 0, sac = 0, ap = 0, aic = 0, df = 0, ss = 0, rps = 0, isd = 0,
           aiv = 0, mq = 0, fixedBits = 0x8;
  uint32_t rectangularSlices = 0, anyOrder = 0;  // SSS, with ss
  uint32_t type = 0, rpr = 0, rru = 0, rtype = 0;
  // The width is (pwi + 1) * 4 and the height phi * 4, so 43 and 36 give 176 x 144.
  uint32_t pwi = 43, phi = 36, par = 2, clockCode = 0, divisor = 60;
  uint32_t quant = 9;
};

// A picture header up to PQUANT and an empty PEI, after the 22-bit start code.
std::vector<uint8_t> PlusPicture(const Plus& p) {
  BitWriter w;
  // The source format 7 announces the extended type field that starts with ufep.
  w.Bits(0x20, 22).Bits(3, 8).Bits(0b10, 2).Bits(0, 3).Bits(7, 3);
  w.Bits(p.ufep, 3);
  if (p.ufep == 1) {
    w.Bits(p.format, 3).Bit(p.pcf).Bit(p.umv).Bit(p.sac).Bit(p.ap).Bit(p.aic).Bit(p.df).Bit(p.ss).Bit(p.rps);
    w.Bit(p.isd).Bit(p.aiv).Bit(p.mq).Bits(p.fixedBits, 4);
  }
  // These nine bits are sent with every ufep value, so the picture type and rtype are never
  // carried over. The last three are the fixed pattern 001.
  w.Bits(p.type, 3).Bit(p.rpr).Bit(p.rru).Bit(p.rtype).Bits(0, 2).Bit(true);
  w.Bit(false);  // CPM
  if (p.ufep == 1 && p.format == 6) w.Bits(p.par, 4).Bits(p.pwi, 9).Bit(true).Bits(p.phi, 9);
  if (p.ufep == 1 && p.pcf) w.Bit(p.clockCode).Bits(p.divisor, 7);
  // This depends on pcf alone, unlike the clock fields above it. A ufep 0 picture under a carried
  // custom clock still has these two bits, so a test must keep pcf set in the Plus it sends
  // second.
  if (p.pcf) w.Bits(0, 2);
  if (p.ufep == 1 && p.umv) w.Bit(true);  // UUI "1"
  if (p.ufep == 1 && p.ss) w.Bit(p.rectangularSlices).Bit(p.anyOrder);
  w.Bits(p.quant, 5).Bit(false).AlignZero();
  w.Bits(0, 32);
  return w.Take();
}

// Format and type sit in the plain header here, and the quantiser is always 6. When pb is set,
// three bits of value 1 and two bits of value 2 follow the quantiser.
std::vector<uint8_t> PlainPicture(uint32_t format, uint32_t type, uint32_t pb = 0) {
  BitWriter w;
  w.Bits(0x20, 22).Bits(5, 8).Bits(0b10, 2).Bits(0, 3).Bits(format, 3);
  w.Bit(type).Bit(false).Bit(false).Bit(false).Bit(pb).Bits(6, 5).Bit(false);
  if (pb) w.Bits(1, 3).Bits(2, 2);
  w.Bit(false).AlignZero().Bits(0, 32);
  return w.Take();
}

// The reader is moved past the 22-bit start code because the parser is entered just after it.
// Nothing else in h is reset, which the carry-over tests need.
bool Parse(HeaderParser& h, const std::vector<uint8_t>& bytes) {
  h.shortVideoHeader = 1;
  h.reader.Bind(bytes.data(), bytes.size());
  h.reader.SkipBits(22);
  return h.video_plane_with_short_header();
}

TEST(ShortHeader, AQcifPictureHasNineGobsUnitFcodesAndRange32) {
  HeaderParser h;
  ASSERT_TRUE(Parse(h, PlainPicture(2, 0)));
  EXPECT_EQ(h.width, 176);
  EXPECT_EQ(h.height, 144);
  // 144 lines are 9 macroblock rows, with one row per GOB at this size.
  EXPECT_EQ(h.shortHeader.gobCount, 9);
  EXPECT_EQ(h.vop.vop_fcode_forward, 1);
  EXPECT_EQ(h.vop.forwardRange, 32);
  EXPECT_EQ(h.vop.intraQuant, 6);
  // Baseline QCIF at the standard clock: profile 0, level 20.
  EXPECT_EQ(h.shortHeaderSummary.profile, 0);
  EXPECT_EQ(h.shortHeaderSummary.level, 20);
}

TEST(ShortHeader, ForbiddenSourceFormatZeroIsRefused) {
  HeaderParser h;
  EXPECT_FALSE(Parse(h, PlainPicture(0, 0)));
}

TEST(ShortHeader, APbFrameIsReadWholeAndMarkedForSkipping) {
  HeaderParser h;
  ASSERT_TRUE(Parse(h, PlainPicture(2, 1, 1)));
  EXPECT_EQ(h.unsupported, UnsupportedTool::PbFrames);
  // The 2 comes after the three-bit field 001, so it is found only if that field was consumed
  // first. A parser that skipped it would read 00.
  EXPECT_EQ(h.shortHeader.dbquant, 2);
}

TEST(ShortHeader, ACustomFormatTakesItsSizeAndAGobPerMacroblockRow) {
  HeaderParser h;
  Plus p;
  ASSERT_TRUE(Parse(h, PlusPicture(p)));
  EXPECT_EQ(h.width, 176);
  EXPECT_EQ(h.height, 144);
  EXPECT_EQ(h.shortHeader.gobCount, 9);
  p.pwi = 79;  // 320 x 240
  p.phi = 60;
  ASSERT_TRUE(Parse(h, PlusPicture(p)));
  EXPECT_EQ(h.width, 320);
  // 240 / 16 gives 15 rows and 320 / 16 gives 20 macroblocks in each.
  EXPECT_EQ(h.shortHeader.gobCount, 15);
  EXPECT_EQ(h.shortHeader.macroblocksPerGob, 20);
  p.pwi = 179;  // 720 x 576: two rows per GOB
  p.phi = 144;
  ASSERT_TRUE(Parse(h, PlusPicture(p)));
  // 576 / 16 is 36 rows, paired into 18 GOBs. Each holds two rows of 720 / 16 = 45 macroblocks,
  // hence 90.
  EXPECT_EQ(h.shortHeader.gobCount, 18);
  EXPECT_EQ(h.shortHeader.macroblocksPerGob, 90);
}

TEST(ShortHeader, RtypeIsTheRoundingControlOfPPictures) {
  HeaderParser h;
  Plus p;
  p.type = 1;
  p.rtype = 1;
  ASSERT_TRUE(Parse(h, PlusPicture(p)));
  EXPECT_EQ(h.vop.vop_rounding_type, 1);
  // rtype stays 1 in this second header, so the expected 0 shows that the bit is ignored for an
  // intra picture and that the earlier 1 does not linger.
  p.type = 0;
  ASSERT_TRUE(Parse(h, PlusPicture(p)));
  EXPECT_EQ(h.vop.vop_rounding_type, 0);
}

TEST(ShortHeader, UfepZeroCarriesTheOptionsOfTheLastFullHeader) {
  HeaderParser h;
  Plus full;
  full.umv = 1;
  full.aiv = 1;
  full.pcf = 1;
  full.pwi = 179;
  full.phi = 144;
  ASSERT_TRUE(Parse(h, PlusPicture(full)));
  // Unlimited vectors on a picture wider than 704: range 256.
  EXPECT_EQ(h.vop.forwardRange, 256);
  // The copy keeps pcf set, so the writer still adds the two clock-related bits, while size,
  // options and clock are left out and must come from the parser's state.
  Plus next = full;
  next.ufep = 0;
  next.type = 1;
  ASSERT_TRUE(Parse(h, PlusPicture(next)));
  EXPECT_EQ(h.width, 720);
  EXPECT_EQ(h.shortHeader.umvMode, 2);
  EXPECT_EQ(h.shortHeader.alternativeInterVlc, 1);
  EXPECT_EQ(h.shortHeader.customPcf, 1);
  EXPECT_EQ(h.vop.forwardRange, 256);
  // Checks the bit position as well. If the carried pcf were forgotten, the two zero bits before
  // the quantiser 01001 would be taken as its start, giving 00010, or 2.
  EXPECT_EQ(h.vop.quant, 9);
}

TEST(ShortHeader, UfepZeroCarriesTheSliceSubmodes) {
  HeaderParser h;
  Plus full;
  full.ss = full.anyOrder = 1;
  ASSERT_TRUE(Parse(h, PlusPicture(full)));
  Plus next = full;
  next.ufep = 0;
  next.type = 1;
  ASSERT_TRUE(Parse(h, PlusPicture(next)));
  EXPECT_EQ(h.shortHeader.sliceStructured, 1);
  EXPECT_EQ(h.shortHeader.arbitrarySliceOrder, 1);
  EXPECT_EQ(h.shortHeader.rectangularSlices, 0);
  // The second header has no submode bits. A parser that expected them would swallow the first two
  // bits of 01001 and read 00100, or 4.
  EXPECT_EQ(h.vop.quant, 9);
}

TEST(ShortHeader, UfepZeroWithoutAnEarlierFullHeaderIsRefused) {
  HeaderParser h;
  Plus p;
  p.ufep = 0;
  EXPECT_FALSE(Parse(h, PlusPicture(p)));
}

struct PlusCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Each one
  // changes a fresh default Plus.
  void (*change)(Plus&);
  // When false, the test checks only the refusal and ignores both tool fields.
  bool parses;
  UnsupportedTool tool;                          // the reason given
  UnsupportedTool alsoUsed = UnsupportedTool::None;  // another one the picture uses
};
class PlusPtype : public testing::TestWithParam<PlusCase> {};

TEST_P(PlusPtype, IsRefusedOrMarkedAsTheToolDemands) {
  HeaderParser h;
  Plus p;
  GetParam().change(p);
  EXPECT_EQ(Parse(h, PlusPicture(p)), GetParam().parses);
  if (GetParam().parses) {
    EXPECT_EQ(h.unsupported, GetParam().tool);
    uint32_t tools = 0;
    for (UnsupportedTool tool : {GetParam().tool, GetParam().alsoUsed})
      if (tool != UnsupportedTool::None) tools |= ToolBit(tool);
    // The mask is compared for equality, so a tool marked without cause fails the test just as a
    // missing one does.
    EXPECT_EQ(h.unsupportedTools, tools);
  }
}

// Case names become part of the test names, so they must be unique and use only characters
// GoogleTest accepts. Slices in any order and advanced prediction each pass alone; only the pair
// is marked.
INSTANTIATE_TEST_SUITE_P(
    Options, PlusPtype,
    testing::Values(PlusCase{"Plain", [](Plus&) {}, true, UnsupportedTool::None},
                    PlusCase{"AdvancedIntraAndInterVlc", [](Plus& p) { p.aic = p.aiv = 1; }, true, UnsupportedTool::None},
                    PlusCase{"UfepTwo", [](Plus& p) { p.ufep = 2; }, false, UnsupportedTool::None},
                    PlusCase{"WrongFixedBits", [](Plus& p) { p.fixedBits = 0; }, false, UnsupportedTool::None},
                    PlusCase{"HeightZero", [](Plus& p) { p.phi = 0; }, false, UnsupportedTool::None},
                    PlusCase{"ImprovedPb", [](Plus& p) { p.type = 2; }, true, UnsupportedTool::PbFrames},
                    PlusCase{"BPicture", [](Plus& p) { p.type = 3; }, true, UnsupportedTool::PictureType},
                    PlusCase{"ArithmeticCoding", [](Plus& p) { p.sac = 1; }, true, UnsupportedTool::ArithmeticCoding},
                    PlusCase{"DeblockingFilter", [](Plus& p) { p.df = 1; }, true, UnsupportedTool::DeblockingFilter},
                    PlusCase{"ModifiedQuantisation", [](Plus& p) { p.mq = 1; }, true, UnsupportedTool::ModifiedQuantisation},
                    PlusCase{"ReferencePictureSelection", [](Plus& p) { p.rps = 1; }, true,
                             UnsupportedTool::ReferencePictureSelection},
                    // Every tool is named, the first as the reason.
                    PlusCase{"DeblockingAndModifiedQuantisation", [](Plus& p) { p.df = p.mq = 1; }, true,
                             UnsupportedTool::DeblockingFilter, UnsupportedTool::ModifiedQuantisation},
                    PlusCase{"IndependentSegments", [](Plus& p) { p.isd = 1; }, true, UnsupportedTool::IndependentSegments},
                    PlusCase{"ReferenceResampling", [](Plus& p) { p.rpr = 1; }, true, UnsupportedTool::ReferenceResampling},
                    PlusCase{"ReducedResolution", [](Plus& p) { p.rru = 1; }, true, UnsupportedTool::ReducedResolution},
                    PlusCase{"SliceStructured", [](Plus& p) { p.ss = p.anyOrder = 1; }, true, UnsupportedTool::None},
                    PlusCase{"RectangularSlices", [](Plus& p) { p.ss = p.rectangularSlices = 1; }, true,
                             UnsupportedTool::RectangularSlices},
                    PlusCase{"SlicesInAnyOrderWithAdvancedPrediction", [](Plus& p) { p.ss = p.anyOrder = p.ap = 1; },
                             true, UnsupportedTool::ArbitrarySliceOrderWithOverlap},
                    PlusCase{"AdvancedPredictionInAPPicture", [](Plus& p) { p.ap = 1; p.type = 1; }, true,
                             UnsupportedTool::None},
                    PlusCase{"AdvancedPredictionInAnIntraPicture", [](Plus& p) { p.ap = 1; }, true,
                             UnsupportedTool::None}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
  const char* name;
  int width, height;
  uint32_t divisor, code;  // custom clock when divisor is set
  int level;
};
class H263Level : public testing::TestWithParam<LevelCase> {};

TEST_P(H263Level, IsTheFirstLevelThePictureSizeAndRateFit) {
  ShortHeaderSummary s{};
  // With divisor 0 the summary keeps plusptype and custom_pcf at 0, which selects the standard
  // clock.
  if (GetParam().divisor) {
    s.plusptype = 1;
    s.custom_pcf = 1;
    // 0xFFFF stands for a custom clock whose divisor is 0.
    s.clock_divisor = GetParam().divisor == 0xFFFF ? 0 : static_cast<int32_t>(GetParam().divisor);
    s.clock_conversion_code = static_cast<int32_t>(GetParam().code);
  }
  EstimateH263ProfileLevel(s, GetParam().width, GetParam().height);
  EXPECT_EQ(s.level, GetParam().level);
}

// The picture rate is 1 800 000 / (divisor * (1000 + code)), so 72 with code 1 gives 1 800 000 /
// 72 072. The last case is larger than any level allows and still yields 10, so a result of 10
// does not by itself prove that the picture fits.
INSTANTIATE_TEST_SUITE_P(
    Levels, H263Level,
    testing::Values(LevelCase{"QcifStandardClock", 176, 144, 0, 0, 20}, LevelCase{"CifStandardClock", 352, 288, 0, 0, 30},
                    LevelCase{"Qcif14Hz", 176, 144, 121, 0, 10},        // 1 800 000 / 121 000 = 14.87 Hz
                    LevelCase{"Cif50Hz", 352, 288, 36, 0, 50},          // 50 Hz
                    LevelCase{"Qcif25HzCodeOne", 176, 144, 72, 1, 20},  // 24.97 Hz
                    LevelCase{"DivisorZeroKeepsTheStandardClock", 176, 144, 0xFFFF, 0, 20},
                    LevelCase{"FourCif", 704, 576, 0, 0, 70},
                    LevelCase{"SixteenCifStaysAtTen", 1408, 1152, 0, 0, 10}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
