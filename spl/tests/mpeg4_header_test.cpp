// MPEG-4 visual headers built bit by bit: every form of video object layer
// and the VOPs read with it, the smaller headers, and headers that must not
// be announced.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_names.h"
#include "spl/tests/mpeg4_builder.h"
#include "spl/tests/mpeg4_run.h"
#include "spl/tests/ves_run.h"  // Sizes
#include "tests/support/bit_writer.h"

namespace {

using namespace SPL_MPEG4;
using namespace spl_test;

// Pairs sit on both sides of a step: resolution 16 has 15 as its largest increment and takes 4
// bits, 17 has 16 and takes 5. Resolution 1 leaves only the value 0 to hold and still takes one
// bit.
TEST(Mpeg4TimeIncrement, HasTheFewestBitsThatHoldResolutionMinusOne) {
  const std::pair<uint16_t, int32_t> cases[] = {{1, 1},  {2, 1},  {3, 2},     {16, 4},     {17, 5},
                                                {25, 5}, {30, 5}, {30000, 15}, {32768, 15}, {65535, 16}};
  for (const auto& [resolution, bits] : cases) EXPECT_EQ(TimeIncrementBits(resolution), bits) << resolution;
}

// One layer with its VOPs. The same fields feed the builder and serve as the expected values, so a
// case states each number once; `check` adds what the shared test body does not compare.
struct LayerCase {
  const char* name;
  std::vector<uint8_t> before;  // units before the layer (a visual object header)
  Mpeg4VolFields vol;
  // Given apart from `vol.verid` because a layer without an identifier carries no verid of its
  // own; it then comes from the visual object before it, or is 1. The parsed layer must report
  // this value.
  uint32_t verid;  // the verid the layer is written with
  std::vector<Mpeg4VopFields> vops;
  // May stay empty; the test body looks before calling it. It runs after the VOP count is
  // asserted, so a check may index the VOPs the case has put in.
  std::function<void(const MPEG4HdrVidObjLayer&, const std::vector<MPEG4HdrVidObjPlane>&)> check = nullptr;
};

class Mpeg4Layers : public testing::TestWithParam<LayerCase> {};

// The layer and each VOP after it are announced with the values written;
// the VOPs' distinct time increments and DC thresholds show that every
// bit of the layer was read where it stands.
TEST_P(Mpeg4Layers, AnnounceTheLayerAndReadTheirVopsWithIt) {
  const LayerCase& c = GetParam();
  std::vector<uint8_t> bytes = c.before;
  test_support::Append(bytes, Mpeg4VolBytes(c.vol, c.verid));
  // Each VOP is written with the fields of its layer, because the layer decides which VOP fields
  // exist and how wide the time increment is.
  for (const auto& vop : c.vops) test_support::Append(bytes, Mpeg4VopBytes(vop, c.vol));
  const Mpeg4Recorder heard = RunMpeg4(bytes);
  const auto layers = heard.All<MPEG4HdrVidObjLayer>();
  ASSERT_EQ(layers.size(), 1u);
  const MPEG4HdrVidObjLayer& vol = layers[0];
  EXPECT_TRUE(vol.IsValid());
  EXPECT_EQ(vol.video_object_layer_verid, c.verid);
  EXPECT_EQ(vol.vop_time_increment_resolution, c.vol.resolution);
  const auto vops = heard.All<MPEG4HdrVidObjPlane>();
  // Has to be an assertion that stops the test: the loop below and the checks index both lists by
  // the same positions.
  ASSERT_EQ(vops.size(), c.vops.size());
  for (size_t i = 0; i < vops.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "VOP " << i);
    EXPECT_EQ(vops[i].vop_coding_type, c.vops[i].type);
    EXPECT_EQ(vops[i].modulo_time_base, int32_t(c.vops[i].moduloTimeBase));
    EXPECT_EQ(vops[i].vop_time_increment, c.vops[i].increment);
    EXPECT_EQ(vops[i].vop_coded, int32_t(c.vops[i].coded));
    // The threshold is in the stream only for a coded VOP with texture. Elsewhere the parser must
    // leave kAbsent, even where the case gave a number: the uncoded P-VOP in NotCodedAndModuloTime
    // has 2 in its fields and is expected as kAbsent.
    const bool thrCoded = c.vops[i].coded && c.vol.shape != Shape_BinaryOnly;
    EXPECT_EQ(vops[i].intra_dc_vlc_thr, thrCoded ? c.vops[i].intraDcVlcThr : kAbsent);
  }
  if (c.check) c.check(vol, vops);
}

// Rounding type is set to 1 whatever the coding type. A case can then expect 1 where the bit is
// read and kAbsent where the syntax has none.
Mpeg4VopFields Vop(uint32_t type, uint32_t increment, uint32_t thr) {
  Mpeg4VopFields f;
  f.type = type;
  f.increment = increment;
  f.intraDcVlcThr = thr;
  f.roundingType = 1;
  return f;
}

