// Layer and VOP headers of layers with shape: binary, binary-only and
// grey-scale layers are taken where the picture decoder takes them, the
// version-2 tools that are not decoded are refused, and the VOP window,
// conversion-ratio, constant-alpha, alpha quantiser and shape-coding fields
// are read.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/tests/shape_header_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Runs one header through the parser, leaving out the first three bytes, so the unit must hold at
// least those. Clearing vopError first makes an error seen afterwards belong to this call. A VOP
// header counts as read only when the result is exactly 1.
bool Parse(HeaderParser& h, const std::vector<uint8_t>& unit, bool vol) {
  h.vopError = 0;
  h.reader.Bind(unit.data() + 3, unit.size() - 3);
  return vol ? h.decodeVOLHead() : h.decodeVOPHead() == 1;
}

// One parser takes three layers in turn, so the test also sees what a refused layer does to the
// state left by an accepted one.
TEST(ShapeLayerHeader, InterlacedTextureIsTakenWithBinaryShapeOnly) {
  HeaderParser h;
  ShapeLayerPlan binary;
  binary.interlaced = true;
  EXPECT_TRUE(Parse(h, ShapeLayerBytes(binary), true));
  EXPECT_EQ(h.layer.interlaced, 1);
  ShapeLayerPlan grey;
  grey.shape = 3;
  grey.interlaced = true;
  EXPECT_FALSE(Parse(h, ShapeLayerBytes(grey), true));
  EXPECT_EQ(h.vopError, 1);
  // The binary layer before stays in force.
  EXPECT_EQ(h.layer.video_object_layer_shape, 1);
  // Binary-only layers have no texture and always decode.
  ShapeLayerPlan binaryOnly;
  binaryOnly.shape = 2;
  binaryOnly.interlaced = true;
  EXPECT_TRUE(Parse(h, ShapeLayerBytes(binaryOnly), true));
  EXPECT_TRUE(h.layer.binaryOnly);
}

// What the parser should make of one layer plan. `binaryOnly` is compared only for accepted layers
// and has no effect in the refused rows.
struct LayerCase {
  const char* name;
  ShapeLayerPlan plan;
  bool accepted;
  bool binaryOnly;
};

class ShapeLayerAcceptance : public testing::TestWithParam<LayerCase> {};

TEST_P(ShapeLayerAcceptance, TakesBinaryAndGreyScaleShapeAndRefusesWhatIsNotDecoded) {
  const LayerCase& c = GetParam();
  HeaderParser h;
  EXPECT_EQ(Parse(h, ShapeLayerBytes(c.plan), true), c.accepted);
  // The parser is new for each case, so after a refusal no layer may count as parsed.
  if (!c.accepted) {
    EXPECT_EQ(h.vopError, 1);
    EXPECT_FALSE(h.layer.parsed);
    return;
  }
  EXPECT_EQ(h.layer.video_object_layer_shape, c.plan.shape);
  // Grey-scale layers (3) are expected to work as 2, binary and binary-only ones both as 1.
  EXPECT_EQ(h.layer.workingShape, c.plan.shape == 3 ? 2 : 1);
  EXPECT_EQ(h.layer.no_gray_quant_update, c.plan.noGrayQuantUpdate ? 1 : 0);
  EXPECT_EQ(h.layer.binaryOnly, c.binaryOnly);
  // A binary-only layer has no texture, so its interlaced flag is expected to read 0 whatever the
  // plan says.
  EXPECT_EQ(h.layer.interlaced, c.binaryOnly ? 0 : c.plan.interlaced);
  // This flag comes after the shape fields in the header, so a wrong value can also mean that an
  // earlier field was read with the wrong length.
  EXPECT_EQ(h.layer.resync_marker_disable, 1);
  EXPECT_EQ(h.statusFlags & 0x100, 0x100u);
  EXPECT_FALSE(h.reader.Overrun());
}

// Builds a plan from the defaults. `change` runs last and may override anything, shape and verid
// included; without one the plan stays as it is.
ShapeLayerPlan Layer(int shape, int verid, std::function<void(ShapeLayerPlan&)> change = nullptr) {
  ShapeLayerPlan p;
  p.shape = shape;
  p.verid = verid;
  if (change) change(p);
  return p;
}

