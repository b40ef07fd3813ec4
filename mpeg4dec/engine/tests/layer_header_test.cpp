// Hand-built layer, GOV and VOP headers: what the parsers accept, what they
// refuse (keeping the layer before), and the values they derive.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "spl/tests/mpeg4_builder.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;
using spl_test::Mpeg4VolFields;
using spl_test::Mpeg4VopFields;

// Binds the parser to a unit after its 00 00 01 prefix.
void Bind(HeaderParser& h, const std::vector<uint8_t>& unit) {
  // Cleared for each unit, so an error seen after the parse belongs to this unit and not to one
  // parsed before.
  h.vopError = 0;
  // The unit needs at least its three prefix bytes, as size() - 3 is unsigned. Tests that parse
  // after Bind returns keep the unit in a named vector, so the bytes are still there while the
  // header is read.
  h.reader.Bind(unit.data() + 3, unit.size() - 3);
}

// Binds and parses in one call, so a temporary unit passed by the caller lives long enough.
bool ParseVol(HeaderParser& h, const std::vector<uint8_t>& unit) {
  Bind(h, unit);
  return h.decodeVOLHead();
}

// A layer with its own verid 2, which makes the version 2 fields such as quarter_sample part of
// the header. Whatever is not set here keeps the builder's default; the tests rely on a default
// resolution of 25 and a default width other than 176.
Mpeg4VolFields Vol() {
  Mpeg4VolFields f;
  f.isIdentifier = 1;
  f.verid = 2;
  return f;
}

struct RefusedLayer {
  const char* name;
  // Applied to an otherwise acceptable layer, so the refusal can be put down to this change.
  std::function<void(Mpeg4VolFields&)> change;
};

class LayerRefusal : public testing::TestWithParam<RefusedLayer> {};

// Parses a good layer, then a bad one with the same parser, and checks that nothing of the bad one
// shows in the layer afterwards.
TEST_P(LayerRefusal, FailsAndKeepsThePreviousLayerInForce) {
  HeaderParser h;
  Mpeg4VolFields good = Vol();
  good.width = 176;
  good.height = 144;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(good)));
  Mpeg4VolFields bad = Vol();
  // Interlacing and resolution differ from the good layer, so a parser that stored fields before
  // finding the error would be caught by the checks below.
  bad.interlaced = 1;
  bad.resolution = 30000;
  // Comes last so that a case may override the values above, as ResolutionZero does.
  GetParam().change(bad);
  EXPECT_FALSE(ParseVol(h, spl_test::Mpeg4VolBytes(bad)));
  EXPECT_EQ(h.vopError, 1);
  EXPECT_EQ(h.layer.width, 176);
  EXPECT_EQ(h.layer.interlaced, 0);
  EXPECT_EQ(h.layer.vop_time_increment_resolution, 25);
  EXPECT_EQ(h.statusFlags & 0x100, 0x100u);  // from the good layer only
}