// Coding order, not display order: the B-VOP with increment 1 follows the P-VOP with increment 3.
// No two VOPs share an increment or a threshold, so a VOP read with the wrong bits or reported
// twice does not match by chance.
std::vector<Mpeg4VopFields> IPB() { return {Vop(Vop_I, 0, 5), Vop(Vop_P, 3, 2), Vop(Vop_B, 1, 7)}; }

// The identifier flag has to be set for the verid to be written at all; without it the parser
// reports verid 1.
std::vector<uint8_t> VisualObject(uint32_t verid) {
  Mpeg4VoFields vo;
  vo.isIdentifier = 1;
  vo.verid = verid;
  return Mpeg4VoBytes(vo);
}

LayerCase VersionOneWithoutVisualObject() {
  // Neither the layer nor a visual object gives a verid here, so the expected 1 is the default.
  LayerCase c{"VersionOneLayerWithoutAnyVerid", {}, {}, 1, IPB()};
  c.vol.isIdentifier = 0;
  c.vol.interlaced = 1;
  c.vol.dataPartitioned = 1;
  // Reversible VLC has a bit in the layer only when data partitioning is on, so the two are set
  // together.
  c.vol.reversibleVlc = 1;
  c.vol.resyncDisable = 0;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.is_object_layer_identifier, 0);
    EXPECT_EQ(v.interlaced, 1);
    EXPECT_EQ(v.data_partitioned, 1);
    EXPECT_EQ(v.reversible_vlc, 1);
    EXPECT_EQ(v.resync_marker_disable, 0);
    // A P-VOP without newpred reads vop_rounding_type right after vop_coded.
    EXPECT_EQ(vops[1].vop_rounding_type, 1);
    // The builder was given rounding type 1 for the I-VOP too, but that coding type has no such
    // bit.
    EXPECT_EQ(vops[0].vop_rounding_type, kAbsent);
  };
  return c;
}

// The verid of 2 has to travel from the visual object to the layer. The quarter sample and reduced
// resolution bits exist only for verids other than 1, so a layer read as version 1 would miss them
// and misplace what follows.
LayerCase VisualObjectVerid() {
  LayerCase c{"LayerWithoutIdentifierTakesTheVisualObjectVerid", VisualObject(2), {}, 2, IPB()};
  c.vol.isIdentifier = 0;
  c.vol.quarterSample = 1;
  c.vol.reducedResolution = 1;
  // Only the I-VOP asks for reduced resolution; the layer's enable flag is what puts the bit into
  // the VOP.
  c.vops[0].reducedResolution = 1;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.quarter_sample, 1);
    EXPECT_EQ(v.reduced_resolution_vop_enable, 1);
    EXPECT_EQ(vops[0].vop_reduced_resolution, 1);
  };
  return c;
}

LayerCase OwnVeridFive() {
  // The visual object says 1 and the layer says 5; the layer's own verid has to win. Read as
  // version 1, the layer would have a sprite field of one bit instead of two and no quarter sample
  // bit.
  LayerCase c{"FFmpegsVerid5ReadsTheSyntaxOfEveryVeridButOne", VisualObject(1), {}, 5, IPB()};
  c.vol.verid = 5;
  c.vol.typeIndication = 17;
  c.vol.quarterSample = 1;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.video_object_type_indication, 17);
    EXPECT_EQ(v.quarter_sample, 1);
    EXPECT_EQ(v.sprite_enable, Sprite_None);
  };
  return c;
}

LayerCase GmcSprites() {
  LayerCase c{"GmcSpritesHaveNoSpriteSizeAndSVopsARoundingType", {}, {}, 2, IPB()};
  // GMC needs a verid other than 1: the sprite field of version 1 is a single bit and cannot
  // express it.
  c.vol.verid = 2;
  c.vol.sprite = Sprite_GMC;
  c.vol.warpingPoints = 3;
  c.vol.warpingAccuracy = 2;
  c.vol.brightnessChange = 1;
  // Becomes the fourth VOP, index 3 in the check below. Unlike an S-VOP of static sprites, it has
  // a rounding type.
  c.vops.push_back(Vop(Vop_S, 4, 6));
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.sprite_enable, Sprite_GMC);
    EXPECT_EQ(v.no_of_sprite_warping_points, 3);
    EXPECT_EQ(v.sprite_warping_accuracy, 2);
    EXPECT_EQ(v.sprite_brightness_change, 1);
    // Size and position are in the layer only for static sprites, so the width keeps its 0.
    EXPECT_EQ(v.sprite_width, 0);
    EXPECT_EQ(vops[3].vop_rounding_type, 1);
  };
  return c;
}

