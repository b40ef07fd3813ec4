// MPEG-4 Part 2 elements: their exact texts, colours and indents, closed
// and open, from the committed streams and from layers built to show the
// shape, sprite, scalability, complexity-estimation and fine granularity
// branches; values beyond every table; VOPs described with the layer they
// were read with; VOPs counted as FFmpeg decodes them, also in a transport
// stream; the same descriptions from a program stream as from the bare
// stream.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/mpeg4_elements.h"
#include "analyser/model/tests/golden_text.h"
#include "analyser/model/tests/parsed_stream.h"
#include "spl/mpeg4/mpeg4_names.h"
#include "spl/tests/mpeg4_builder.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/test_data.h"

namespace {

using namespace SPL_MPEG4;
using model_test::ElementGolden;
using model_test::GoldenText;
using model_test::Layout;
using model_test::ParsedStream;
using model_test::Text;
using spl_test::Mpeg4VolFields;
using spl_test::Mpeg4VopFields;

// ---------------------------------------------------------------- golden texts

constexpr const char* kAdvancedSimpleLayer =
    "0x0000000F Video Object Layer \n"
    "random_accessible_vol = 0 \n"
    "video_object_type_indication = 17 (Advanced Simple) \n"
    "is_object_layer_identifier = 1 \n"
    "video_object_layer_verid = 5 \n"
    "video_object_layer_priority = 1 \n"
    "aspect_ratio_info = 1 \n"
    "vol_control_parameters = 1 \n"
    "chroma_format = 1 \n"
    "low_delay = 0 \n"
    "vbv_parameters = 0 \n"
    "video_object_layer_shape = 0 (SHAPE_RECTANGULAR) \n"
    "vop_time_increment_resolution = 25 \n"
    "time_inc_bits = 5 \n"
    "fixed_vop_rate = 0 \n"
    "video_object_layer_width = 352 \n"
    "video_object_layer_height = 288 \n"
    "interlaced = 0 \n"
    "obmc_disable = 1 \n"
    "sprite_enable = 0 \n"
    "not_8_bit = 0 \n"
    "quant_type = 0 \n"
    "quarter_sample = 0 \n"
    "complexity_estimation_disable = 1 \n"
    "resync_marker_disable = 1 \n"
    "data_partitioned = 0 \n"
    "newpred_enable = 0 \n"
    "reduced_resolution_vop_eneble = 0 \n"
    "scalability = 0 \n";

// The number after the file name counts all units of the stream, not those of one kind: the P-VOP
// is unit 6 and yet VOP #1. A row with one text is a unit that reads the same closed and open. The
// VOPs stand in coding order, so the P-VOP at increment 3 comes before the B-VOP at increment 1,
// which is shown earlier.
INSTANTIATE_TEST_SUITE_P(
    Mpeg4, ElementGolden,
    testing::Values(
        GoldenText{"VisualObjectSequence", "es_mpeg4.m4v", 0, kKindMPEG4VisObjSeq,
                   "0x00000000 Visual Object Sequence \n"
                   "profile_and_level_indication = 0xF1 (Advanced Simple Profile/Level 1) \n"},
        GoldenText{"VisualObject", "es_mpeg4.m4v", 1, kKindMPEG4VisObj,
                   "0x00000005 Visual Object \n"
                   "is_visual_object_identifier = 1 \n",
                   "0x00000005 Visual Object \n"
                   "is_visual_object_identifier = 1 \n"
                   "visual_object_verid = 5 \n"
                   "visual_object_priority = 1 \n"
                   "visual_object_type = 1 (video ID) \n"
                   "video_signal_type(): \n"
                   "video_signal_type = 0 \n"},
        GoldenText{"VideoObject", "es_mpeg4.m4v", 2, kKindMPEG4VidObj, "0x0000000B MPEG4 Header Video Object \n"},
        GoldenText{"AdvancedSimpleLayer", "es_mpeg4.m4v", 3, kKindMPEG4VidObjLayer,
                   "0x0000000F Video Object Layer \n"
                   "random_accessible_vol = 0 \n",
                   kAdvancedSimpleLayer},
        GoldenText{"GroupOfVops", "es_mpeg4.m4v", 4, kKindMPEG4GOV,
                   "0x0000001F Group of Video Object Plane \n"
                   "time_code = 0:0:0 \n",
                   "0x0000001F Group of Video Object Plane \n"
                   "time_code = 0:0:0 \n"
                   "closed_gov = 0 \n"
                   "broken_link = 0 \n"},
        GoldenText{"IVop", "es_mpeg4.m4v", 5, kKindMPEG4VidObjPlane,
                   "0x00000026 Video Object Plane - I Frame #0 \n"
                   "vop_coding_type = 0 \n",
                   "0x00000026 Video Object Plane - I Frame #0 \n"
                   "vop_coding_type = 0 \n"
                   "modulo_time_base = 0 \n"
                   "vop_time_increment = 0 \n"
                   "vop_coded = 1 \n"},
        // Rectangular, without newpred or reduced resolution: the rounding type ends it.
        GoldenText{"PVopEndsWithItsRoundingType", "es_mpeg4.m4v", 6, kKindMPEG4VidObjPlane,
                   "0x000032B3 Video Object Plane - P Frame #1 \n"
                   "vop_coding_type = 1 \n",
                   "0x000032B3 Video Object Plane - P Frame #1 \n"
                   "vop_coding_type = 1 \n"
                   "modulo_time_base = 0 \n"
                   "vop_time_increment = 3 \n"
                   "vop_coded = 1 \n"
                   "vop_rounding_type = 1 \n"},
        GoldenText{"BVop", "es_mpeg4.m4v", 7, kKindMPEG4VidObjPlane,
                   "0x00005D30 Video Object Plane - B Frame #2 \n"
                   "vop_coding_type = 2 \n",
                   "0x00005D30 Video Object Plane - B Frame #2 \n"
                   "vop_coding_type = 2 \n"
                   "modulo_time_base = 0 \n"
                   "vop_time_increment = 1 \n"
                   "vop_coded = 1 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected lines are searched for as one unbroken string, so they must follow each other
// directly; a line that slips in between makes the case fail as surely as a missing one.
struct LayerLinesCase {
  const char* file;
  std::string layout;  // lines the open layer shows, in this order
};

class Mpeg4LayerFixture : public testing::TestWithParam<LayerLinesCase> {};

TEST_P(Mpeg4LayerFixture, ShowsTheToolsTheEncoderChose) {
  // The parsed stream owns the elements it hands out, so it has to stay alive as long as the
  // pointer to the layer is used.
  ParsedStream parsed(GetParam().file);
  const CSyntaxElement* vol = parsed.NthOfKind(kKindMPEG4VidObjLayer, 0);
  ASSERT_NE(vol, nullptr);
  const std::string layout = Layout(*vol, true);
  // The whole layout is printed on failure, because a failed search alone would not tell which
  // line was different.
  EXPECT_NE(layout.find(GetParam().layout), std::string::npos) << layout;
}

// Each bracket holds a line's indent level and colour. The rows pick lines that appear only when a
// tool is on: the two load lines follow quant_type = 1, and reversible_vlc follows
// data_partitioned = 1, while the plain layer of es_mpeg4.m4v, with both at 0, shows none of them.
INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg4LayerFixture,
                         testing::Values(LayerLinesCase{"es_mpeg4_interlaced.m4v", "[9 0xC89696]interlaced = 1\n"},
                                         LayerLinesCase{"es_mpeg4_mpeg_quant.m4v",
                                                        "[8 0xC89696]quant_type = 1\n"
                                                        "[9 0xC89696]load_intra_quant_mat = 1\n"
                                                        "[9 0xC89696]load_nonintra_quant_mat = 1\n"
                                                        "[9 0xC89696]quarter_sample = 0\n"},
                                         LayerLinesCase{"es_mpeg4_qpel_gmc.m4v", "[9 0xC89696]quarter_sample = 1\n"},
                                         LayerLinesCase{"es_mpeg4_dp.m4v",
                                                        "[8 0xC89696]resync_marker_disable = 0\n"
                                                        "[8 0xC89696]data_partitioned = 1\n"
                                                        "[9 0xC89696]reversible_vlc = 0\n"
                                                        "[9 0xC89696]newpred_enable = 0\n"}),
                         [](const auto& info) { return model_test::FixtureName(info.param.file); });

// Checks what the golden texts leave out, the indent and colour of each run. Titles and the lines
// under them share a colour chosen by kind, while the position before the title stays black.
TEST(Mpeg4Layout, LayerIndentsEachLevelAndTitlesAreColouredByKind) {
  ParsedStream parsed("es_mpeg4.m4v");
  const std::string layout = Layout(*parsed.NthOfKind(kKindMPEG4VidObjLayer, 0), true);
  // Cutting at the first level 8 line leaves the title and the level 7 lines before it, so this
  // part is compared exactly, and the middle of the layer is searched for below.
  EXPECT_EQ(layout.substr(0, layout.find("[8 ")),
            "[0 0x000000]0x0000000F[0 0xC89696]Video Object Layer\n"
            "[7 0xC89696]random_accessible_vol = 0\n"
            "[7 0xC89696]video_object_type_indication = 17 (Advanced Simple)\n");
  EXPECT_NE(layout.find("[8 0xC89696]video_object_layer_shape = 0 (SHAPE_RECTANGULAR)\n"
                        "[8 0xC89696]vop_time_increment_resolution = 25\n"
                        "[8 0xC89696]time_inc_bits = 5\n"
                        "[8 0xC89696]fixed_vop_rate = 0\n"
                        "[10 0xC89696]video_object_layer_width = 352\n"
                        "[10 0xC89696]video_object_layer_height = 288\n"
                        "[9 0xC89696]interlaced = 0\n"),
            std::string::npos);
  EXPECT_EQ(Layout(*parsed.NthOfKind(kKindMPEG4GOV, 0), true),
            "[0 0x000000]0x0000001F[0 0xFF3232]Group of Video Object Plane\n"
            "[7 0xFF3232]time_code = 0:0:0\n"
            "[7 0xFF3232]closed_gov = 0\n"
            "[7 0xFF3232]broken_link = 0\n");
  // Index 1 is the second VOP of the file, the P-VOP. Its number is a run of its own with its own
  // colour, and the rounding type sits one level deeper than the fields every VOP has.
  EXPECT_EQ(Layout(*parsed.NthOfKind(kKindMPEG4VidObjPlane, 1), true),
            "[0 0x000000]0x000032B3[0 0xFF0000]Video Object Plane - P Frame[0 0xAA9696]#1\n"
            "[7 0xFF0000]vop_coding_type = 1\n"
            "[7 0xFF0000]modulo_time_base = 0\n"
            "[7 0xFF0000]vop_time_increment = 3\n"
            "[7 0xFF0000]vop_coded = 1\n"
            "[8 0xFF0000]vop_rounding_type = 1\n");
  EXPECT_EQ(Layout(CMPEG4HdrUDElement(0x40, MPEG4HdrUD()), true), "[0 0x000000]0x00000040[0 0x329696]MPEG4 Header UD\n");
  // The verid and priority lines sit a level deeper because they are there only when
  // is_visual_object_identifier is 1. The signal type block has a different colour from the rest
  // of the object.
  EXPECT_EQ(Layout(*parsed.NthOfKind(kKindMPEG4VisObj, 0), true),
            "[0 0x000000]0x00000005[0 0xC89696]Visual Object\n"
            "[7 0xC89696]is_visual_object_identifier = 1\n"
            "[8 0xC89696]visual_object_verid = 5\n"
            "[8 0xC89696]visual_object_priority = 1\n"
            "[7 0xC89696]visual_object_type = 1 (video ID)\n"
            "[7 0xC86464]video_signal_type():\n"
            "[8 0xC86464]video_signal_type = 0\n");
}

struct VopTitleCase {
  uint8_t type;
  const char* title;
  // A COLORREF keeps red in its lowest byte, so 0x0000FF is red for I-VOPs and 0xFF0000 is blue
  // for P-VOPs.
  COLORREF colour;
};

class Mpeg4VopTitle : public testing::TestWithParam<VopTitleCase> {};

TEST_P(Mpeg4VopTitle, NamesTheCodingTypeInItsColour) {
  MPEG4HdrVidObjPlane vop;
  vop.vop_coding_type = GetParam().type;
  CTextBlock block;
  // No layer is needed for the title, so null is passed. The last argument is the VOP's number,
  // which must come out as #41.
  CMPEG4HdrVidObjPlaneElement(0, nullptr, vop, 41).Describe(block);
  const auto& runs = block.Lines()[0].Runs();
  // The count is checked fatally because the lines below index the runs: position, title and
  // number, in that order.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].Text(), GetParam().title);
  EXPECT_EQ(runs[1].Colour(), GetParam().colour);
  EXPECT_EQ(runs[2].Text(), "#41");
}

// Type 4 lies past the four coding types and stands for values the table has no name for; it
// shares its grey with S-VOPs, so there only the title tells the two apart.
INSTANTIATE_TEST_SUITE_P(Types, Mpeg4VopTitle,
                         testing::Values(VopTitleCase{0, "Video Object Plane - I Frame", 0x0000FF},
                                         VopTitleCase{1, "Video Object Plane - P Frame", 0xFF0000},
                                         VopTitleCase{2, "Video Object Plane - B Frame", 0x00C800},
                                         VopTitleCase{3, "Video Object Plane - S Frame", 0x646464},
                                         VopTitleCase{4, "Video Object Plane - Unknown", 0x646464}));

// ---------------------------------------------------------------- name tables

std::string LayerLine(uint8_t typeIndication) {
  // Builds a layer with just the type and verid set and returns its type line, so each call tests
  // one value of the name table without a stream.
  MPEG4HdrVidObjLayer vol;
  vol.video_object_type_indication = typeIndication;
  vol.video_object_layer_verid = 1;
  CTextBlock block;
  CMPEG4HdrVidObjLayerElement element(0, std::make_shared<MPEG4HdrVidObjLayer>(vol));
  // A closed layer shows only its title and random_accessible_vol, so without this call there
  // would be no third line to return.
  element.SetOpen(true);
  element.Describe(block);
  return block.Lines()[2].Runs()[0].Text();
}

// The values stand on both sides of the named ones: 0 is below the first name, 19 is the next
// after 18, which the fine granularity test shows with a name, and 200 is far beyond.
TEST(Mpeg4Names, ObjectTypesOutsideTheTableReadUnknown) {
  EXPECT_EQ(LayerLine(17), "video_object_type_indication = 17 (Advanced Simple)");
  EXPECT_EQ(LayerLine(1), "video_object_type_indication = 1 (Simple Object Type)");
  EXPECT_EQ(LayerLine(0), "video_object_type_indication = 0 (Unknown)");
  EXPECT_EQ(LayerLine(19), "video_object_type_indication = 19 (Unknown)");
  EXPECT_EQ(LayerLine(200), "video_object_type_indication = 200 (Unknown)");
}

TEST(Mpeg4Names, ProfileAndLevelInHexadecimalWithItsName) {
  // Digits are upper case and not padded, so 0x04 reads 0x4. Value 0x00 has the name "reserved" in
  // the table, while 0x04 and 0xFF are not in it and read "Unknown".
  const std::pair<uint8_t, const char*> cases[] = {
      {0xF3, "profile_and_level_indication = 0xF3 (Advanced Simple Profile/Level 3)"},
      {0x04, "profile_and_level_indication = 0x4 (Unknown)"},
      {0x00, "profile_and_level_indication = 0x0 (reserved)"},
      {0x08, "profile_and_level_indication = 0x8 (Simple Profile/Level 0)"},
      {0xE5, "profile_and_level_indication = 0xE5 (Core Studio Profile/Level 1)"},
      {0xFF, "profile_and_level_indication = 0xFF (Unknown)"}};
  for (const auto& [value, line] : cases) {
    MPEG4HdrVisObjSeqStart vos;
    vos.profile_and_level_indication = value;
    // Open or closed alike.
    for (bool open : {false, true})
      EXPECT_EQ(Text(CMPEG4HdrVisObjSeqStartElement(0, vos), open),
                std::string("0x00000000 Visual Object Sequence \n") + line + " \n");
  }
}

struct VisualObjectCase {
  const char* name;
  uint8_t type;
  // The text holds the line as the element writes it, with the two spaces in "mesh  ID", so a
  // change of spacing fails the test too.
  const char* typeLine;
  bool signalType;
};

class Mpeg4VisualObject : public testing::TestWithParam<VisualObjectCase> {};

// The signal fields are filled in for every type alike, so where their lines are missing it is the
// object type that left them out and not an empty header.
TEST_P(Mpeg4VisualObject, ShowsTheSignalTypeOfVideoAndStillTextureOnly) {
  MPEG4HdrVisObjStart vo;
  vo.visual_object_type = GetParam().type;
  vo.video_signal_type = 1;
  vo.video_format = 5;
  vo.colour_description = 1;
  vo.colour_primaries = 1;
  vo.transfer_characteristics = 4;
  vo.matrix_coefficients = 6;
  const std::string layout = Layout(CMPEG4HdrVisObjStartElement(0, vo), true);
  const std::string expected = std::string("[7 0xC89696]") + GetParam().typeLine + "\n";
  const std::string signal =
      "[7 0xC86464]video_signal_type():\n"
      "[8 0xC86464]video_signal_type = 1\n"
      "[9 0xC86464]video_format = 5\n"
      "[9 0xC86464]video_range = 0\n"
      "[9 0xC86464]colour_description = 1\n"
      "[10 0xC86464]colour_primaries = 1\n"
      "[10 0xC86464]transfer_characteristics = 4\n"
      "[10 0xC86464]matrix_coefficients = 6\n";
  // The identifier flag was left at 0 here, so no verid and priority lines come between it and the
  // type. Comparing the whole layout also proves that nothing follows the type line when
  // signalType is false.
  EXPECT_EQ(layout, "[0 0x000000]0x00000000[0 0xC89696]Visual Object\n"
                    "[7 0xC89696]is_visual_object_identifier = 0\n" +
                        expected + (GetParam().signalType ? signal : ""));
}

// Besides the named types, 0 and 15 are the two ends of what the 4-bit field can hold, and both
// read "reserved".
INSTANTIATE_TEST_SUITE_P(
    Types, Mpeg4VisualObject,
    testing::Values(VisualObjectCase{"Video", 1, "visual_object_type = 1 (video ID)", true},
                    VisualObjectCase{"StillTexture", 2, "visual_object_type = 2 (still texture ID)", true},
                    VisualObjectCase{"Mesh", 3, "visual_object_type = 3 (mesh  ID)", false},
                    VisualObjectCase{"Fba", 4, "visual_object_type = 4 (FBA ID)", false},
                    VisualObjectCase{"Mesh3D", 5, "visual_object_type = 5 (3D mesh  ID)", false},
                    VisualObjectCase{"Reserved", 0, "visual_object_type = 0 (reserved)", false},
                    VisualObjectCase{"ReservedHigh", 15, "visual_object_type = 15 (reserved)", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Single digits are used on purpose: a padded time code would read 01:02:03 and fail.
TEST(Mpeg4Gov, TimeCodeIsUnpadded) {
  MPEG4HdrGOV gov;
  gov.time_code_hours = 1;
  gov.time_code_minutes = 2;
  gov.time_code_seconds = 3;
  EXPECT_EQ(Text(CMPEG4HdrGOVElement(0, gov), false),
            "0x00000000 Group of Video Object Plane \n"
            "time_code = 1:2:3 \n");
}

// These two units have no fields to show, so opening them must not add a line.
TEST(Mpeg4Units, VideoObjectAndUserDataAreOneLineOpenOrClosed) {
  for (bool open : {false, true}) {
    EXPECT_EQ(Text(CMPEG4HdrVidObjElement(0x10, MPEG4HdrVidObj()), open), "0x00000010 MPEG4 Header Video Object \n");
    EXPECT_EQ(Text(CMPEG4HdrUDElement(0x20, MPEG4HdrUD()), open), "0x00000020 MPEG4 Header UD \n");
  }
}

// ---------------------------------------------------------------- built layers and their VOPs

// A stream of the layer and its VOPs, the first VOP an I-VOP; parsed as the
// shell parses it.
struct BuiltStream {
  // Bytes is static, so it can run here before the object has any members. The elements that Layer
  // and Vop describe live in the parsed member.
  BuiltStream(const Mpeg4VolFields& vol, const std::vector<Mpeg4VopFields>& vops)
      : parsed(Bytes(vol, vops)) {}
  static std::vector<uint8_t> Bytes(const Mpeg4VolFields& vol, const std::vector<Mpeg4VopFields>& vops) {
    // The order matters: a VOP can only be read with the layer in force, so the layer stands
    // before the VOPs and after the headers it belongs to.
    std::vector<std::vector<uint8_t>> units = {spl_test::Mpeg4VosBytes(0xF1), spl_test::Mpeg4VideoObjectBytes(),
                                               spl_test::Mpeg4VolBytes(vol)};
    // The layer goes into building each VOP because it decides which fields the VOP has, such as a
    // size, a rounding type or a VOP id, and how many bits the time increment takes.
    for (const Mpeg4VopFields& vop : vops) units.push_back(spl_test::Mpeg4VopBytes(vop, vol));
    return spl_test::Concat(units);
  }
  // The text is made anew on each call. The element is used without a check, so the stream must
  // contain a layer, and for Vop the number n, counted from 0 in file order, must exist.
  std::string Layer() const { return Layout(*parsed.NthOfKind(kKindMPEG4VidObjLayer, 0), true); }
  std::string Vop(int n) const { return Layout(*parsed.NthOfKind(kKindMPEG4VidObjPlane, n), true); }
  ParsedStream parsed;
};

// Sets the two fields the tests vary most and leaves the builder's defaults in the rest; a test
// that needs more changes the returned value.
Mpeg4VopFields Vop(uint32_t type, uint32_t increment) {
  Mpeg4VopFields vop;
  vop.type = type;
  vop.increment = increment;
  return vop;
}

// The lines after fixed_vop_rate of a layer with verid 2.
std::string ShapedTail(const std::string& layer) { return layer.substr(layer.find("fixed_vop_rate = 0\n") + 19); }

TEST(Mpeg4Layer, BinaryOnlyShapeEndsWithResyncMarkerDisableAtTheUnitsLevel) {
  Mpeg4VolFields vol;
  // In the bitstream a binary-only layer has its scalability fields only when its verid is not 1,
  // so the layer needs this line to show them.
  vol.verid = 2;
  vol.shape = Shape_BinaryOnly;
  vol.scalability = 1;
  vol.refLayerId = 3;
  vol.shapeHorN = 2;
  BuiltStream stream(vol, {Vop(Vop_I, 0)});
  // The text after the fixed_vop_rate line is compared in full, so this also proves that the size,
  // interlacing, sprite and quantiser lines are missing. The last line goes back to level 7, where
  // the other shapes have it at level 8.
  EXPECT_EQ(ShapedTail(stream.Layer()),
            "[8 0xC89696]scalability = 1\n"
            "[9 0xC89696]ref_layer_id = 3\n"
            "[9 0xC89696]shape_hor_sampling_factor_n = 2\n"
            "[9 0xC89696]shape_hor_sampling_factor_m = 1\n"
            "[9 0xC89696]shape_vert_sampling_factor_n = 1\n"
            "[9 0xC89696]shape_vert_sampling_factor_m = 1\n"
            "[7 0xC89696]resync_marker_disable = 1\n");
  // Its VOPs have a size and no rounding type.
  EXPECT_NE(stream.Vop(0).find("[7 0xFF0000]vop_coded = 1\n"
                               "[9 0xFF0000]vop_width = 0\n"
                               "[8 0xFF0000]vop_height = 0\n"
                               "[8 0xFF0000]vop_horisontal_mc_spatial_ref = 0\n"
                               "[8 0xFF0000]vop_vertical_mc_spatial_ref = 0\n"
                               "[8 0xFF0000]change_conv_ratio_disable = 0\n"
                               "[8 0xFF0000]vop_constant_alpha = 0\n"),
            std::string::npos)
      << stream.Vop(0);
}

// Grayscale is the shape with the most lines of its own, and they are spread through the layer:
// the extension right after the shape, sadct_disable after the sprite, and the composition lines
// before quant_type.
TEST(Mpeg4Layer, GrayscaleShapeShowsItsExtensionCompositionAndShapeAdaptiveDct) {
  Mpeg4VolFields vol;
  // The shape extension and sadct_disable are written only for a verid other than 1, so with verid
  // 1 two of the lines expected below would be gone.
  vol.verid = 2;
  vol.shape = Shape_Grayscale;
  vol.shapeExtension = 0;
  vol.sadctDisable = 0;
  vol.compositionMethod = 1;
  vol.grayMatrices = {};
  Mpeg4VopFields vop = Vop(Vop_I, 0);
  // A layer that is not rectangular carries no size, so each of its VOPs brings its own, and these
  // numbers must show up in the VOP and not in the layer.
  vop.width = 352;
  vop.height = 288;
  vop.constantAlpha = 1;
  vop.constantAlphaValue = 200;
  BuiltStream stream(vol, {vop});
  const std::string layer = stream.Layer();
  EXPECT_NE(layer.find("[8 0xC89696]video_object_layer_shape = 3 (SHAPE_GRAYSCALE)\n"
                       "[9 0xC89696]video_object_layer_shape_extension = 0\n"
                       "[8 0xC89696]vop_time_increment_resolution = 25\n"),
            std::string::npos)
      << layer;
  EXPECT_NE(ShapedTail(layer).find("[9 0xC89696]interlaced = 0\n"
                                   "[9 0xC89696]obmc_disable = 1\n"
                                   "[9 0xC89696]sprite_enable = 0\n"
                                   "[9 0xC89696]sadct_disable = 0\n"
                                   "[8 0xC89696]not_8_bit = 0\n"
                                   "[9 0xC89696]no_gray_quant_update = 0\n"
                                   "[9 0xC89696]composition_method = 1\n"
                                   "[9 0xC89696]linear_composition = 0\n"
                                   "[8 0xC89696]quant_type = 0\n"),
            std::string::npos)
      << layer;
  // Completes the search above, which would not notice a size printed elsewhere in the layer.
  EXPECT_EQ(layer.find("video_object_layer_width"), std::string::npos);
  EXPECT_NE(stream.Vop(0).find("[9 0xFF0000]vop_width = 352\n"
                               "[8 0xFF0000]vop_height = 288\n"),
            std::string::npos);
  // The value line appears because constantAlpha is 1, and it sits one level below the flag it
  // depends on.
  EXPECT_NE(stream.Vop(0).find("[8 0xFF0000]vop_constant_alpha = 1\n"
                               "[9 0xFF0000]vop_constant_alpha_value = 200\n"),
            std::string::npos);
}

TEST(Mpeg4Layer, StaticSpritesShowTheirSizeAndLatencyAndTheirIVopsNoVopSize) {
  Mpeg4VolFields vol;
  // The shape is binary so that VOPs do have a size. In a rectangular layer vop_width would be
  // missing anyway, and the check on the I-VOP would prove nothing.
  vol.shape = Shape_Binary;
  vol.sprite = Sprite_Static;
  vol.spriteWidth = 720;
  vol.spriteHeight = 576;
  vol.warpingPoints = 3;
  vol.lowLatency = 1;
  // The I-VOP carries the sprite itself, whose size the layer already gives, while the S-VOP is
  // shown through it and needs a size of its own. That is why one is tested for a missing
  // vop_width and the other for a present one.
  BuiltStream stream(vol, {Vop(Vop_I, 0), Vop(Vop_S, 1)});
  EXPECT_NE(stream.Layer().find("[9 0xC89696]sprite_enable = 1\n"
                                "[11 0xC89696]sprite_width = 720\n"
                                "[11 0xC89696]sprite_height = 576\n"
                                "[11 0xC89696]sprite_left_coordinate = 0\n"
                                "[11 0xC89696]sprite_top_coordinate = 0\n"
                                "[10 0xC89696]no_of_sprite_warping_points = 3\n"
                                "[10 0xC89696]sprite_warping_accuracy = 0\n"
                                "[10 0xC89696]sprite_brightness_change = 0\n"
                                "[10 0xC89696]low_latency_sprite_enable = 1\n"
                                "[8 0xC89696]not_8_bit = 0\n"),
            std::string::npos)
      << stream.Layer();
  EXPECT_EQ(stream.Vop(0).find("vop_width"), std::string::npos);
  EXPECT_NE(stream.Vop(1).find("vop_width"), std::string::npos);
  // Warping a static sprite leaves an S-VOP without a rounding type; the next test shows the
  // opposite for global motion.
  EXPECT_EQ(stream.Vop(1).find("vop_rounding_type"), std::string::npos);
}

TEST(Mpeg4Layer, GlobalMotionSpritesShowNoSpriteSizeAndTheirSVopsARoundingType) {
  Mpeg4VolFields vol;
  // The value 2 for sprite_enable needs a field of two bits, which a layer has only when its verid
  // is not 1.
  vol.verid = 2;
  vol.sprite = Sprite_GMC;
  vol.warpingPoints = 2;
  BuiltStream stream(vol, {Vop(Vop_I, 0), Vop(Vop_S, 1)});
  // The warping line must follow sprite_enable directly, which rules out the four size and
  // coordinate lines of a static sprite. Likewise not_8_bit comes right after the brightness line,
  // with no low latency line between them.
  EXPECT_NE(stream.Layer().find("[9 0xC89696]sprite_enable = 2\n"
                                "[10 0xC89696]no_of_sprite_warping_points = 2\n"
                                "[10 0xC89696]sprite_warping_accuracy = 0\n"
                                "[10 0xC89696]sprite_brightness_change = 0\n"
                                "[8 0xC89696]not_8_bit = 0\n"),
            std::string::npos)
      << stream.Layer();
  // With global motion an S-VOP is predicted as a P-VOP is, so it has a rounding type too.
  EXPECT_NE(stream.Vop(1).find("[8 0xFF0000]vop_rounding_type = 0\n"), std::string::npos);
}

TEST(Mpeg4Layer, ComplexityEstimationWithoutShapeEstimatesShowsTheOtherSets) {
  Mpeg4VolFields vol;
  // The disable flags work in reverse: 0 switches complexity estimation or one of its sets on, and
  // 1 leaves only the flag's own line.
  vol.complexityDisable = 0;
  vol.estimationMethod = 1;
  vol.shapeCeDisable = 1;
  vol.texture1Disable = 0;
  // The flags are read from the highest bit down in the order of the lines: 0b1001 gives
  // intra_blocks 1, inter_blocks 0, inter4v_blocks 0 and not_coded_blocks 1. In the same way
  // 0b100001 below sets apm and halfpel4, the first and last of six, and 0b10 sets sadct.
  vol.texture1Flags = 0b1001;
  vol.texture2Disable = 1;
  vol.motionDisable = 0;
  vol.motionFlags = 0b100001;
  vol.version2Disable = 0;
  vol.version2Flags = 0b10;
  BuiltStream stream(vol, {Vop(Vop_I, 0)});
  EXPECT_NE(stream.Layer().find("[8 0xC89696]complexity_estimation_disable = 0\n"
                                "[8 0x6464C8]define_vop_complexity_estimation_header():\n"
                                "[9 0x649664]estimation_method = 1\n"
                                "[10 0x649664]shape_comlexity_estimation_disable = 1\n"
                                "[10 0x649664]texture_complexity_estimation_set_1_disable = 0\n"
                                "[11 0x649664]intra_blocks = 1\n"
                                "[11 0x649664]inter_blocks = 0\n"
                                "[11 0x649664]inter4v_blocks = 0\n"
                                "[11 0x649664]not_coded_blocks = 1\n"
                                "[10 0x649664]texture_complexity_estimation_set_2_disable = 1\n"
                                "[10 0x649664]motion_compensation_complexity_disable = 0\n"
                                "[11 0x649664]apm = 1\n"
                                "[11 0x649664]npm = 0\n"
                                "[11 0x649664]interpolate_mc_q = 0\n"
                                "[11 0x649664]forw_back_mc_q = 0\n"
                                "[11 0x649664]halfpel2 = 0\n"
                                "[11 0x649664]halfpel4 = 1\n"
                                "[10 0x649664]version2_complexity_estimation_disable = 0\n"
                                "[11 0x649664]sadct = 1\n"
                                "[11 0x649664]quarterpel = 0\n"
                                "[8 0xC89696]resync_marker_disable = 1\n"),
            std::string::npos)
      << stream.Layer();
  // The misspelt label is the one the element prints, so the search has to use it as it is;
  // looking for the right spelling would pass whatever the layer shows.
  EXPECT_EQ(stream.Layer().find("opacue"), std::string::npos);
}

TEST(Mpeg4Layer, ComplexityEstimationMethodZeroShowsShapeEstimatesAndNoVersionTwoSet) {
  Mpeg4VolFields vol;
  vol.complexityDisable = 0;
  // Method 0 has no version 2 set at all, not even its disable line, which the last check of this
  // test confirms. The test before uses method 1 and expects that line.
  vol.estimationMethod = 0;
  vol.shapeCeDisable = 0;
  // Only the first and last of the six shape flags are set, so a set read in reverse would look
  // the same, but one shifted by a bit would not.
  vol.shapeFlags = 0b100001;
  BuiltStream stream(vol, {Vop(Vop_I, 0)});
  EXPECT_NE(stream.Layer().find("[10 0x649664]shape_comlexity_estimation_disable = 0\n"
                                "[11 0x649664]opacue = 1\n"
                                "[11 0x649664]transparent = 0\n"
                                "[11 0x649664]intra_cae = 0\n"
                                "[11 0x649664]inter_cae = 0\n"
                                "[11 0x649664]no_update = 0\n"
                                "[11 0x649664]upsampling = 1\n"),
            std::string::npos)
      << stream.Layer();
  EXPECT_EQ(stream.Layer().find("version2_complexity_estimation_disable"), std::string::npos);
}

TEST(Mpeg4Layer, NewpredAndReducedResolutionShowInTheLayerAndItsVops) {
  Mpeg4VolFields vol;
  // The fields for newpred and reduced resolution are in the bitstream only for a verid other than
  // 1; both switches below depend on this line.
  vol.verid = 2;
  vol.resyncDisable = 0;
  vol.newpred = 1;
  vol.upstreamMessageType = 2;
  vol.segmentType = 1;
  vol.reducedResolution = 1;
  Mpeg4VopFields p = Vop(Vop_P, 1);
  p.vopId = 9;
  // The indication flag makes the VOP carry the id it is predicted from, so the 8 set next shows
  // up as a line one level below the flag.
  p.idIndication = 1;
  p.idForPrediction = 8;
  p.roundingType = 1;
  p.reducedResolution = 1;
  BuiltStream stream(vol, {Vop(Vop_I, 0), p});
  // The message and segment type lines come between the two switches because they belong to
  // newpred alone. The values 2 and 1 differ so that swapped fields would be noticed.
  EXPECT_NE(stream.Layer().find("[9 0xC89696]newpred_enable = 1\n"
                                "[10 0xC89696]request_upstream_message_type = 2\n"
                                "[10 0xC89696]newpred_segment_type = 1\n"
                                "[9 0xC89696]reduced_resolution_vop_eneble = 1\n"),
            std::string::npos)
      << stream.Layer();
  // The VOP id lines stand between vop_coded and the rounding type, in the order the fields are
  // read. They depend on the layer's newpred switch, so they also show that the VOP was read with
  // its layer.
  EXPECT_NE(stream.Vop(1).find("[7 0xFF0000]vop_coded = 1\n"
                               "[8 0xFF0000]vop_id = 9\n"
                               "[8 0xFF0000]vop_id_for_prediction_indication = 1\n"
                               "[9 0xFF0000]vop_id_for_prediction = 8\n"
                               "[8 0xFF0000]vop_rounding_type = 1\n"
                               "[8 0xFF0000]vop_reduced_resolution = 1\n"),
            std::string::npos)
      << stream.Vop(1);
}

TEST(Mpeg4Layer, SpatialScalabilityOfABinaryShapeShowsTheReferenceShape) {
  Mpeg4VolFields vol;
  // The use_ref_shape lines need two things at once, a binary shape and hierarchy type 0, so both
  // are set, and the six lines under enhancement_type would vanish if either were changed.
  vol.shape = Shape_Binary;
  vol.scalability = 1;
  vol.hierarchyType = 0;
  vol.refLayerId = 1;
  // Only one factor differs from 1, so the expected text shows which of the four sampling lines it
  // landed in.
  vol.horN = 2;
  vol.enhancementType = 1;
  vol.useRefShape = 1;
  BuiltStream stream(vol, {Vop(Vop_I, 0), Vop(Vop_P, 1)});
  EXPECT_NE(stream.Layer().find("[8 0xC89696]scalability = 1\n"
                                "[9 0xC89696]hierarchy_type = 0\n"
                                "[9 0xC89696]ref_layer_id = 1\n"
                                "[9 0xC89696]ref_sampling_direc = 0\n"
                                "[9 0xC89696]hor_sampling_factor_n = 2\n"
                                "[9 0xC89696]hor_sampling_factor_m = 1\n"
                                "[9 0xC89696]vert_sampling_factor_n = 1\n"
                                "[9 0xC89696]vert_sampling_factor_m = 1\n"
                                "[9 0xC89696]enhancement_type = 1\n"
                                "[10 0xC89696]use_ref_shape = 1\n"
                                "[10 0xC89696]use_ref_texture = 0\n"
                                "[10 0xC89696]shape_hor_sampling_factor_n = 1\n"
                                "[10 0xC89696]shape_hor_sampling_factor_m = 1\n"
                                "[10 0xC89696]shape_vert_sampling_factor_n = 1\n"
                                "[10 0xC89696]shape_vert_sampling_factor_m = 1\n"),
            std::string::npos)
      << stream.Layer();
  // An enhancement layer's VOPs say how they compose with the background.
  EXPECT_NE(stream.Vop(1).find("[8 0xFF0000]vop_vertical_mc_spatial_ref = 0\n"
                               "[8 0xFF0000]background_composition = 0\n"),
            std::string::npos)
      << stream.Vop(1);
}

TEST(Mpeg4Layer, FineGranularityTemporalAndQualityLayerShowsTheTemporalPairUnderTheSameLabels) {
  Mpeg4VolFields vol;
  // With this type the layer takes another path through its fields: verid, shape and most of the
  // coding tools are not shown, and the lines from fgs_layer_type on take their place.
  vol.typeIndication = kFineGranularityScalable;
  vol.fgsLayerType = 3;
  vol.fgsPriority = 2;
  vol.fgsRefLayerId = 4;
  // The first pair is for quality and the second for the temporal part, yet both print the same
  // label. Different values, 0 and then 1, are what tells them apart in the expected text, and
  // only the 1 is followed by a load line.
  vol.fgsWeighting = 0;
  vol.fgstWeighting = 1;
  vol.fgstLoad = 1;
  vol.fgsResyncDisable = 1;
  const std::vector<uint8_t> bytes = spl_test::Mpeg4VolBytes(vol);
  MPEG4HdrVidObjLayer h;
  // Only the layer is built and parsed here, without a sequence or VOPs. A failed parse ends the
  // test, since the header would have nothing worth describing.
  ASSERT_TRUE(h.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The complete layout is compared, because the lines a fine granularity layer leaves out matter
  // as much as those it shows.
  EXPECT_EQ(Layout(CMPEG4HdrVidObjLayerElement(0, std::make_shared<MPEG4HdrVidObjLayer>(h)), true),
            "[0 0x000000]0x00000000[0 0xC89696]Video Object Layer\n"
            "[7 0xC89696]random_accessible_vol = 0\n"
            "[7 0xC89696]video_object_type_indication = 18 (Fine Granualarity Scalable)\n"
            "[8 0xC89696]fgs_layer_type = 3\n"
            "[8 0xC89696]vieo_object_layer_priority = 2\n"
            "[8 0xC89696]aspect_ratio_info = 1\n"
            "[8 0xC89696]vol_control_parameters = 0\n"
            "[8 0xC89696]vop_time_increment_resolution = 25\n"
            "[8 0xC89696]fixed_vop_rate = 0\n"
            "[8 0xC89696]video_object_layer_width = 352\n"
            "[8 0xC89696]video_object_layer_height = 288\n"
            "[8 0xC89696]interlaced = 0\n"
            "[9 0xC89696]fgs_ref_layer_id = 4\n"
            "[9 0xC89696]fgs_frequency_weighting_enable = 0\n"
            "[9 0xC89696]fgs_frequency_weighting_enable = 1\n"
            "[10 0xC89696]load_fgs_frequency_weighting_matrix = 1\n"
            "[8 0xC89696]quarter_sample = 0\n"
            "[8 0xC89696]fgs_resync_marker_disable = 1\n");
}

TEST(Mpeg4Layer, LayerWithVbvParametersAndPixelAspectShowsThemOneLevelDown) {
  Mpeg4VolFields vol;
  // The value 15 means that the pixel aspect ratio is written out, and only then do the par lines
  // exist.
  vol.aspect = 15;
  vol.parWidth = 12;
  vol.parHeight = 11;
  vol.controlParameters = 1;
  vol.vbv = 1;
  // The first and the last of the six vbv fields get values and the four between stay 0, so a
  // field that was skipped or read with the wrong width would move the 100 or the 7 to another
  // line.
  vol.firstHalfBitRate = 100;
  vol.latterHalfVbvOccupancy = 7;
  // A fixed rate adds the increment line, which the layers with a rate flag of 0 do not have.
  vol.fixedRate = 1;
  vol.fixedIncrement = 1;
  BuiltStream stream(vol, {Vop(Vop_I, 0)});
  EXPECT_NE(stream.Layer().find("[8 0xC89696]aspect_ratio_info = 15\n"
                                "[9 0xC89696]par_width = 12\n"
                                "[9 0xC89696]par_height = 11\n"
                                "[8 0xC89696]vol_control_parameters = 1\n"
                                "[9 0xC89696]chroma_format = 1\n"
                                "[9 0xC89696]low_delay = 0\n"
                                "[9 0xC89696]vbv_parameters = 1\n"
                                "[10 0xC89696]first_half_bitrate = 100\n"
                                "[10 0xC89696]latter_half_bitrate = 0\n"
                                "[10 0xC89696]first_half_vbv_buffer_size = 0\n"
                                "[10 0xC89696]latter_half_vbv_buffer_size = 0\n"
                                "[10 0xC89696]first_half_vbv_occupancy = 0\n"
                                "[10 0xC89696]latter_half_vbv_occupancy = 7\n"),
            std::string::npos)
      << stream.Layer();
  EXPECT_NE(stream.Layer().find("[8 0xC89696]fixed_vop_rate = 1\n"
                                "[8 0xC89696]fixed_vop_time_increment = 1\n"),
            std::string::npos);
}

TEST(Mpeg4Vop, ANotCodedVopShowsFiveLines) {
  Mpeg4VopFields skipped = Vop(Vop_P, 1);
  // Nothing follows in a VOP that is not coded, so the rounding type of a P-VOP must be missing
  // although the layer would allow it.
  skipped.coded = 0;
  BuiltStream stream(Mpeg4VolFields{}, {Vop(Vop_I, 0), skipped});
  // The first 11 characters are the position, "0x" with eight digits and a space. They are dropped
  // because the offset depends on how long the built headers are.
  EXPECT_EQ(Text(*stream.parsed.NthOfKind(kKindMPEG4VidObjPlane, 1), true).substr(11),
            "Video Object Plane - P Frame #1 \n"
            "vop_coding_type = 1 \n"
            "modulo_time_base = 0 \n"
            "vop_time_increment = 1 \n"
            "vop_coded = 0 \n");
}

TEST(Mpeg4Vop, VopsAreNumberedInFileOrder) {
  ParsedStream parsed("es_mpeg4.m4v");
  const auto vops = parsed.All<CMPEG4HdrVidObjPlaneElement>();
  ASSERT_GE(vops.size(), 3u);
  // The space before and the line end after the number make the match exact, so #1 is not found in
  // a title that reads #10.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(Text(*vops[i], false).find(" #" + std::to_string(i) + " \n"), std::string::npos) << Text(*vops[i], false);
}

// The rounding type is set to 1 and still not shown: whether the fields after vop_coded exist
// depends on the layer, and without one the element stops at that line.
TEST(Mpeg4Vop, WithoutItsLayerShowsWhatNeedsNone) {
  MPEG4HdrVidObjPlane vop;
  vop.vop_coding_type = Vop_P;
  vop.vop_coded = 1;
  vop.vop_rounding_type = 1;
  EXPECT_EQ(Text(CMPEG4HdrVidObjPlaneElement(0, nullptr, vop, 0), true),
            "0x00000000 Video Object Plane - P Frame #0 \n"
            "vop_coding_type = 1 \n"
            "modulo_time_base = 0 \n"
            "vop_time_increment = 0 \n"
            "vop_coded = 1 \n");
}

// ---------------------------------------------------------------- the layer a VOP was read with

TEST(Mpeg4Context, AVopKeepsTheLayerItWasReadWith) {
  // Two layers follow each other in one stream, and a VOP must be described with the one in force
  // when it was read. Describing it later with the newest layer would give the first two VOPs a
  // vop_width line.
  Mpeg4VolFields rectangular;
  Mpeg4VolFields binary;
  binary.shape = Shape_Binary;
  Mpeg4VopFields shaped = Vop(Vop_I, 0);
  shaped.width = 64;
  ParsedStream parsed(spl_test::Concat({spl_test::Mpeg4VolBytes(rectangular),
                                        spl_test::Mpeg4VopBytes(Vop(Vop_I, 0), rectangular),
                                        spl_test::Mpeg4VopBytes(Vop(Vop_P, 1), rectangular),
                                        spl_test::Mpeg4VolBytes(binary), spl_test::Mpeg4VopBytes(shaped, binary)}));
  const auto vops = parsed.All<CMPEG4HdrVidObjPlaneElement>();
  ASSERT_EQ(vops.size(), 3u);
  EXPECT_EQ(Text(*vops[1], true).find("vop_width"), std::string::npos);
  EXPECT_NE(Text(*vops[2], true).find("vop_width = 64"), std::string::npos);
  // Pointers are compared, not contents: the VOPs of one layer share a single header object
  // instead of holding a copy each.
  EXPECT_EQ(vops[0]->vidObjLayer, vops[1]->vidObjLayer);
  EXPECT_EQ(vops[1]->vidObjLayer->video_object_layer_shape, Shape_Rectangular);
  const auto layers = parsed.All<CMPEG4HdrVidObjLayerElement>();
  ASSERT_EQ(layers.size(), 2u);
  // The layer's own element and the VOPs read with it hold the same object too, so what the list
  // shows for the layer is what its VOPs are described with.
  EXPECT_EQ(layers[1]->header, vops[2]->vidObjLayer);
}

// ---------------------------------------------------------------- VOPs against FFmpeg

class Mpeg4Vops : public testing::TestWithParam<const char*> {};

TEST_P(Mpeg4Vops, CountsAndTypesTheFramesFFmpegDecodes) {
  ParsedStream parsed(GetParam());
  // The reference is in coding order because the elements are listed as they stand in the file,
  // where a P-VOP comes before the B-VOPs shown ahead of it.
  const std::vector<std::string> inCodingOrder = test_support::PictureTypesInCodingOrder(GetParam());
  const auto vops = parsed.All<CMPEG4HdrVidObjPlaneElement>();
  // Fatal, since the loop indexes both lists with the same i.
  ASSERT_EQ(vops.size(), inCodingOrder.size());
  for (size_t i = 0; i < vops.size(); ++i) {
    // Numbers start at 0 and have no gaps, so the number of a VOP equals its index among the VOPs,
    // whatever other units lie between.
    EXPECT_EQ(vops[i]->vopNumber, static_cast<int64_t>(i));
    EXPECT_EQ(VopCodingTypeName(vops[i]->header.vop_coding_type), inCodingOrder[i]) << "VOP " << i;
  }
}

// The last row carries the video in a transport stream with audio beside it, so it also tests that
// VOPs are put together from packets and that the audio does not disturb the count.
INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg4Vops,
                         testing::Values("es_mpeg4.m4v", "es_mpeg4_dp.m4v", "es_mpeg4_interlaced.m4v",
                                         "es_mpeg4_qpel_gmc.m4v", "es_mpeg4_mpeg_quant.m4v", "ts_mpeg4_aac.ts"),
                         [](const auto& info) { return model_test::FixtureName(info.param); });

// ---------------------------------------------------------------- carried in a program stream

TEST(Mpeg4InProgramStream, DescribesEveryHeaderAsTheBareStreamDoes) {
  const std::vector<uint8_t> es = test_support::ReadTestData("es_mpeg4.m4v");
  std::vector<uint8_t> file;
  int64_t scr = 0;
  // The stream is cut every 2000 bytes without regard to its headers, so a start code or header
  // may be split between two packets and has to be joined again before it can be described.
  for (size_t at = 0; at < es.size(); at += 2000) {
    const std::vector<uint8_t> payload(es.begin() + static_cast<std::ptrdiff_t>(at),
                                       es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + 2000)));
    // Each piece gets a pack header of its own, with a clock that rises by 1000 each time,
    // starting at 1000, so the clock never stands still or runs back.
    file = spl_test::Concat({file, spl_test::PackHeader(scr += 1000), spl_test::PesPacket(0xE0, payload)});
  }
  const auto texts = [](const ParsedStream& parsed) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < parsed.store.Count(); ++i) {
      const int32_t kind = parsed.store.GetKind(i);
      // The range test relies on the kinds from video object to visual object sequence having
      // values in a row; groups of VOPs lie outside it and are named separately. Packs and PES
      // headers are passed over, as the bare stream has none.
      if (kind == kKindMPEG4GOV || (kind >= kKindMPEG4VidObj && kind <= kKindMPEG4VisObjSeq))
        out.push_back(Text(*parsed.store.GetElement(i), true).substr(11));
    }
    return out;
  };
  ParsedStream bare(es);
  ParsedStream carried(file);
  const std::vector<std::string> expected = texts(bare);
  // A fixed count keeps the comparison below from passing on two empty lists if neither stream
  // were recognised.
  ASSERT_EQ(expected.size(), 75u);
  EXPECT_EQ(texts(carried), expected);
}

}  // namespace