// Some cases set further fields only to have the broken one coded: warping points need sprite 2,
// matrices need quantType 1, and the estimation fields need complexityDisable 0. A matrix starting
// with 0 is refused because 0 ends the list, which leaves no value to repeat.
INSTANTIATE_TEST_SUITE_P(
    Layers, LayerRefusal,
    testing::Values(
        RefusedLayer{"WidthZero", [](Mpeg4VolFields& f) { f.width = 0; }},
        RefusedLayer{"HeightZero", [](Mpeg4VolFields& f) { f.height = 0; }},
        RefusedLayer{"WiderThan4096", [](Mpeg4VolFields& f) { f.width = 4112; }},
        RefusedLayer{"TallerThan4096", [](Mpeg4VolFields& f) { f.height = 8191; }},
        RefusedLayer{"ResolutionZero", [](Mpeg4VolFields& f) { f.resolution = 0; }},
        RefusedLayer{"MarkerZero", [](Mpeg4VolFields& f) { f.marker = 0; }},
        RefusedLayer{"Not8Bit", [](Mpeg4VolFields& f) { f.not8Bit = 1; f.quantPrecision = 6; f.bitsPerPixel = 10; }},
        RefusedLayer{"FourWarpingPoints", [](Mpeg4VolFields& f) { f.sprite = 2; f.warpingPoints = 4; }},
        RefusedLayer{"SixtyThreeWarpingPoints", [](Mpeg4VolFields& f) { f.sprite = 2; f.warpingPoints = 63; }},
        RefusedLayer{"SpriteBrightnessChange", [](Mpeg4VolFields& f) { f.sprite = 2; f.warpingPoints = 1; f.brightnessChange = 1; }},
        RefusedLayer{"StaticSprite", [](Mpeg4VolFields& f) { f.sprite = 1; f.spriteWidth = 64; f.spriteHeight = 64; }},
        RefusedLayer{"Newpred", [](Mpeg4VolFields& f) { f.newpred = 1; }},
        RefusedLayer{"ReducedResolution", [](Mpeg4VolFields& f) { f.reducedResolution = 1; }},
        RefusedLayer{"Scalability", [](Mpeg4VolFields& f) { f.scalability = 1; }},
        RefusedLayer{"IntraMatrixStartingWithZero", [](Mpeg4VolFields& f) { f.quantType = 1; f.intraMatrix = {0}; }},
        RefusedLayer{"NonIntraMatrixStartingWithZero", [](Mpeg4VolFields& f) { f.quantType = 1; f.nonIntraMatrix = {0}; }},
        // Every layer here is interlaced.
        RefusedLayer{"GreyScaleShape", [](Mpeg4VolFields& f) { f.shape = 3; }},
        RefusedLayer{"BinaryShapePartitioned", [](Mpeg4VolFields& f) { f.shape = 1; f.resyncDisable = 0; f.dataPartitioned = 1; }},
        RefusedLayer{"UnknownEstimationMethod", [](Mpeg4VolFields& f) { f.complexityDisable = 0; f.estimationMethod = 1; }},
        RefusedLayer{"EstimationSetWithoutFlags", [](Mpeg4VolFields& f) { f.complexityDisable = 0; f.texture1Disable = 0; f.texture1Flags = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerHeader, ALayerTheDataEndsInIsRefused) {
  HeaderParser h;
  std::vector<uint8_t> unit = spl_test::Mpeg4VolBytes(Vol());
  // Keeps five bytes after the prefix, too few for the fields of a layer.
  unit.resize(8);
  EXPECT_FALSE(ParseVol(h, unit));
}

struct IncrementWidth {
  uint32_t resolution;
  int bits;
};
class TimeIncrementWidth : public testing::TestWithParam<IncrementWidth> {};

// The width is that of the largest increment, resolution - 1: 30 gives 29, which needs 5 bits, and
// 30000 gives 29999, which needs 15. Resolution 1 gives 0, which needs no bits, yet one is still
// coded.
TEST_P(TimeIncrementWidth, IsTheBitCountOfResolutionMinusOneAndAtLeastOne) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  f.resolution = GetParam().resolution;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  EXPECT_EQ(h.layer.timeIncrementBits, GetParam().bits);
  // A VOP with the largest increment of that width reads back whole.
  Mpeg4VopFields v;
  v.increment = (1u << GetParam().bits) - 1;
  // An increment must stay below the resolution: for 30, the 5-bit maximum 31 becomes 29; for 1,
  // the value 1 becomes 0; for 2, the value 1 stays.
  if (v.increment >= f.resolution) v.increment = f.resolution - 1;
  // The quantiser is coded after the increment, so a wrong increment width would shift it and the
  // check for 7 would fail.
  v.quant = 7;
  const std::vector<uint8_t> vopUnit = spl_test::Mpeg4VopBytes(v, f);
  Bind(h, vopUnit);
  EXPECT_EQ(h.decodeVOPHead(), 1);
  EXPECT_EQ(h.vop.vop_time_increment, static_cast<int32_t>(v.increment));
  EXPECT_EQ(h.vop.intraQuant, 7);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, TimeIncrementWidth,
                         testing::Values(IncrementWidth{1, 1}, IncrementWidth{2, 1}, IncrementWidth{30, 5},
                                         IncrementWidth{30000, 15}, IncrementWidth{65535, 16}),
                         [](const auto& info) { return "Resolution" + std::to_string(info.param.resolution); });

TEST(LayerHeader, AMatrixEndedAfterThreeValuesRepeatsTheThirdAndTheSummaryKeepsTheListAsCoded) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  f.quantType = 1;
  // The 0 ends the list and is not itself a matrix value.
  f.intraMatrix = {9, 10, 11, 0};
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  // Zig-zag positions 0, 1, 2 are raster 0, 1, 8; everything after takes 11.
  EXPECT_EQ(h.layer.intraMatrix[0], 9);
  EXPECT_EQ(h.layer.intraMatrix[1], 10);
  EXPECT_EQ(h.layer.intraMatrix[8], 11);
  // Raster 16 is zig-zag position 3, the first one filled by repetition; 63 is the last.
  EXPECT_EQ(h.layer.intraMatrix[16], 11);
  EXPECT_EQ(h.layer.intraMatrix[63], 11);
  // The summary holds the list in coded order without the repetition: zeros follow the three
  // values, where the layer's matrix has 11.
  const uint8_t coded[6] = {9, 10, 11, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(h.volSummary.intra_quant_mat, coded, sizeof coded));
  EXPECT_EQ(h.volSummary.load_intra_quant_mat, 1);
  // The non-intra matrix was not loaded: the default one applies.
  EXPECT_EQ(h.layer.nonIntraMatrix[0], 16);
  EXPECT_EQ(h.layer.nonIntraMatrix[63], 33);
}

TEST(LayerHeader, ALayerWithoutItsOwnVeridReadsOneSpriteBitAndNoVersion2Fields) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  f.isIdentifier = 0;
  f.quarterSample = 1;  // not written for verid 1
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  EXPECT_EQ(h.layer.quarter_sample, 0);
  EXPECT_EQ(h.volSummary.is_object_layer_identifier, 0);
  // The summary reports what was coded, so it shows 0 here although the layer is read as verid 1.
  EXPECT_EQ(h.volSummary.video_object_layer_verid, 0);
  // The same parser now gets a verid 2 layer, so the field must be read anew and not stay at the 0
  // of the layer before.
  Mpeg4VolFields v2 = Vol();
  v2.quarterSample = 1;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(v2)));
  EXPECT_EQ(h.layer.quarter_sample, 1);
  EXPECT_EQ(h.volSummary.video_object_layer_verid, 2);
}