LayerCase StaticSprites() {
  LayerCase c{"StaticSpritesInAVersionOneLayer", {}, {}, 1, {Vop(Vop_I, 0, 3), Vop(Vop_S, 2, 4)}};
  c.vol.sprite = Sprite_Static;
  c.vol.spriteWidth = 1000;
  c.vol.spriteHeight = 800;
  // 8191 is thirteen one bits, so a coordinate read too short, or starting at the wrong bit, would
  // show in this value or in the top coordinate after it.
  c.vol.spriteLeft = 8191;
  c.vol.spriteTop = 17;
  c.vol.warpingPoints = 4;
  c.vol.lowLatency = 1;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.sprite_enable, Sprite_Static);
    EXPECT_EQ(v.sprite_width, 1000);
    EXPECT_EQ(v.sprite_height, 800);
    EXPECT_EQ(v.sprite_left_coordinate, 8191);
    EXPECT_EQ(v.sprite_top_coordinate, 17);
    EXPECT_EQ(v.no_of_sprite_warping_points, 4);
    EXPECT_EQ(v.low_latency_sprite_enable, 1);
    // An S-VOP of static sprites has no rounding type.
    EXPECT_EQ(vops[1].vop_rounding_type, kAbsent);
  };
  return c;
}

// With a shape that is not rectangular each VOP carries its own size and position. Scalability and
// the enhancement type have to be set in the layer as well, or the VOP would have no background
// composition bit.
LayerCase BinaryShape() {
  LayerCase c{"BinaryShapeWithScalabilityAndVopSize", {}, {}, 2, {}};
  c.vol.verid = 2;
  c.vol.shape = Shape_Binary;
  c.vol.sadctDisable = 0;
  c.vol.scalability = 1;
  c.vol.refLayerId = 9;
  c.vol.enhancementType = 1;
  // The reference shape flag and the shape sampling factors belong to scalable layers of binary
  // shape; SpatialScalability below expects the flag to stay 0 for a rectangular one.
  c.vol.useRefShape = 1;
  c.vol.shapeVertM = 31;
  Mpeg4VopFields p = Vop(Vop_P, 6, 2);
  p.width = 176;
  p.height = 144;
  p.horizontalRef = 8;
  p.verticalRef = 4095;
  p.backgroundComposition = 1;
  p.constantAlpha = 1;
  // 200 is above 127, so it would turn negative if the value were taken as a signed byte.
  p.constantAlphaValue = 200;
  c.vops = {p};
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.video_object_layer_shape, Shape_Binary);
    EXPECT_EQ(v.sadct_disable, 0);
    EXPECT_EQ(v.ref_layer_id, 9);
    EXPECT_EQ(v.use_ref_shape, 1);
    EXPECT_EQ(v.shape_vert_sampling_factor_m, 31);
    EXPECT_EQ(vops[0].vop_width, 176);
    EXPECT_EQ(vops[0].vop_height, 144);
    EXPECT_EQ(vops[0].vop_horisontal_mc_spatial_ref, 8);
    EXPECT_EQ(vops[0].vop_vertical_mc_spatial_ref, 4095);
    EXPECT_EQ(vops[0].background_composition, 1);
    EXPECT_EQ(vops[0].vop_constant_alpha, 1);
    EXPECT_EQ(vops[0].vop_constant_alpha_value, 200);
  };
  return c;
}

// A layer of this shape skips the size, sprite and quantiser fields. Verid 2 is needed because the
// short form has scalability fields only for verids other than 1. The resync flag is the last one
// checked and is set to 0, so a wrong count of scalability bits before it can show.
LayerCase BinaryOnlyShape() {
  LayerCase c{"BinaryOnlyShapeEndsWithResyncMarkerDisable", {}, {}, 2, {}};
  c.vol.verid = 2;
  c.vol.shape = Shape_BinaryOnly;
  c.vol.scalability = 1;
  c.vol.refLayerId = 3;
  c.vol.shapeHorN = 17;
  c.vol.resyncDisable = 0;
  Mpeg4VopFields p = Vop(Vop_P, 9, 0);
  p.width = 64;
  p.height = 48;
  c.vops = {p};
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.scalability, 1);
    EXPECT_EQ(v.ref_layer_id, 3);
    EXPECT_EQ(v.shape_hor_sampling_factor_n, 17);
    EXPECT_EQ(v.resync_marker_disable, 0);
    // The layer has no size for this shape and keeps 0; the VOP's own 64x48 is checked below.
    EXPECT_EQ(v.video_object_layer_width, 0u);
    // No rounding type and no DC threshold without texture.
    EXPECT_EQ(vops[0].vop_rounding_type, kAbsent);
    EXPECT_EQ(vops[0].vop_width, 64);
    EXPECT_EQ(vops[0].vop_height, 48);
  };
  return c;
}

// Gives n consecutive values for a quantiser matrix. They wrap after 255, and a zero ends a matrix
// early, so `first` must be above 0 and `first + n - 1` at most 255 for a full one: Ramp(16, 64)
// runs from 16 to 79.
std::vector<uint8_t> Ramp(uint8_t first, size_t n) {
  std::vector<uint8_t> m;
  for (size_t i = 0; i < n; ++i) m.push_back(static_cast<uint8_t>(first + i));
  return m;
}