// Each refused row differs in one setting from an accepted row of the same shape and version, so
// the refusal can be traced to that setting. BinaryWithGmc, for one, is BinaryVersion2 plus two
// GMC points.
INSTANTIATE_TEST_SUITE_P(
    Shape, ShapeLayerAcceptance,
    testing::Values(
        LayerCase{"Binary", Layer(1, 1), true, false},
        LayerCase{"BinaryVersion2", Layer(1, 2), true, false},
        LayerCase{"BinaryInterlaced", Layer(1, 1, [](ShapeLayerPlan& p) { p.interlaced = true; }), true, false},
        LayerCase{"BinaryOnly", Layer(2, 1), true, true},
        LayerCase{"BinaryOnlyVersion2", Layer(2, 2), true, true},
        LayerCase{"BinaryOnlyScalable", Layer(2, 2, [](ShapeLayerPlan& p) { p.binaryOnlyScalable = 1; }), false,
                  true},
        LayerCase{"ShapeAdaptiveDct", Layer(1, 2, [](ShapeLayerPlan& p) { p.sadctDisable = 0; }), false, false},
        LayerCase{"BinaryWithGmc", Layer(1, 2, [](ShapeLayerPlan& p) { p.gmcPoints = 2; }), false, false},
        LayerCase{"GreyScale", Layer(3, 1), true, false},
        LayerCase{"GreyScaleVersion2", Layer(3, 2), true, false},
        LayerCase{"GreyScaleWithoutQuantiserUpdate", Layer(3, 1, [](ShapeLayerPlan& p) { p.noGrayQuantUpdate = true; }),
                  true, false},
        // Extensions other than 0 code more than one auxiliary component.
        LayerCase{"GreyScaleWithTwoComponents", Layer(3, 2, [](ShapeLayerPlan& p) { p.shapeExtension = 1; }), false,
                  false},
        LayerCase{"GreyScaleInterlaced", Layer(3, 1, [](ShapeLayerPlan& p) { p.interlaced = true; }), false, false},
        LayerCase{"GreyScaleWithGmc", Layer(3, 2, [](ShapeLayerPlan& p) { p.gmcPoints = 1; }), false, false}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(ShapeLayerHeader, GreyScaleMatricesAreReadAfterTheTextureOnes) {
  ShapeLayerPlan plan = Layer(3, 2, [](ShapeLayerPlan& p) { p.mpegQuant = true; });
  // The values run from 10 to 73, all different and none zero, so a matrix read in the wrong order
  // or from the wrong place cannot compare equal.
  for (size_t i = 0; i < 64; ++i) plan.greyIntraMatrix[i] = static_cast<uint8_t>(10 + i);
  HeaderParser h;
  ASSERT_TRUE(Parse(h, ShapeLayerBytes(plan), true));
  EXPECT_EQ(h.layer.quant_type, 1);
  EXPECT_EQ(h.layer.greyIntraMatrix, plan.greyIntraMatrix);
  // The test sets no grey non-intra matrix and expects the layer to hold the texture one in its
  // place.
  EXPECT_EQ(h.layer.greyNonIntraMatrix, h.layer.nonIntraMatrix);
  // Read after the matrices, so it also shows that they took the right number of bits.
  EXPECT_EQ(h.layer.resync_marker_disable, 1);
  EXPECT_FALSE(h.reader.Overrun());
}

TEST(ShapeLayerHeader, ABinaryLayerKeepsThePictureSizeOfTheLayerBefore) {
  HeaderParser h;
  // The size is set by hand in place of an earlier layer; the binary layer must leave it alone.
  h.width = 176;
  h.height = 144;
  ASSERT_TRUE(Parse(h, ShapeLayerBytes(Layer(1, 1)), true));
  EXPECT_EQ(h.width, 176);
  EXPECT_EQ(h.height, 144);
}

// The layer plan is kept with the VOP plan because the layer's shape decides which fields the VOP
// header carries.
struct VopCase {
  const char* name;
  ShapeLayerPlan layer;
  ShapeVopHeaderPlan vop;
};

class ShapeVopHeader : public testing::TestWithParam<VopCase> {};

TEST_P(ShapeVopHeader, ReadsTheWindowAndShapeFieldsToTheLastBit) {
  const VopCase& c = GetParam();
  HeaderParser h;
  // The layer has to be parsed first, as the VOP header is read by the layer's settings.
  ASSERT_TRUE(Parse(h, ShapeLayerBytes(c.layer), true));
  int64_t bits = 0;
  std::vector<uint8_t> unit = ShapeVopHeaderBytes(c.layer, c.vop, &bits);
  ASSERT_TRUE(Parse(h, unit, false));
  // Comparing the position catches a field read too short or too long even when all the values
  // come out right.
  EXPECT_EQ(h.reader.BitPosition(), bits);
  const VopState& v = h.vop;
  EXPECT_EQ(v.vop_width, c.vop.width);
  EXPECT_EQ(v.vop_height, c.vop.height);
  EXPECT_EQ(v.windowLeft, c.vop.horizontalRef);
  EXPECT_EQ(v.windowTop, c.vop.verticalRef);
  EXPECT_EQ(v.windowRight, c.vop.horizontalRef + c.vop.width);
  EXPECT_EQ(v.windowBottom, c.vop.verticalRef + c.vop.height);
  // Positions are even, so halving is exact for negative ones too: -34 gives -17.
  EXPECT_EQ(v.chromaLeft, c.vop.horizontalRef / 2);
  EXPECT_EQ(v.chromaRight, (c.vop.horizontalRef + c.vop.width) / 2);
  EXPECT_EQ(v.change_conv_ratio_disable, c.vop.changeConvRatioDisable ? 1 : 0);
  // A negative constantAlpha in the plan means that none is sent, and the value is then expected
  // to be 255, fully opaque.
  EXPECT_EQ(v.vop_constant_alpha_value, c.vop.constantAlpha >= 0 ? c.vop.constantAlpha : 255);
  // An intra VOP must report 0, whatever the plan holds.
  EXPECT_EQ(v.vop_shape_coding_type, c.vop.type == 0 ? 0 : c.vop.shapeCodingType);
  if (c.layer.shape == 3) {
    EXPECT_EQ(v.vop_alpha_quant, c.vop.alphaQuant);
  }
  // Binary-only VOPs are expected to end up with the fixed values 10 and 1, not with those of the
  // plan.
  if (c.layer.shape == 2) {
    EXPECT_EQ(v.quant, 10);
    EXPECT_EQ(v.vop_fcode_forward, 1);
  } else {
    EXPECT_EQ(v.quant, c.vop.quant);
  }
}

// Works like Layer for VOP headers; type is 0 for intra, 1 for predicted and 2 for bidirectional.
ShapeVopHeaderPlan Vop(int type, std::function<void(ShapeVopHeaderPlan&)> change = nullptr) {
  ShapeVopHeaderPlan v;
  v.type = type;
  if (change) change(v);
  return v;
}

// The rows mix layer shapes 1 to 3 with the three VOP types, since both decide which fields are
// present, and add a negative position and the optional fields.
INSTANTIATE_TEST_SUITE_P(
    Shape, ShapeVopHeader,
    testing::Values(
        VopCase{"IntraAtTheOrigin", Layer(1, 1), Vop(0)},
        VopCase{"PredictedIntraShapeCoding", Layer(1, 1), Vop(1, [](ShapeVopHeaderPlan& v) { v.shapeCodingType = 0; })},
        VopCase{"BidirectionalWithFcodes", Layer(1, 2), Vop(2, [](ShapeVopHeaderPlan& v) { v.fcode = 3; })},
        VopCase{"NegativeEvenPosition", Layer(1, 1),
                Vop(1, [](ShapeVopHeaderPlan& v) { v.horizontalRef = -34; v.verticalRef = -2; })},
        VopCase{"NoRatioBitAndConstantAlpha", Layer(1, 1),
                Vop(0, [](ShapeVopHeaderPlan& v) { v.changeConvRatioDisable = true; v.constantAlpha = 77; })},
        VopCase{"BinaryOnlyIntra", Layer(2, 1), Vop(0)},
        VopCase{"GreyScalePredicted", Layer(3, 1), Vop(1, [](ShapeVopHeaderPlan& v) { v.alphaQuant = 45; })},
        VopCase{"GreyScaleBidirectional", Layer(3, 2), Vop(2)},
        VopCase{"BinaryOnlyPredicted", Layer(2, 1), Vop(1, [](ShapeVopHeaderPlan& v) { v.width = 352; })}),
    [](const testing::TestParamInfo<VopCase>& info) { return std::string(info.param.name); });

// One way to spoil a VOP header that is otherwise accepted.
struct BrokenCase {
  const char* name;
  std::function<void(ShapeVopHeaderPlan&)> change;
};

class BrokenShapeVopHeader : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenShapeVopHeader, SetsTheErrorAndReturnsNothing) {
  HeaderParser h;
  // The layer is a good one, so the failure that follows can only come from the VOP header.
  ASSERT_TRUE(Parse(h, ShapeLayerBytes(Layer(1, 1)), true));
  ShapeVopHeaderPlan v = Vop(1);
  GetParam().change(v);
  std::vector<uint8_t> unit = ShapeVopHeaderBytes(Layer(1, 1), v);
  // This case changes nothing in the plan; its bytes are cut here instead. It is found by its
  // name, so renaming the row without this line would leave a whole header that parses. Of the 9
  // bytes kept, Parse passes over 3, leaving 6.
  if (std::string(GetParam().name) == "CutInTheWindow") unit.resize(9);
  EXPECT_FALSE(Parse(h, unit, false));
  EXPECT_EQ(h.vopError, 1);
}

// The odd positions cover both signs, 17 and -3, so the parity check has to hold for negative
// values as well.
INSTANTIATE_TEST_SUITE_P(
    Shape, BrokenShapeVopHeader,
    testing::Values(BrokenCase{"OddHorizontalPosition", [](ShapeVopHeaderPlan& v) { v.horizontalRef = 17; }},
                    BrokenCase{"OddVerticalPosition", [](ShapeVopHeaderPlan& v) { v.verticalRef = -3; }},
                    BrokenCase{"LastWindowMarkerZero", [](ShapeVopHeaderPlan& v) { v.lastWindowMarker = false; }},
                    BrokenCase{"CutInTheWindow", [](ShapeVopHeaderPlan&) {}}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