TEST(LayerHeader, AGmcLayerIsMarkedGmcWhileItsSummaryShowsTheCodedSpriteEnable) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  f.sprite = 2;
  f.warpingPoints = 3;
  f.warpingAccuracy = 3;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  // For GMC the layer's sprite_enable is 0, so code that has to recognise such a layer must look
  // at spriteMode; the coded 2 is found only in the summary.
  EXPECT_EQ(h.layer.spriteMode, SpriteMode::Gmc);
  EXPECT_EQ(h.layer.sprite_enable, 0);
  EXPECT_EQ(h.volSummary.sprite_enable, 2);
  EXPECT_EQ(h.volSummary.no_of_sprite_warping_points, 3);
}

TEST(LayerHeader, ASecondLayerOfAnotherSizeReportsTheChangeAndOneOfTheSameSizeDoesNot) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  // The first layer has no earlier size to differ from, so it does not count as a change.
  EXPECT_FALSE(h.sizeChanged);
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  EXPECT_FALSE(h.sizeChanged);
  f.width = 176;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  EXPECT_TRUE(h.sizeChanged);
}

TEST(VopHeader, TimesCountFromTheLastReferenceSecondsAndBVopsFromThePreviousOnes) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  // One tick is 1/30 s, and times are in units of 100 ns.
  f.resolution = 30;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  struct Step {
    uint32_t type, modulo, increment;
    int64_t time;
  };
  // Coded order I, P, B, with the parser keeping its time base between steps. P: 1 s + 15/30 s =
  // 15000000. B: 5/30 s = 1666666, rounded down, counted from second 0 before the P-VOP; counted
  // from the P-VOP's second it would be 11666666.
  const Step steps[] = {{0, 0, 0, 0}, {1, 1, 15, 15000000}, {2, 0, 5, 1666666}};
  for (const Step& s : steps) {
    Mpeg4VopFields v;
    v.type = s.type;
    v.moduloTimeBase = s.modulo;
    v.increment = s.increment;
    v.quant = 4;
    const std::vector<uint8_t> vopUnit = spl_test::Mpeg4VopBytes(v, f);
    Bind(h, vopUnit);
    EXPECT_EQ(h.decodeVOPHead(), 1);
    EXPECT_EQ(h.vop.vopTime100ns, s.time) << "type " << s.type;
  }
}