LayerCase GrayscaleShape() {
  LayerCase c{"GrayscaleShapeWithMatricesOfEveryAuxiliaryComponent", {}, {}, 2, IPB()};
  c.vol.verid = 2;
  c.vol.shape = Shape_Grayscale;
  c.vol.shapeExtension = 2;  // two auxiliary components
  // This flag is what brings quantiser precision and bits per pixel into the layer.
  c.vol.not8Bit = 1;
  c.vol.quantPrecision = 7;
  c.vol.bitsPerPixel = 10;
  c.vol.noGrayQuantUpdate = 1;
  c.vol.linearComposition = 1;
  c.vol.quantType = 1;
  c.vol.intraMatrix = Ramp(8, 64);
  c.vol.nonIntraMatrix = Ramp(16, 64);
  // Two matrices for each of the two components: a full one, an empty one, one ended by a zero
  // after two values, and another full one. The check reads none of them back; a length misjudged
  // here would shift the rest of the layer.
  c.vol.grayMatrices = {Ramp(1, 64), {}, {9, 9, 0}, Ramp(2, 64)};
  // VOPs of a layer that is not rectangular carry their own size, so each of the three gets one.
  for (auto& vop : c.vops) vop.width = 32, vop.height = 32;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.video_object_layer_shape_extension, 2);
    EXPECT_EQ(v.quant_precision, 7);
    EXPECT_EQ(v.bits_per_pixel, 10);
    EXPECT_EQ(v.no_gray_quant_update, 1);
    EXPECT_EQ(v.linear_composition, 1);
    EXPECT_EQ(v.load_intra_quant_mat, 1);
    EXPECT_EQ(v.load_nonintra_quant_mat, 1);
  };
  return c;
}

LayerCase IntraMatrixEndingEarly() {
  LayerCase c{"IntraMatrixEndingEarlyWithAZeroIsFollowedByTheNonIntraFlag", {}, {}, 1, IPB()};
  c.vol.quantType = 1;
  // The zero ends the matrix after five of its possible 64 values, 40 bits in all, and the next
  // bit is already the non-intra flag. A parser that went on to 64 values would swallow that flag
  // and much of the second matrix.
  c.vol.intraMatrix = {8, 17, 18, 19, 0};
  c.vol.nonIntraMatrix = Ramp(16, 64);
  c.vol.resyncDisable = 0;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.load_intra_quant_mat, 1);
    EXPECT_EQ(v.load_nonintra_quant_mat, 1);
    EXPECT_EQ(v.resync_marker_disable, 0);
  };
  return c;
}

// The flags set here decide which estimates each VOP carries between its coded bit and its DC
// threshold. The thresholds 5, 2 and 7 compared in the test body therefore fail if the parser
// skips too few or too many bits, even when the layer's flags look right.
LayerCase ComplexityEstimation() {
  LayerCase c{"ComplexityEstimatesComeBeforeTheDcThresholdOfEveryVop", {}, {}, 2, IPB()};
  c.vol.verid = 2;
  c.vol.complexityDisable = 0;
  c.vol.estimationMethod = 1;
  c.vol.shapeCeDisable = 1;  // and so no shape flags
  c.vol.texture1Disable = 0;
  // Flags are written from the highest bit down: 1011 gives intra blocks 1, inter blocks 0, the
  // next 1, and not coded blocks 1. The other sets below follow the same order.
  c.vol.texture1Flags = 0b1011;
  c.vol.texture2Disable = 0;
  c.vol.texture2Flags = 0b0111;
  c.vol.motionDisable = 0;
  c.vol.motionFlags = 0b101101;
  // The version 2 set is present only with estimation method 1, which is why the method is set
  // above.
  c.vol.version2Disable = 0;
  c.vol.version2Flags = 0b11;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.complexity_estimation_disable, 0);
    EXPECT_EQ(v.estimation_method, 1);
    EXPECT_EQ(v.shape_comlexity_estimation_disable, 1);
    // One sum covers all six shape flags, which must stay 0 because their set is disabled.
    EXPECT_EQ(v.opaque + v.transparent + v.intra_cae + v.inter_cae + v.no_update + v.upsampling, 0);
    EXPECT_EQ(v.intra_blocks, 1);
    EXPECT_EQ(v.inter_blocks, 0);
    EXPECT_EQ(v.not_coded_blocks, 1);
    EXPECT_EQ(v.dct_coefs, 0);
    EXPECT_EQ(v.vlc_bits, 1);
    EXPECT_EQ(v.apm, 1);
    EXPECT_EQ(v.interpolate_mc_q, 1);
    EXPECT_EQ(v.halfpel4, 1);
    EXPECT_EQ(v.sadct, 1);
    EXPECT_EQ(v.quarterpel, 1);
  };
  return c;
}

LayerCase ShapeComplexity() {
  LayerCase c{"ShapeComplexityFlagsWithMethodZero", {}, {}, 1, IPB()};
  c.vol.complexityDisable = 0;
  c.vol.shapeCeDisable = 0;
  // From the highest bit: opaque 1, transparent 0, intra_cae 0, inter_cae 1, no_update 0,
  // upsampling 1. The pattern is not symmetric, so flags read in reverse order would not match.
  c.vol.shapeFlags = 0b100101;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.opaque, 1);
    EXPECT_EQ(v.transparent, 0);
    EXPECT_EQ(v.inter_cae, 1);
    EXPECT_EQ(v.no_update, 0);
    EXPECT_EQ(v.upsampling, 1);
    EXPECT_EQ(v.texture_complexity_estimation_set_1_disable, 1);
  };
  return c;
}

LayerCase Newpred() {
  LayerCase c{"NewpredVopsCarryTheirIds", {}, {}, 2, IPB()};
  c.vol.verid = 2;
  c.vol.resolution = 30000;  // ids of 15 bits
  c.vol.newpred = 1;
  c.vol.upstreamMessageType = 2;
  c.vol.segmentType = 1;
  // Ids are three bits longer than the time increment but at most 15 bits. Resolution 30000 has
  // 15-bit increments, so the limit applies, and 0x5AB5 and 0x7001 both use the top one of those
  // bits.
  c.vops[1].vopId = 0x5AB5;
  c.vops[1].idIndication = 1;
  c.vops[1].idForPrediction = 0x7001;
  // The largest increment below the resolution, which needs all 15 bits.
  c.vops[1].increment = 29999;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto& vops) {
    EXPECT_EQ(v.time_inc_bits, 15);
    EXPECT_EQ(v.upstream_message_type, 2);
    EXPECT_EQ(v.newpred_segment_type, 1);
    EXPECT_EQ(vops[1].vop_id, 0x5AB5);
    EXPECT_EQ(vops[1].vop_id_for_prediction_indication, 1);
    EXPECT_EQ(vops[1].vop_id_for_prediction, 0x7001);
  };
  return c;
}

LayerCase VbvAndPar() {
  LayerCase c{"VbvParametersExtendedParAndFixedRate", {}, {}, 1, IPB()};
  // Aspect 15 means extended: only then do width and height of the pixel follow in the layer.
  c.vol.aspect = 15;
  c.vol.parWidth = 64;
  c.vol.parHeight = 45;
  c.vol.controlParameters = 1;
  c.vol.chroma = 1;
  c.vol.lowDelay = 1;
  c.vol.vbv = 1;
  // The VBV values are split into halves with marker bits between them. Values such as 0x7FFF,
  // 0x4000 and 0x7FF reach the top bit of their fields, so a half read one bit short comes out
  // different.
  c.vol.firstHalfBitRate = 0x7FFF;
  c.vol.latterHalfBitRate = 1;
  c.vol.firstHalfVbvBufferSize = 0x4000;
  c.vol.latterHalfVbvBufferSize = 5;
  c.vol.firstHalfVbvOccupancy = 0x7FF;
  c.vol.latterHalfVbvOccupancy = 0x1234;
  c.vol.resolution = 16;
  c.vol.fixedRate = 1;
  c.vol.fixedIncrement = 13;
  // Increments have to stay below the resolution, here 16 and so 4 bits. The present 0, 3 and 1
  // pass unchanged; the step keeps the case valid if IPB() gets larger ones.
  for (auto& vop : c.vops) vop.increment %= 16;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.par_width, 64);
    EXPECT_EQ(v.par_height, 45);
    EXPECT_EQ(v.low_delay, 1);
    EXPECT_EQ(v.first_half_bit_rate, 0x7FFF);
    EXPECT_EQ(v.latter_half_bit_rate, 1);
    EXPECT_EQ(v.first_half_vbv_buffer_size, 0x4000);
    EXPECT_EQ(v.latter_half_vbv_buffer_size, 5);
    EXPECT_EQ(v.first_half_vbv_occupancy, 0x7FF);
    EXPECT_EQ(v.latter_half_vbv_occupancy, 0x1234);
    EXPECT_EQ(v.time_inc_bits, 4);
    EXPECT_EQ(v.fixed_vop_time_increment, 13u);
  };
  return c;
}

LayerCase SpatialScalability() {
  LayerCase c{"RectangularScalableLayer", {}, {}, 1, IPB()};
  c.vol.scalability = 1;
  c.vol.hierarchyType = 1;
  c.vol.refLayerId = 2;
  c.vol.refSamplingDirec = 1;
  c.vol.horN = 1;
  c.vol.horM = 2;
  c.vol.vertN = 3;
  c.vol.vertM = 4;
  c.vol.enhancementType = 1;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.hierarchy_type, 1);
    EXPECT_EQ(v.ref_layer_id, 2);
    EXPECT_EQ(v.ref_sampling_direc, 1);
    EXPECT_EQ(v.hor_sampling_factor_m, 2);
    EXPECT_EQ(v.vert_sampling_factor_m, 4);
    EXPECT_EQ(v.enhancement_type, 1);
    // Not in the stream for a rectangular layer, even with the enhancement type set.
    EXPECT_EQ(v.use_ref_shape, 0);
  };
  return c;
}