TEST(VopHeader, ForwardFcodeThreeGivesScaleFourAndRange128) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  Mpeg4VopFields v;
  v.type = 1;
  v.quant = 4;
  v.fcodeForward = 3;
  const std::vector<uint8_t> vopUnit = spl_test::Mpeg4VopBytes(v, f);
  Bind(h, vopUnit);
  EXPECT_EQ(h.decodeVOPHead(), 1);
  // The scale is 1 << (3 - 1) = 4 and the range 32 * 4 = 128; the summary keeps the coded 3.
  EXPECT_EQ(h.vop.forwardScale, 4);
  EXPECT_EQ(h.vop.forwardRange, 128);
  EXPECT_EQ(h.vopSummary.vop_fcode_forward, 3);
}

// Each case spoils one thing and leaves the other values valid. The last one is an S-VOP with good
// fields that fails only because the layer from Vol() has no GMC.
struct BrokenVop {
  const char* name;
  uint32_t type, fcodeForward, fcodeBackward, marker;
};
class BrokenVopHeader : public testing::TestWithParam<BrokenVop> {};

TEST_P(BrokenVopHeader, FailsWithTheErrorSet) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  Mpeg4VopFields v;
  v.type = GetParam().type;
  v.quant = 4;
  v.fcodeForward = GetParam().fcodeForward;
  v.fcodeBackward = GetParam().fcodeBackward;
  v.marker = GetParam().marker;
  const std::vector<uint8_t> vopUnit = spl_test::Mpeg4VopBytes(v, f);
  Bind(h, vopUnit);
  EXPECT_EQ(h.decodeVOPHead(), 0);
  // A result of 0 alone is not enough, as a VOP that is not coded returns 0 as well; vopError
  // tells the two apart.
  EXPECT_EQ(h.vopError, 1);
}