// This object type has a layer syntax of its own. Quarter sample is expected as 1 although the
// verid is 1, where an ordinary layer has no such bit.
LayerCase FineGranularity() {
  LayerCase c{"FineGranularityScalableLayerReadsItsFixedIncrement", {}, {}, 1, IPB()};
  c.vol.typeIndication = kFineGranularityScalable;
  c.vol.fgsLayerType = 3;
  c.vol.fgsPriority = 5;
  c.vol.fgsRefLayerId = 11;
  c.vol.fgsWeighting = 1;
  c.vol.fgsLoad = 1;
  c.vol.fgstWeighting = 1;
  c.vol.fgstLoad = 1;
  c.vol.controlParameters = 1;
  c.vol.lowDelay = 1;
  c.vol.fixedRate = 1;
  c.vol.fixedIncrement = 17;
  c.vol.width = 720;
  c.vol.height = 576;
  c.vol.interlaced = 1;
  c.vol.quarterSample = 1;
  c.vol.fgsResyncDisable = 1;
  c.check = [](const MPEG4HdrVidObjLayer& v, const auto&) {
    EXPECT_EQ(v.fgs_layer_type, 3);
    EXPECT_EQ(v.fgs_video_object_layer_priority, 5);
    EXPECT_EQ(v.fgs_ref_layer_id, 11);
    EXPECT_EQ(v.load_fgs_frequency_weighting_matrix, 1);
    EXPECT_EQ(v.load_fgst_frequency_weighting_matrix, 1);
    EXPECT_EQ(v.low_delay, 1);
    EXPECT_EQ(v.fixed_vop_time_increment, 17u);
    EXPECT_EQ(v.video_object_layer_width, 720u);
    EXPECT_EQ(v.video_object_layer_height, 576u);
    EXPECT_EQ(v.interlaced, 1);
    EXPECT_EQ(v.quarter_sample, 1);
    EXPECT_EQ(v.fgs_resync_marker_disable, 1);
  };
  return c;
}

// Has no check of its own: the test body already compares coded flag, modulo time and threshold.
// The uncoded VOP ends after its coded bit, and the VOPs behind it must still be found and read.
// 40 ones in a row are more than a 32-bit word holds.
LayerCase NotCodedAndModuloTime() {
  LayerCase c{"NotCodedVopsAndSecondsOfModuloTimeBase", {}, {}, 1, IPB()};
  c.vops[1].coded = 0;
  c.vops[2].moduloTimeBase = 40;  // ones read a word at a time
  c.vops.push_back(Vop(Vop_P, 24, 1));
  c.vops.back().moduloTimeBase = 2;
  return c;
}

// The names become part of the test names, so GoogleTest needs them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Built, Mpeg4Layers,
                         testing::Values(VersionOneWithoutVisualObject(), VisualObjectVerid(), OwnVeridFive(),
                                         GmcSprites(), StaticSprites(), BinaryShape(), BinaryOnlyShape(),
                                         GrayscaleShape(), IntraMatrixEndingEarly(), ComplexityEstimation(),
                                         ShapeComplexity(), Newpred(), VbvAndPar(), SpatialScalability(),
                                         FineGranularity(), NotCodedAndModuloTime()),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers that fail their checks are not announced, and a VOP needs a layer
// that parsed before it.
struct RejectCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<int32_t> states;  // what is announced
  uint32_t lastIncrement = 0;   // of the last VOP announced, if any
};

class Mpeg4Rejects : public testing::TestWithParam<RejectCase> {};

TEST_P(Mpeg4Rejects, AnnounceOnlyWhatParses) {
  const Mpeg4Recorder heard = RunMpeg4(GetParam().bytes);
  std::vector<int32_t> states;
  for (const auto& e : heard.events) states.push_back(e.state);
  // Compares the whole list in order, so an event too many fails as surely as a missing one.
  EXPECT_EQ(states, GetParam().states);
  const auto vops = heard.All<MPEG4HdrVidObjPlane>();
  // Tells which VOP got through, not just that one did: in VopBeforeAnyLayer the dropped VOP has
  // increment 0 and the announced one 1.
  if (!vops.empty()) {
    EXPECT_EQ(vops.back().vop_time_increment, GetParam().lastIncrement);
  }
}

Mpeg4VolFields MarkerZero() {
  Mpeg4VolFields f;
  f.marker = 0;
  return f;
}
// A resolution of 0 has to be refused because VOP times are divided by it.
Mpeg4VolFields ResolutionZero() {
  Mpeg4VolFields f;
  f.resolution = 0;
  return f;
}

// In BrokenLayerLeavesTheCurrentOneInPlace the second layer fails, and the B-VOP with increment 7
// must still be read with the first. Where the only layer fails, the VOP after it has nothing to
// be read with and the expected list is empty.
INSTANTIATE_TEST_SUITE_P(
    Built, Mpeg4Rejects,
    testing::Values(
        RejectCase{"VopBeforeAnyLayer",
                   Concat({Mpeg4VopBytes(Vop(Vop_I, 0, 1), {}), Mpeg4VolBytes({}), Mpeg4VopBytes(Vop(Vop_P, 1, 1), {})}),
                   {VidObjLayer, VidObjPlane}, 1},
        RejectCase{"LayerWithAZeroMarkerBit", Concat({Mpeg4VolBytes(MarkerZero()), Mpeg4VopBytes(Vop(0, 0, 1), {})}),
                   {}},
        RejectCase{"LayerWithResolutionZero",
                   Concat({Mpeg4VolBytes(ResolutionZero()), Mpeg4VopBytes(Vop(0, 0, 1), ResolutionZero())}), {}},
        RejectCase{"BrokenLayerLeavesTheCurrentOneInPlace",
                   Concat({Mpeg4VolBytes({}), Mpeg4VolBytes(MarkerZero()), Mpeg4VopBytes(Vop(Vop_B, 7, 3), {})}),
                   {VidObjLayer, VidObjPlane}, 7},
        RejectCase{"VopWithAZeroMarkerBit",
                   [] {
                     // Built in a lambda called on the spot, since one field has to change after
                     // Vop() has filled the rest. The layer before it is good, so only the VOP may
                     // be missing.
                     Mpeg4VopFields vop = Vop(Vop_I, 0, 1);
                     vop.marker = 0;
                     return Concat({Mpeg4VolBytes({}), Mpeg4VopBytes(vop, {})});
                   }(),
                   {VidObjLayer}},
        RejectCase{"GovWithAZeroMarkerBit", Mpeg4GovBytes(1, 2, 3, 1, 0, 0), {}},
        RejectCase{"OtherStartCodes",
                   Concat({{0x00, 0x00, 0x01, 0xB1}, {0x00, 0x00, 0x01, 0xB4, 0x12}, {0x00, 0x00, 0x01, 0x30, 1, 2}}),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mpeg4Headers, AnnounceEachKindWithItsState) {
  Mpeg4VoFields vo;
  vo.isIdentifier = 1;
  vo.verid = 2;
  vo.priority = 5;
  vo.signalType = 1;
  vo.format = 2;
  vo.range = 1;
  // The three colour values are in the header only with this flag, and the flag itself, like
  // format and range, only with the signal type set above.
  vo.colourDescription = 1;
  vo.primaries = 5;
  vo.transfer = 6;
  vo.matrix = 7;
  // The layer has to come before the VOP, which is dropped without one. The other units are there
  // to show that each is announced once and in the order of the stream.
  const auto bytes = Concat({Mpeg4VosBytes(0xF3), Mpeg4VoBytes(vo), Mpeg4VideoObjectBytes(0x1F), Mpeg4UserDataBytes(),
                             Mpeg4GovBytes(1, 2, 3, 1, 0), Mpeg4VolBytes({}), Mpeg4VopBytes(Vop(0, 0, 1), {})});
  const Mpeg4Recorder heard = RunMpeg4(bytes);
  std::vector<int32_t> states;
  for (const auto& e : heard.events) states.push_back(e.state);
  EXPECT_EQ(states, (std::vector<int32_t>{VisObjSeqStart, VisObjStart, VidObj, UD, GOV, VidObjLayer, VidObjPlane}));
  ASSERT_EQ(heard.All<MPEG4HdrVisObjSeqStart>().size(), 1u);
  EXPECT_EQ(heard.All<MPEG4HdrVisObjSeqStart>()[0].profile_and_level_indication, 0xF3);
  const MPEG4HdrVisObjStart v = heard.All<MPEG4HdrVisObjStart>().at(0);
  EXPECT_EQ(v.visual_object_verid, 2);
  EXPECT_EQ(v.visual_object_priority, 5);
  EXPECT_EQ(v.visual_object_type, VisualObject_Video);
  EXPECT_EQ(v.video_format, 2);
  EXPECT_EQ(v.video_range, 1);
  EXPECT_EQ(v.colour_primaries, 5);
  EXPECT_EQ(v.transfer_characteristics, 6);
  EXPECT_EQ(v.matrix_coefficients, 7);
  const MPEG4HdrGOV g = heard.All<MPEG4HdrGOV>().at(0);
  EXPECT_EQ(g.time_code_hours, 1);
  EXPECT_EQ(g.time_code_minutes, 2);
  EXPECT_EQ(g.time_code_seconds, 3);
  EXPECT_EQ(g.closed_gov, 1);
  EXPECT_EQ(g.broken_link, 0);
  // The visual object has verid 2, but the layer carries its own verid 1.
  EXPECT_EQ(heard.All<MPEG4HdrVidObjLayer>().at(0).video_object_layer_verid, 1);
}

TEST(Mpeg4Headers, VisualObjectWithoutIdentifierHasVeridOneAndMeshHasNoSignalType) {
  Mpeg4VoFields mesh;
  mesh.type = VisualObject_Mesh;
  MPEG4HdrVisObjStart v;
  // A further start code follows the header, and its bytes are within the size passed to Parse, so
  // the parser has to stop by its own syntax.
  const auto bytes = Concat({Mpeg4VoBytes(mesh), {0x00, 0x00, 0x01, 0xB0}});
  ASSERT_TRUE(v.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(v.visual_object_verid, 1);
  EXPECT_EQ(v.visual_object_type, VisualObject_Mesh);
  EXPECT_EQ(v.video_signal_type, 0);
}

TEST(Mpeg4Headers, VopNeedsItsLayerAndReadsItsCodingTypeAlone) {
  const auto vop = Mpeg4VopBytes(Vop(Vop_B, 3, 1), {});
  MPEG4HdrVidObjPlane plane;
  // The same complete bytes fail here and succeed in the next step: the coding type directly
  // follows the start code and depends on nothing in the layer, while the fields after it do.
  EXPECT_FALSE(plane.Parse(vop.data(), static_cast<uint32_t>(vop.size())));
  ASSERT_TRUE(plane.ParseCodingType(vop.data(), static_cast<uint32_t>(vop.size())));
  EXPECT_EQ(plane.vop_coding_type, Vop_B);
  EXPECT_EQ(plane.picture_type, Vop_B);
  // A layer that was never parsed is not valid and must be refused just like no layer at all.
  MPEG4HdrVidObjLayer invalid;
  EXPECT_FALSE(plane.Parse(vop.data(), static_cast<uint32_t>(vop.size()), invalid));
}

TEST(Mpeg4Headers, CutHeadersAreMarkedTruncatedNotBroken) {
  const auto vol = Mpeg4VolBytes({});
  MPEG4HdrVidObjLayer layer;
  EXPECT_FALSE(layer.Parse(vol.data(), 12, nullptr));
  EXPECT_TRUE(layer.IsTruncated());
  // The same object is used again on purpose: a failed, truncated parse must not keep a later one
  // with all the bytes from succeeding.
  ASSERT_TRUE(layer.Parse(vol.data(), static_cast<uint32_t>(vol.size()), nullptr));
  const auto vop = Mpeg4VopBytes(Vop(Vop_P, 3, 1), {});
  MPEG4HdrVidObjPlane plane;
  // Five bytes are the start code and one byte of the VOP. The layer is valid by now, so the
  // missing bytes are the reason for the failure.
  EXPECT_FALSE(plane.Parse(vop.data(), 5, layer));
  EXPECT_TRUE(plane.IsTruncated());
}

// The finder offers the last four bytes at the end of the input; the
// stream steps one byte past the unit, which must not bring it back.
TEST(Mpeg4Headers, StartCodeInTheLastFourBytesIsAnnouncedOnce) {
  // Runs the input once whole and once in pieces, as the end of the input is reached differently
  // in the two.
  for (const bool inPieces : {false, true}) {
    const auto bytes = Concat({Mpeg4VolBytes({}), Mpeg4VideoObjectBytes(3)});
    const Mpeg4Recorder heard = inPieces ? RunInPieces<Mpeg4InPlace, Mpeg4Recorder>(bytes, Sizes({7}), 4096)
                                         : RunMpeg4(bytes);
    // The layer and the video object; a start code announced again would make it three. The last
    // unit is nothing but its four bytes, hence the offset of size minus 4 below.
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[1].state, VidObj);
    EXPECT_EQ(heard.events[1].offset, int64_t(bytes.size() - 4));
  }
}

// Known values are tested next to ones that have no name, such as 18 and 19 for the object type.
// Strings are compared character by character, including the two spaces in "mesh  ID", so a change
// to a table's text has to be made here too.
TEST(Mpeg4Names, CoverEveryValue) {
  EXPECT_STREQ(VideoObjectTypeName(17), "Advanced Simple");
  EXPECT_STREQ(VideoObjectTypeName(18), "Fine Granualarity Scalable");
  EXPECT_STREQ(VideoObjectTypeName(0), "Unknown");
  EXPECT_STREQ(VideoObjectTypeName(19), "Unknown");
  EXPECT_STREQ(VideoObjectTypeName(255), "Unknown");
  EXPECT_STREQ(VideoObjectLayerShapeName(3), "SHAPE_GRAYSCALE");
  EXPECT_STREQ(VisualObjectTypeName(3), "mesh  ID");
  EXPECT_STREQ(VisualObjectTypeName(0), "reserved");
  EXPECT_STREQ(VisualObjectTypeName(6), "reserved");
  EXPECT_STREQ(ProfileAndLevelName(0xF3), "Advanced Simple Profile/Level 3");
  EXPECT_STREQ(ProfileAndLevelName(0x04), "Unknown");
  EXPECT_STREQ(ProfileAndLevelName(0), "reserved");
  EXPECT_STREQ(ProfileAndLevelName(229), "Core Studio Profile/Level 1");
  EXPECT_STREQ(ProfileAndLevelName(253), "Fine Granularity Scalable Profile/Level 5");
  EXPECT_STREQ(ProfileAndLevelName(255), "Unknown");
  EXPECT_STREQ(VopCodingTypeName(Vop_S), "S");
  EXPECT_STREQ(VopCodingTypeName(4), "Unknown");
}

}  // namespace