INSTANTIATE_TEST_SUITE_P(Vops, BrokenVopHeader,
                         testing::Values(BrokenVop{"PForwardFcodeZero", 1, 0, 1, 1},
                                         BrokenVop{"BForwardFcodeZero", 2, 0, 1, 1},
                                         BrokenVop{"BBackwardFcodeZero", 2, 1, 0, 1},
                                         BrokenVop{"MarkerZero", 1, 1, 1, 0},
                                         BrokenVop{"SVopOutsideAGmcLayer", 3, 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VopHeader, ANotCodedVopLeavesTheInterlacedStateOfTheLayerAlone) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  f.interlaced = 1;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  Mpeg4VopFields notCoded;
  notCoded.type = 1;
  notCoded.coded = 0;
  const std::vector<uint8_t> notCodedUnit = spl_test::Mpeg4VopBytes(notCoded, f);
  Bind(h, notCodedUnit);
  // Nothing to decode, but no error either: 0 is returned while vopError stays 0.
  EXPECT_EQ(h.decodeVOPHead(), 0);
  EXPECT_EQ(h.vopError, 0);
  EXPECT_EQ(h.vopSummary.vop_coded, 0);
  // The next VOP still reads its top_field_first and alternate scan flag.
  Mpeg4VopFields v;
  v.type = 1;
  v.quant = 4;
  // These two flags are in the header only for an interlaced layer. Had the VOP before cleared
  // that state, their bits would be taken for the fields that follow, and the fcode of 2 checked
  // at the end would come out wrong.
  v.topFieldFirst = 1;
  v.alternateScan = 1;
  v.fcodeForward = 2;
  const std::vector<uint8_t> vopUnit = spl_test::Mpeg4VopBytes(v, f);
  Bind(h, vopUnit);
  EXPECT_EQ(h.decodeVOPHead(), 1);
  EXPECT_EQ(h.vop.top_field_first, 1);
  EXPECT_EQ(h.vop.alternate_vertical_scan_flag, 1);
  EXPECT_EQ(h.vop.vop_fcode_forward, 2);
}

TEST(VopHeader, AnSVopOfAThreePointGmcLayerReadsEachPointAndDerivesTheWarp) {
  HeaderParser h;
  Mpeg4VolFields f = Vol();
  f.width = 352;
  f.height = 288;
  f.sprite = 2;
  f.warpingPoints = 3;
  f.warpingAccuracy = 3;
  ASSERT_TRUE(ParseVol(h, spl_test::Mpeg4VolBytes(f)));
  Mpeg4VopFields v;
  v.type = 3;
  v.quant = 5;
  v.fcodeForward = 1;
  // du0 = 3 (length 2, code 11), dv0 = -2 (length 2, code 01), du1 = 0,
  // dv1 = 1 (length 1, code 1), du2 = -1 (length 1, code 0), dv2 = 0.
  v.trajectory = {{2, 3}, {2, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}};
  const std::vector<uint8_t> vopUnit = spl_test::Mpeg4VopBytes(v, f);
  Bind(h, vopUnit);
  ASSERT_EQ(h.decodeVOPHead(), 1);
  EXPECT_EQ(h.vop.trajectory[0].du, 3);
  EXPECT_EQ(h.vop.trajectory[0].dv, -2);
  EXPECT_EQ(h.vop.trajectory[1].du, 0);
  EXPECT_EQ(h.vop.trajectory[1].dv, 1);
  EXPECT_EQ(h.vop.trajectory[2].du, -1);
  EXPECT_EQ(h.vop.trajectory[2].dv, 0);
  EXPECT_EQ(h.vop.quant, 5);
  const GmcParameters& g = h.vop.gmc;
  // Accuracy 3 means 1/16 sample: s = 2 << 3 = 16 and r = 16 / s = 1.
  EXPECT_EQ(g.s, 16);
  EXPECT_EQ(g.r, 1);
  // The smallest powers of two not below the picture size: 352 and 288 both give 512.
  EXPECT_EQ(g.widthPow2, 512);
  EXPECT_EQ(g.heightPow2, 512);
  // The first point's offset is in half samples and is scaled by s / 2 = 8: 3 * 8 = 24 and -2 * 8
  // = -16.
  EXPECT_EQ(g.i0, 24);
  EXPECT_EQ(g.j0, -16);
}

TEST(GovHeader, PacksTheTimeCodeAndFlagsABrokenLinkOfAnOpenGov) {
  HeaderParser h;
  const std::vector<uint8_t> unit = spl_test::Mpeg4GovBytes(1, 2, 3, 0, 1);
  Bind(h, unit);
  h.ParseGroupOfVop();
  EXPECT_EQ(h.vopError, 0);
  // Hours from bit 13, minutes from bit 7, the marker at bit 6 and seconds below it: 8192 + 256 +
  // 64 + 3 = 8515. The marker stays in the packed value.
  EXPECT_EQ(h.gov.time_code, (1u << 13) | (2u << 7) | (1u << 6) | 3u);
  EXPECT_EQ(h.gov.brokenLinkFlag, 1);
  EXPECT_EQ(h.gov.seen, 1);
  // Same time code, but with the sixth argument at 0, which must make the header fail. Bind has
  // cleared vopError, so the 1 comes from this unit.
  const std::vector<uint8_t> bad = spl_test::Mpeg4GovBytes(1, 2, 3, 0, 0, 0);
  Bind(h, bad);
  h.ParseGroupOfVop();
  EXPECT_EQ(h.vopError, 1);
}

}  // namespace
}  // namespace mpeg4dec_test
