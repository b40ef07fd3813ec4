// VC-1 elements, from streams built bit by bit (no encoder writes VC-1):
// sequence layers, entry points and pictures of every frame coding mode
// and type, their exact texts, colours and indents, closed and open; values
// beyond the tables; units described with the sequence layer and entry point
// they were read with; the same descriptions from a program stream.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/vc1_elements.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/vc1_builder.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "tests/support/test_data.h"

namespace {

using namespace SPL_VC1;
using model_test::Layout;
using model_test::ParsedStream;
using model_test::Text;
using spl_test::Vc1EntryPoint;
using spl_test::Vc1Picture;
using spl_test::Vc1Seq;

// A stream of one sequence layer, one entry point and the pictures, parsed
// as the shell parses it.
struct Vc1Stream {
  Vc1Stream(const Vc1Seq& seq, const Vc1EntryPoint& ep, const std::vector<Vc1Picture>& pictures)
      : parsed(spl_test::Vc1StreamBytes(seq, ep, pictures)) {}

  const CSyntaxElement& Sequence() const { return *parsed.NthOfKind(kKindVC1SequenceLayer, 0); }
  const CSyntaxElement& EntryPoint() const { return *parsed.NthOfKind(kKindVC1EntryPoint, 0); }
  const CSyntaxElement& Picture(int n = 0) const { return *parsed.NthOfKind(kKindVC1PictureLayer, n); }
  int64_t Pictures() const { return parsed.CountOfKind(kKindVC1PictureLayer); }

  ParsedStream parsed;
};

Vc1Picture Frame(uint32_t ptype, uint32_t fcm = 0) {
  Vc1Picture p;
  p.ptype = ptype;
  p.fcm = fcm;
  return p;
}

Vc1Picture FieldPair(uint32_t fptype) {
  Vc1Picture p;
  p.fcm = 3;
  p.fptype = fptype;
  return p;
}

Vc1Seq Interlaced() {
  Vc1Seq seq;
  seq.interlace = 1;
  return seq;
}

// The lines of a layout from the one that starts with `from` on.
std::string From(const std::string& layout, const std::string& from) {
  const size_t at = layout.find(from);
  return at == std::string::npos ? "(no line " + from + ")\n" + layout : layout.substr(at);
}

// ---------------------------------------------------------------- sequence layer

TEST(Vc1Sequence, AdvancedProfileClosedAndOpen) {
  Vc1Stream stream({}, {}, {Frame(Ptype_I)});
  EXPECT_EQ(Text(stream.Sequence(), false),
            "0x00000000 Sequence Layer \n"
            "profile = 3 (Advanced) \n");
  EXPECT_EQ(Layout(stream.Sequence(), true),
            "[0 0x000000]0x00000000[0 0x9696FF]Sequence Layer\n"
            "[7 0x808080]profile = 3 (Advanced)\n"
            "[8 0x808080]level = 2\n"
            "[8 0x808080]chroma_format = 1 (4:2:0)\n"
            "[8 0x808080]frmrtq_postproc = 7\n"
            "[8 0x808080]bitrtq_postproc = 31\n"
            "[8 0x808080]postprocflag = 0\n"
            "[8 0x808080]max_coded_width = 175 (352)\n"
            "[8 0x808080]max_coded_height = 143 (288)\n"
            "[8 0x808080]pulldown = 0\n"
            "[8 0x808080]interlace = 0\n"
            "[8 0x808080]tfcntrflag = 0\n"
            "[8 0x808080]finterpflag = 0\n"
            "[8 0x808080]display_ext = 0\n"
            "[8 0x808080]hrd_param_flag = 0\n");
}

TEST(Vc1Sequence, DisplayExtensionAndHrdParameters) {
  Vc1Seq seq;
  seq.maxCodedWidth = 959;
  seq.displayExt = 1;
  seq.aspectFlag = 1;
  seq.aspect = 15;
  seq.aspectWidth = 16;
  seq.aspectHeight = 9;
  seq.framerateFlag = 1;
  seq.colorFlag = 1;
  seq.colorPrim = 1;
  seq.transferChar = 6;
  seq.matrixCoef = 1;
  seq.hrd = 1;
  seq.bitRateExponent = 3;
  seq.bufferSizeExponent = 4;
  seq.hrdRates = {100, 200};
  seq.hrdBuffers = {300, 400};
  Vc1EntryPoint ep;
  ep.hrdFullness = {10, 20};
  Vc1Stream stream(seq, ep, {Frame(Ptype_I)});
  const std::string layout = Layout(stream.Sequence(), true);
  EXPECT_NE(layout.find("[8 0x808080]max_coded_width = 959 (1920)\n"), std::string::npos);
  EXPECT_EQ(From(layout, "[8 0x808080]display_ext"),
            "[8 0x808080]display_ext = 1\n"
            "[9 0x808080]disp_horiz_size = 351\n"
            "[9 0x808080]disp_vert_size = 287\n"
            "[9 0x808080]aspect_ratio_flag = 1\n"
            "[10 0x808080]aspect_ratio = 15\n"
            "[11 0x808080]aspect_horiz_size = 16\n"
            "[11 0x808080]aspect_vert_size = 9\n"
            "[9 0x808080]framerate_flag = 1\n"
            "[10 0x808080]framerateind = 0\n"
            "[11 0x808080]frameratenr = 2\n"
            "[11 0x808080]frameratedr = 1\n"
            "[10 0x808080]FrameRate = 25.00\n"
            "[9 0x808080]m_color_format_flag = 1\n"
            "[10 0x808080]color_prim = 1\n"
            "[10 0x808080]mransfer_char = 6\n"
            "[10 0x808080]matrix_coef = 1\n"
            "[8 0x808080]hrd_param_flag = 1\n"
            "[8 0x6464C8]hrd_parameters():\n"
            "[9 0x808080]hrd_num_leaky_buckets = 2\n"
            "[9 0x808080]bit_rate_exponent = 3\n"
            "[9 0x808080]buffer_size_exponent = 4\n"
            "[9 0x808080]hrd_rate[0] = 100    hrd_buffer[0] = 300\n"
            "[9 0x808080]hrd_rate[1] = 200    hrd_buffer[1] = 400\n");
  // The entry point shows one fullness per leaky bucket of its sequence.
  EXPECT_NE(Layout(stream.EntryPoint(), true)
                .find("[7 0x808080]quantizer = 0\n"
                      "[7 0x6464C8]hrd_fullness():\n"
                      "[8 0x808080]hrd_fullness[0] = 10\n"
                      "[8 0x808080]hrd_fullness[1] = 20\n"
                      "[7 0x808080]coded_size_flag = 0\n"),
            std::string::npos);
}

TEST(Vc1Sequence, FrameRateFromItsExponent) {
  Vc1Seq seq;
  seq.displayExt = 1;
  seq.framerateFlag = 1;
  seq.framerateInd = 1;
  seq.frameRateExp = 31;  // (31 + 1) / 32 Hz
  Vc1Stream stream(seq, {}, {Frame(Ptype_I)});
  EXPECT_NE(Layout(stream.Sequence(), true)
                .find("[10 0x808080]framerateind = 1\n"
                      "[11 0x808080]framerate_exp = 31\n"
                      "[10 0x808080]FrameRate =  1.00\n"
                      "[9 0x808080]m_color_format_flag = 0\n"),
            std::string::npos);
}

TEST(Vc1Sequence, MainProfileShowsItsEighteenFields) {
  const std::vector<uint8_t> advanced = spl_test::Vc1StreamBytes({}, {}, {Frame(Ptype_I)});
  ParsedStream parsed(spl_test::Concat({advanced, spl_test::Vc1SimpleSequenceBytes(1)}));
  const CSyntaxElement* main = parsed.NthOfKind(kKindVC1SequenceLayer, 1);
  ASSERT_NE(main, nullptr);
  const std::string closed = Text(*main, false);
  EXPECT_EQ(closed.substr(closed.find('\n') + 1), "profile = 1 (Main) \n");
  const std::string layout = Layout(*main, true);
  EXPECT_EQ(layout.substr(layout.find('\n') + 1),
            "[7 0x808080]profile = 1 (Main)\n"
            "[8 0x808080]res_sm = 0\n"
            "[8 0x808080]frmrtq_postproc = 3\n"
            "[8 0x808080]bitrtq_postproc = 31\n"
            "[8 0x808080]loopfilter = 1\n"
            "[8 0x808080]res_x8 = 0\n"
            "[8 0x808080]multires = 0\n"
            "[8 0x808080]res_fasttx = 1\n"
            "[8 0x808080]fastuvmc = 0\n"
            "[8 0x808080]extended_mv = 1\n"
            "[8 0x808080]dquant = 1\n"
            "[8 0x808080]vstransform = 1\n"
            "[8 0x808080]res_transtab = 1\n"
            "[8 0x808080]overlap = 0\n"
            "[8 0x808080]rangered = 0\n"
            "[8 0x808080]maxbframes = 2\n"
            "[8 0x808080]quantizer = 1\n"
            "[8 0x808080]finterpflag = 0\n"
            "[8 0x808080]res_rtm_flag = 1\n");
}

TEST(Vc1Sequence, ProfilesOutsideTheTableReadUnknown) {
  VC1HdrSequenceLayer seq;
  seq.profile = Profile_Reserved;
  EXPECT_EQ(Text(CVC1HdrSequenceLayerElement(0, std::make_shared<VC1HdrSequenceLayer>(seq)), false),
            "0x00000000 Sequence Layer \n"
            "profile = 2 (Unknown) \n");
}

// ---------------------------------------------------------------- entry point

TEST(Vc1EntryPoint, ClosedAndOpenWithoutHrd) {
  Vc1EntryPoint ep;
  ep.brokenLink = 1;
  ep.codedSize = 1;
  ep.codedWidth = 959;
  ep.codedHeight = 539;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  ep.rangeMapYFlag = 1;
  ep.rangeMapY = 5;
  Vc1Stream stream({}, ep, {Frame(Ptype_I)});
  EXPECT_EQ(Text(stream.EntryPoint(), false),
            "0x0000000B Entry Point Layer \n"
            "broken_link = 1 \n");
  EXPECT_EQ(Layout(stream.EntryPoint(), true),
            "[0 0x000000]0x0000000B[0 0x9696FF]Entry Point Layer\n"
            "[7 0x808080]broken_link = 1\n"
            "[7 0x808080]closed_entry = 1\n"
            "[7 0x808080]panscan_flag = 0\n"
            "[7 0x808080]refdist_flag = 0\n"
            "[7 0x808080]loopfilter = 0\n"
            "[7 0x808080]fastuvmc = 0\n"
            "[7 0x808080]extended_mv = 1\n"
            "[7 0x808080]dquant = 0\n"
            "[7 0x808080]vstransform = 0\n"
            "[7 0x808080]overlap = 0\n"
            "[7 0x808080]quantizer = 0\n"
            "[7 0x808080]coded_size_flag = 1\n"
            "[8 0x808080]coded_width = 959\n"
            "[8 0x808080]coded_height = 539\n"
            "[8 0x808080]extended_dmv = 1\n"
            "[7 0x808080]range_mapy_flag = 1\n"
            "[8 0x808080]range_mapy = 5\n"
            "[7 0x808080]range_mapuv_flag = 0\n");
}

// ---------------------------------------------------------------- picture titles

struct TitleCase {
  const char* name;
  Vc1Seq seq;
  Vc1Picture picture;
  const char* title;
  COLORREF colour;
};

class Vc1Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Vc1Title, NamesThePictureOrFieldPairInItsColour) {
  Vc1Stream stream(GetParam().seq, {}, {GetParam().picture});
  ASSERT_EQ(stream.Pictures(), 1);
  CTextBlock block;
  stream.Picture().Describe(block);
  const auto& runs = block.Lines()[0].Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].Text(), GetParam().title);
  EXPECT_EQ(runs[1].Colour(), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Vc1Title,
    testing::Values(TitleCase{"I", {}, Frame(Ptype_I), "Picture Layer - I Frame", 0x0000FF},
                    TitleCase{"P", {}, Frame(Ptype_P), "Picture Layer - P Frame", 0xFF0000},
                    TitleCase{"B", {}, Frame(Ptype_B), "Picture Layer - B Frame", 0x00C800},
                    TitleCase{"BI", {}, Frame(Ptype_BI), "Picture Layer - BI Frame", 0x009600},
                    TitleCase{"Skipped", {}, Frame(Ptype_Skipped), "Picture Layer - Skipped Frame", 0x646464},
                    TitleCase{"InterlacedFrameB", Interlaced(), Frame(Ptype_B, 2), "Picture Layer - B Frame", 0x00C800},
                    TitleCase{"FieldsIAndI", Interlaced(), FieldPair(0), "Picture Layer - I / I", 0xB4B4B4},
                    TitleCase{"FieldsIAndP", Interlaced(), FieldPair(1), "Picture Layer - I / P", 0xB4B4B4},
                    TitleCase{"FieldsPAndI", Interlaced(), FieldPair(2), "Picture Layer - P / I", 0xB4B4B4},
                    TitleCase{"FieldsPAndP", Interlaced(), FieldPair(3), "Picture Layer - P / P", 0xB4B4B4},
                    TitleCase{"FieldsBAndB", Interlaced(), FieldPair(4), "Picture Layer - B / B", 0xB4B4B4},
                    TitleCase{"FieldsBAndBI", Interlaced(), FieldPair(5), "Picture Layer - B / BI", 0xB4B4B4},
                    TitleCase{"FieldsBIAndB", Interlaced(), FieldPair(6), "Picture Layer - BI / B", 0xB4B4B4},
                    TitleCase{"FieldsBIAndBI", Interlaced(), FieldPair(7), "Picture Layer - BI / BI", 0xB4B4B4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Vc1Picture, TypesOutsideTheTableReadUnknown) {
  VC1HdrSequenceLayer seq;
  seq.profile = Profile_Advanced;
  auto context = std::make_shared<VC1Context>(
      VC1Context{std::make_shared<VC1HdrSequenceLayer>(seq), std::make_shared<VC1HdrEntryPoint>()});
  VC1HdrPictureLayer p;
  p.ptype = 5;
  EXPECT_EQ(Layout(CVC1HdrPictureLayerElement(0, context, p), true),
            "[0 0x000000]0x00000000[0 0x646464]Picture Layer - Unknown Frame\n"
            "[7 0xC86464]ptype = 5\n");
  p.fcm = Fcm_FieldInterlace;
  p.fptype = 9;
  EXPECT_EQ(Text(CVC1HdrPictureLayerElement(0, context, p), false).substr(0, 36),
            "0x00000000 Picture Layer - Unknown \n");
}

// ---------------------------------------------------------------- frame pictures

TEST(Vc1Picture, ProgressiveIFrameClosedAndOpen) {
  Vc1Stream stream({}, {}, {Frame(Ptype_I)});
  EXPECT_EQ(Text(stream.Picture(), false),
            "0x00000012 Picture Layer - I Frame \n"
            "ptype = 6 \n");
  EXPECT_EQ(Layout(stream.Picture(), true),
            "[0 0x000000]0x00000012[0 0x0000FF]Picture Layer - I Frame\n"
            "[7 0xC86464]ptype = 6\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[7 0xC86464]transacfrm = 0\n"
            "[7 0xC86464]transacfrm2 = 0\n"
            "[7 0xC86464]transdctab = 0\n");
}

TEST(Vc1Picture, IFrameShowsInterpolationPostProcessingOverlapAndItsQuantiserBlock) {
  Vc1Seq seq;
  seq.finterpflag = 1;
  seq.postprocflag = 1;
  Vc1EntryPoint ep;
  ep.quantizer = 1;
  ep.overlap = 1;
  ep.dquant = 2;
  Vc1Picture p = Frame(Ptype_BI);
  p.interpfrm = 1;
  p.layer[0].pqindex = 12;  // explicit quantizer: PQUANT 12, no HALFQP, no CONDOVER
  p.layer[0].pquantizer = 1;
  p.layer[0].postproc = 2;
  p.layer[0].transacfrm = 2;
  p.layer[0].pqdiff = 7;
  p.layer[0].abspq = 9;
  Vc1Stream stream(seq, ep, {p, Frame(Ptype_I)});
  EXPECT_EQ(From(Layout(stream.Picture(0), true), "[7 0xC86464]ptype"),
            "[7 0xC86464]ptype = 14\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]interpfrm = 1\n"
            "[7 0xC86464]pqindex = 12\n"
            "[7 0xC86464]pquantizer = 1\n"
            "[7 0xC86464]postproc = 2\n"
            "[7 0xC86464]transacfrm = 2\n"
            "[7 0xC86464]transacfrm2 = 0\n"
            "[7 0xC86464]transdctab = 0\n"
            "[8 0x6464C8]VOPDQUANT():\n"
            "[8 0xC86464]pqdiff = 7\n"
            "[9 0xC86464]m_abspq = 9\n");
  // PQINDEX 5 is PQUANT 5: overlap smoothing is signalled.
  EXPECT_NE(Layout(stream.Picture(1), true).find("[8 0xC86464]halfqp = 0\n"
                                                 "[7 0xC86464]pquantizer = 0\n"
                                                 "[7 0xC86464]postproc = 0\n"
                                                 "[7 0xC86464]condover = 0\n"),
            std::string::npos);
}

struct MvModeCase {
  const char* name;
  uint32_t mvmode;
  uint32_t mvmode2;
  std::string lines;  // from the mvmode line to mvtab
};

class Vc1ProgressiveP : public testing::TestWithParam<MvModeCase> {};

TEST_P(Vc1ProgressiveP, ShowsTheMotionVectorModeCodeThatWasRead) {
  Vc1Picture p = Frame(Ptype_P);
  p.layer[0].mvmode = GetParam().mvmode;
  p.layer[0].mvmode2 = GetParam().mvmode2;
  p.layer[0].lumscale = 33;
  p.layer[0].lumshift = 12;
  Vc1Stream stream({}, {}, {Frame(Ptype_I), p});
  const std::string layout = Layout(stream.Picture(1), true);
  const std::string from = From(layout, "[7 0xC86464]mvmode");
  EXPECT_EQ(from.substr(0, from.find("[7 0xC86464]cbptab")), GetParam().lines) << layout;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Vc1ProgressiveP,
    testing::Values(MvModeCase{"One", 0, 0, "[7 0xC86464]mvmode = 1b\n[7 0xC86464]mvtab = 0\n"},
                    MvModeCase{"Mixed", 1, 0, "[7 0xC86464]mvmode = 01b\n[7 0xC86464]mvtab = 0\n"},
                    MvModeCase{"HalfPel", 2, 0, "[7 0xC86464]mvmode = 001b\n[7 0xC86464]mvtab = 0\n"},
                    MvModeCase{"HalfPelBilinear", 3, 0, "[7 0xC86464]mvmode = 0000b\n[7 0xC86464]mvtab = 0\n"},
                    MvModeCase{"IntensityCompensation", 4, 1,
                               "[7 0xC86464]mvmode = 0001b\n"
                               "[8 0xC86464]mvmode2 = 01b\n"
                               "[8 0xC86464]lumscale = 33\n"
                               "[8 0xC86464]lumshift = 12\n"
                               "[7 0xC86464]mvtab = 0\n"},
                    // The fourth code of the second mode, '000'.
                    MvModeCase{"IntensityCompensationFourthMode", 4, 3,
                               "[7 0xC86464]mvmode = 0001b\n"
                               "[8 0xC86464]mvmode2 = 000b\n"
                               "[8 0xC86464]lumscale = 33\n"
                               "[8 0xC86464]lumshift = 12\n"
                               "[7 0xC86464]mvtab = 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Vc1Picture, ProgressivePFrameWithEveryOptionalField) {
  Vc1Seq seq;
  seq.tfcntrflag = 1;
  seq.pulldown = 1;
  Vc1EntryPoint ep;
  ep.panscan = 1;
  ep.extendedMv = 1;
  ep.dquant = 1;
  ep.vstransform = 1;
  Vc1Picture p = Frame(Ptype_P);
  p.tfcntr = 77;
  p.rptfrm = 1;  // two pan-scan windows
  p.pspresent = 1;
  p.psHoffset[1] = 100;
  p.psHeight[1] = 288;
  p.layer[0].mvrange = 2;
  p.layer[0].mvtab = 3;
  p.layer[0].cbptab = 1;
  p.layer[0].dquantfrm = 1;
  p.layer[0].dqprofile = 2;
  p.layer[0].dqsbedge = 3;
  p.layer[0].pqdiff = 1;
  p.layer[0].ttmbf = 1;
  p.layer[0].ttfrm = 2;
  p.layer[0].transdctab = 1;
  Vc1Picture i = Frame(Ptype_I);
  i.rptfrm = 0;
  Vc1Stream stream(seq, ep, {i, p});
  EXPECT_EQ(From(Layout(stream.Picture(1), true), "[7 0xC86464]ptype"),
            "[7 0xC86464]ptype = 0\n"
            "[7 0xC86464]tfcntr = 77\n"
            "[7 0xC86464]rptfrm = 1\n"
            "[7 0xC86464]pspresent = 1\n"
            "[8 0xC86464]pshoffset[0] = 0\n"
            "[8 0xC86464]psvoffset[0] = 0\n"
            "[8 0xC86464]pswidth[0] = 0\n"
            "[8 0xC86464]psheight[0] = 0\n"
            "[8 0xC86464]pshoffset[1] = 100\n"
            "[8 0xC86464]psvoffset[1] = 0\n"
            "[8 0xC86464]pswidth[1] = 0\n"
            "[8 0xC86464]psheight[1] = 288\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[7 0xC86464]mvrange = 2\n"
            "[7 0xC86464]mvmode = 1b\n"
            "[7 0xC86464]mvtab = 3\n"
            "[7 0xC86464]cbptab = 1\n"
            "[8 0x6464C8]VOPDQUANT():\n"
            "[8 0xC86464]dquantfrm = 1\n"
            "[9 0xC86464]dqprofile = 2\n"
            "[9 0xC86464]dqsbedge = 3\n"
            "[9 0xC86464]pqdiff = 1\n"
            "[7 0xC86464]ttmbf = 1\n"
            "[8 0xC86464]ttfrm = 2\n"
            "[7 0xC86464]transacfrm = 0\n"
            "[7 0xC86464]transdctab = 1\n");
}

TEST(Vc1Picture, ProgressiveBFrameShowsItsFractionBeforeTheQuantiser) {
  Vc1Seq seq;
  seq.tfcntrflag = 1;
  Vc1Picture b = Frame(Ptype_B);
  b.tfcntr = 3;
  b.bfraction = 2;
  b.layer[0].mvmode = 1;
  Vc1Stream stream(seq, {}, {Frame(Ptype_I), b});
  EXPECT_EQ(From(Layout(stream.Picture(1), true), "[7 0xC86464]ptype"),
            "[7 0xC86464]ptype = 2\n"
            "[7 0xC86464]m_tfcntr = 3\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]bfraction = 2\n"
            "[7 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[7 0xC86464]mvmode = 1\n"
            "[7 0xC86464]mvtab = 0\n"
            "[7 0xC86464]cbptab = 0\n"
            "[7 0xC86464]transacfrm = 0\n"
            "[7 0xC86464]transdctab = 0\n");
}

TEST(Vc1Picture, FrameInterlacedBShowsItsFractionAfterPostProcessing) {
  Vc1Seq seq = Interlaced();
  seq.postprocflag = 1;
  seq.pulldown = 1;
  Vc1EntryPoint ep;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  Vc1Picture b = Frame(Ptype_B, 2);
  b.bfraction = 4;
  b.tff = 1;
  b.rff = 1;
  b.uvsamp = 1;
  b.layer[0].postproc = 1;
  b.layer[0].dmvrange = 6;
  b.layer[0].intcomp = 1;
  b.layer[0].mbmodetab = 2;
  b.layer[0].cbptab = 5;
  b.layer[0].twomvbptab = 1;
  b.layer[0].fourmvbptab = 3;
  Vc1Stream stream(seq, ep, {Frame(Ptype_I, 2), b});
  EXPECT_EQ(From(Layout(stream.Picture(1), true), "[7 0xC86464]fcm"),
            "[7 0xC86464]fcm = 2 (Frame-interlace)\n"
            "[7 0xC86464]ptype = 2\n"
            "[7 0xC86464]tff = 1\n"
            "[7 0xC86464]rff = 1\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]uvsamp = 1\n"
            "[7 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[7 0xC86464]postproc = 1\n"
            "[7 0xC86464]bfraction = 4\n"
            "[7 0xC86464]mvrange = 0\n"
            "[7 0xC86464]dmvrange = 6\n"
            "[7 0xC86464]intcomp = 1\n"
            "[7 0xC86464]mbmodetab = 2\n"
            "[7 0xC86464]mvtab = 0\n"
            "[7 0xC86464]cbptab = 5\n"
            "[7 0xC86464]2mvbptab = 1\n"
            "[7 0xC86464]4mvbptab = 3\n"
            "[7 0xC86464]transacfrm = 0\n"
            "[7 0xC86464]transdctab = 0\n");
}

TEST(Vc1Picture, FrameInterlacedPShowsItsFourVectorSwitchAndIntensityCompensation) {
  Vc1Picture p = Frame(Ptype_P, 2);
  p.layer[0].fourmvswitch = 1;
  p.layer[0].intcomp = 1;
  p.layer[0].lumscale = 10;
  p.layer[0].lumshift = 20;
  p.layer[0].twomvbptab = 2;
  p.layer[0].fourmvbptab = 1;
  Vc1Stream stream(Interlaced(), {}, {Frame(Ptype_I), p});
  EXPECT_EQ(From(Layout(stream.Picture(1), true), "[8 0xC86464]halfqp"),
            "[8 0xC86464]halfqp = 0\n"
            "[7 0xC86464]4mvswitch = 1\n"
            "[7 0xC86464]intcomp = 1\n"
            "[8 0xC86464]lumscale = 10\n"
            "[8 0xC86464]lumshift = 20\n"
            "[7 0xC86464]mbmodetab = 0\n"
            "[7 0xC86464]mvtab = 0\n"
            "[7 0xC86464]cbptab = 0\n"
            "[7 0xC86464]2mvbptab = 2\n"
            "[8 0xC86464]4mvbptab = 1\n"
            "[7 0xC86464]transacfrm = 0\n"
            "[7 0xC86464]transdctab = 0\n");
}

// A progressive picture of an interlaced sequence is read, and shown, with
// the progressive syntax.
TEST(Vc1Picture, ProgressivePictureOfAnInterlacedSequenceShowsTheProgressiveSyntax) {
  Vc1Seq seq = Interlaced();
  seq.finterpflag = 1;
  Vc1EntryPoint ep;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  Vc1Picture p = Frame(Ptype_P, 0);
  p.interpfrm = 1;
  p.layer[0].dmvrange = 2;
  p.layer[0].mvmode = 2;
  Vc1Stream stream(seq, ep, {Frame(Ptype_I), p});
  EXPECT_EQ(From(Layout(stream.Picture(1), true), "[7 0xC86464]fcm"),
            "[7 0xC86464]fcm = 0 (Progressive)\n"
            "[7 0xC86464]ptype = 0\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]uvsamp = 0\n"
            "[7 0xC86464]interpfrm = 1\n"
            "[7 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[7 0xC86464]mvrange = 0\n"
            "[7 0xC86464]dmvrange = 2\n"
            "[7 0xC86464]mvmode = 001b\n"
            "[7 0xC86464]mvtab = 0\n"
            "[7 0xC86464]cbptab = 0\n"
            "[7 0xC86464]transacfrm = 0\n"
            "[7 0xC86464]transdctab = 0\n");
}

TEST(Vc1Picture, ClosedFramesShowTheirCodingModeAndTypeOnly) {
  Vc1Stream progressive({}, {}, {Frame(Ptype_P), Frame(Ptype_I)});
  EXPECT_EQ(Text(progressive.Picture(0), false).substr(11), "Picture Layer - P Frame \nptype = 0 \n");
  Vc1Stream interlaced(Interlaced(), {}, {Frame(Ptype_I, 2)});
  EXPECT_EQ(Text(interlaced.Picture(0), false).substr(11),
            "Picture Layer - I Frame \n"
            "fcm = 2 (Frame-interlace) \n"
            "ptype = 6 \n");
}

TEST(Vc1Picture, SkippedPicturesShowTheirTypeAndTiming) {
  Vc1Seq seq;
  seq.tfcntrflag = 1;
  Vc1Picture skipped = Frame(Ptype_Skipped);
  skipped.tfcntr = 9;
  Vc1Stream stream(seq, {}, {Frame(Ptype_I), skipped});
  EXPECT_EQ(Text(stream.Picture(1), true).substr(11),
            "Picture Layer - Skipped Frame \n"
            "ptype = 15 \n");
}

struct DquantCase {
  const char* name;
  uint32_t dquant;  // of the entry point
  uint32_t dquantfrm, dqprofile, dqbilevel, dqdbedge, pqdiff;
  std::string block;  // from VOPDQUANT() on, up to transacfrm
};

class Vc1Vopdquant : public testing::TestWithParam<DquantCase> {};

TEST_P(Vc1Vopdquant, ShowsTheQuantiserSettingsTheEntryPointAllows) {
  const DquantCase& c = GetParam();
  Vc1EntryPoint ep;
  ep.dquant = c.dquant;
  Vc1Picture p = Frame(Ptype_P);
  p.layer[0].dquantfrm = c.dquantfrm;
  p.layer[0].dqprofile = c.dqprofile;
  p.layer[0].dqbilevel = c.dqbilevel;
  p.layer[0].dqdbedge = c.dqdbedge;
  p.layer[0].pqdiff = c.pqdiff;
  p.layer[0].abspq = 31;
  Vc1Stream stream({}, ep, {Frame(Ptype_I), p});
  const std::string layout = Layout(stream.Picture(1), true);
  const std::string from = From(layout, "[7 0xC86464]cbptab = 0\n").substr(23);
  EXPECT_EQ(from.substr(0, from.find("[7 0xC86464]transacfrm")), c.block) << layout;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Vc1Vopdquant,
    testing::Values(DquantCase{"NoneWithoutDquant", 0, 1, 3, 1, 0, 7, ""},
                    DquantCase{"FrameQuantiserUnchanged", 1, 0, 0, 0, 0, 0,
                               "[8 0x6464C8]VOPDQUANT():\n[8 0xC86464]dquantfrm = 0\n"},
                    DquantCase{"AllMacroblocksOneLevel", 1, 1, 3, 0, 0, 0,
                               "[8 0x6464C8]VOPDQUANT():\n"
                               "[8 0xC86464]dquantfrm = 1\n"
                               "[9 0xC86464]dqprofile = 3\n"
                               "[9 0xC86464]dqbilevel = 0\n"},
                    DquantCase{"AllMacroblocksTwoLevels", 1, 1, 3, 1, 0, 7,
                               "[8 0x6464C8]VOPDQUANT():\n"
                               "[8 0xC86464]dquantfrm = 1\n"
                               "[9 0xC86464]dqprofile = 3\n"
                               "[9 0xC86464]dqbilevel = 1\n"
                               "[9 0xC86464]pqdiff = 7\n"
                               "[10 0xC86464]abspq = 31\n"},
                    DquantCase{"DoubleEdges", 1, 1, 1, 0, 2, 3,
                               "[8 0x6464C8]VOPDQUANT():\n"
                               "[8 0xC86464]dquantfrm = 1\n"
                               "[9 0xC86464]dqprofile = 1\n"
                               "[9 0xC86464]dqdbedge = 2\n"
                               "[9 0xC86464]pqdiff = 3\n"},
                    DquantCase{"EveryMacroblock", 2, 0, 0, 0, 0, 7,
                               "[8 0x6464C8]VOPDQUANT():\n"
                               "[8 0xC86464]pqdiff = 7\n"
                               "[9 0xC86464]m_abspq = 31\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- field pairs

TEST(Vc1FieldPair, IAndPFieldsEachShowTheirOwnBlock) {
  Vc1Seq seq = Interlaced();
  seq.postprocflag = 1;
  Vc1EntryPoint ep;
  ep.refdistFlag = 1;
  ep.extendedMv = 1;
  ep.quantizer = 1;
  ep.vstransform = 1;
  Vc1Picture p = FieldPair(1);
  p.refdist = 2;
  p.layer[0].pqindex = 3;
  p.layer[0].transacfrm2 = 3;
  p.layer[1].pqindex = 20;
  p.layer[1].numref = 0;
  p.layer[1].reffield = 1;
  p.layer[1].mvrange = 6;
  p.layer[1].mvmode = 4;
  p.layer[1].mvmode2 = 3;  // mixed MV at PQUANT 20: 4MVBPTAB follows
  p.layer[1].intcompfield = 0;
  p.layer[1].lumscale = 1;
  p.layer[1].lumshift = 2;
  p.layer[1].lumscale2 = 3;
  p.layer[1].lumshift2 = 4;
  p.layer[1].mbmodetab = 5;
  p.layer[1].fourmvbptab = 2;
  p.layer[1].ttmbf = 1;
  p.layer[1].ttfrm = 1;
  Vc1Stream stream(seq, ep, {p});
  ASSERT_EQ(stream.Pictures(), 1);
  EXPECT_EQ(Layout(stream.Picture(), true),
            "[0 0x000000]0x00000012[0 0xB4B4B4]Picture Layer - I / P\n"
            "[7 0xC86464]fcm = 3 (Field-interlace)\n"
            "[7 0xC86464]fptype = 1\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]uvsamp = 0\n"
            "[7 0xC86464]refdist = 2\n"
            "[8 0x6464C8]FIELD 1 ():\n"
            "[8 0xC86464]pqindex = 3\n"
            "[8 0xC86464]halfqp = 0\n"
            "[8 0xC86464]pquantizer = 0\n"
            "[8 0xC86464]postproc = 0\n"
            "[8 0xC86464]transacfrm = 0\n"
            "[8 0xC86464]transacfrm2 = 3\n"
            "[8 0xC86464]transdctab = 0\n"
            "[8 0x6464C8]FIELD 2 ():\n"
            "[8 0xC86464]pqindex = 20\n"
            "[8 0xC86464]pquantizer = 0\n"
            "[8 0xC86464]postproc = 0\n"
            "[8 0xC86464]numref = 0\n"
            "[9 0xC86464]reffield = 1\n"
            "[8 0xC86464]mvrange = 6\n"
            "[8 0xC86464]mvmode = 0001b\n"
            "[9 0xC86464]mvmode2 = 000b\n"
            "[9 0xC86464]intcompfield = 1b\n"
            "[9 0xC86464]lumscale1 = 1\n"
            "[9 0xC86464]lumshift1 = 2\n"
            "[9 0xC86464]lumscale2 = 3\n"
            "[9 0xC86464]lumshift2 = 4\n"
            "[8 0xC86464]mbmodetab = 5\n"
            "[8 0xC86464]mvtab = 0\n"
            "[8 0xC86464]cbptab = 0\n"
            "[9 0xC86464]4mvbptab = 2\n"
            "[8 0xC86464]ttmbf = 1\n"
            "[9 0xC86464]ttfrm = 1\n"
            "[8 0xC86464]transacfrm = 0\n"
            "[8 0xC86464]transacfrm2 = 0\n"
            "[8 0xC86464]transdctab = 0\n");
  // Closed: the frame-level lines up to rndctrl.
  EXPECT_EQ(Text(stream.Picture(), false).substr(11),
            "Picture Layer - I / P \n"
            "fcm = 3 (Field-interlace) \n"
            "fptype = 1 \n"
            "rndctrl = 0 \n");
}

TEST(Vc1FieldPair, BFieldsShowTheirModeCodeFractionAndTransformTable) {
  Vc1Seq seq = Interlaced();
  seq.tfcntrflag = 1;
  Vc1EntryPoint ep;
  ep.overlap = 1;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  Vc1Picture p = FieldPair(5);  // B / BI
  p.tfcntr = 4;
  p.bfraction = 3;
  p.layer[0].mvrange = 2;
  p.layer[0].dmvrange = 7;
  p.layer[0].mvmode = 1;  // mixed MV at PQUANT 5
  p.layer[0].fourmvbptab = 3;
  p.layer[1].condover = 2;
  Vc1Stream stream(seq, ep, {p});
  ASSERT_EQ(stream.Pictures(), 1);
  EXPECT_EQ(From(Layout(stream.Picture(), true), "[7 0xC86464]fptype"),
            "[7 0xC86464]fptype = 5\n"
            "[7 0xC86464]tfcntr = 4\n"
            "[7 0xC86464]rndctrl = 0\n"
            "[7 0xC86464]uvsamp = 0\n"
            "[7 0xC86464]bfraction = 3\n"
            "[8 0x6464C8]FIELD 1 ():\n"
            "[8 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[8 0xC86464]mvrange = 2\n"
            "[8 0xC86464]dmvrange = 7\n"
            "[8 0xC86464]mvmode = 01b\n"
            "[8 0xC86464]mbmodetab = 0\n"
            "[8 0xC86464]mvtab = 0\n"
            "[8 0xC86464]cbptab = 0\n"
            "[8 0xC86464]4mvbptab = 3\n"
            "[8 0xC86464]transacfrm = 0\n"
            "[8 0xC86464]transacfrm2 = 0\n"
            "[8 0xC86464]m_transdctab = 0\n"
            "[8 0x6464C8]FIELD 2 ():\n"
            "[8 0xC86464]pqindex = 5\n"
            "[8 0xC86464]halfqp = 0\n"
            "[8 0xC86464]condover = 2\n"
            "[8 0xC86464]transacfrm = 0\n"
            "[8 0xC86464]transacfrm2 = 0\n"
            "[8 0xC86464]transdctab = 0\n");
}

// A B field's fourth mode is '000', not the P field's '0000'.
TEST(Vc1FieldPair, BFieldModeCodesAreThoseOfTheSecondModeTable) {
  Vc1Picture p = FieldPair(4);
  p.layer[0].mvmode = 3;
  p.layer[1].mvmode = 2;
  Vc1Stream stream(Interlaced(), {}, {p});
  const std::string layout = Layout(stream.Picture(), true);
  EXPECT_NE(layout.find("[8 0xC86464]mvmode = 000b\n"), std::string::npos) << layout;
  EXPECT_NE(layout.find("[8 0xC86464]mvmode = 001b\n"), std::string::npos) << layout;
}

TEST(Vc1FieldPair, ASecondFieldTheLibraryDidNotReachIsNotShown) {
  Vc1Picture p = FieldPair(0);
  p.secondField = false;
  Vc1Stream stream(Interlaced(), {}, {p});
  ASSERT_EQ(stream.Pictures(), 1);
  const std::string layout = Layout(stream.Picture(), true);
  EXPECT_NE(layout.find("FIELD 1 ():"), std::string::npos);
  EXPECT_EQ(layout.find("FIELD 2 ():"), std::string::npos);
}

// ---------------------------------------------------------------- the headers a unit was read with

TEST(Vc1Context, APictureKeepsTheSequenceLayerItWasReadWith) {
  const Vc1Seq progressive;
  const Vc1Seq interlaced = Interlaced();
  const Vc1EntryPoint ep;
  ParsedStream parsed(spl_test::Concat({spl_test::Vc1StreamBytes(progressive, ep, {Frame(Ptype_I)}),
                                        spl_test::Vc1SequenceBytes(interlaced),
                                        spl_test::Vc1PictureBytes(interlaced, ep, Frame(Ptype_I, 2))}));
  const auto pictures = parsed.All<CVC1HdrPictureLayerElement>();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(Text(*pictures[0], false).find("fcm"), std::string::npos);
  EXPECT_NE(Text(*pictures[1], false).find("fcm = 2 (Frame-interlace)"), std::string::npos);
  // The entry point stays current across the new sequence layer.
  EXPECT_EQ(pictures[0]->context->entryPoint, pictures[1]->context->entryPoint);
  EXPECT_NE(pictures[0]->context->sequenceLayer, pictures[1]->context->sequenceLayer);
}

TEST(Vc1Context, AnEntryPointKeepsTheHrdOfItsSequence) {
  Vc1Seq withHrd;
  withHrd.hrd = 1;
  withHrd.hrdRates = {1, 2};
  withHrd.hrdBuffers = {3, 4};
  Vc1EntryPoint full;
  full.hrdFullness = {5, 6};
  const Vc1Seq plain;
  const Vc1EntryPoint ep;
  ParsedStream parsed(spl_test::Concat({spl_test::Vc1StreamBytes(withHrd, full, {Frame(Ptype_I)}),
                                        spl_test::Vc1StreamBytes(plain, ep, {Frame(Ptype_I)})}));
  const auto entries = parsed.All<CVC1HdrEntryPointElement>();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(Text(*entries[0], true).find("hrd_fullness[1] = 6"), std::string::npos);
  EXPECT_EQ(Text(*entries[1], true).find("hrd_fullness"), std::string::npos);
  // Pictures share their entry point's pair.
  const auto pictures = parsed.All<CVC1HdrPictureLayerElement>();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0]->context, entries[0]->context);
  EXPECT_EQ(pictures[1]->context, entries[1]->context);
}

// ---------------------------------------------------------------- carried in a program stream

TEST(Vc1InProgramStream, DescribesEveryHeaderAsTheBareStreamDoes) {
  Vc1Seq seq = Interlaced();
  seq.hrd = 1;
  seq.hrdRates = {7};
  seq.hrdBuffers = {8};
  Vc1EntryPoint ep;
  ep.hrdFullness = {9};
  std::vector<Vc1Picture> pictures;
  for (uint32_t i = 0; i < 24; ++i) {
    Vc1Picture p = i % 3 == 0 ? FieldPair(i % 8) : Frame(i % 2 ? Ptype_P : Ptype_B, 2);
    p.macroblockBytes = 300;
    pictures.push_back(p);
  }
  const std::vector<uint8_t> es = spl_test::Vc1StreamBytes(seq, ep, pictures);
  std::vector<uint8_t> file;
  for (size_t at = 0; at < es.size(); at += 500) {
    const std::vector<uint8_t> payload(es.begin() + static_cast<std::ptrdiff_t>(at),
                                       es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + 500)));
    file = spl_test::Concat({file, spl_test::PackHeader(static_cast<int64_t>(at)), spl_test::PesPacket(0xFD, payload)});
  }
  const auto texts = [](const ParsedStream& parsed) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < parsed.store.Count(); ++i) {
      const int32_t kind = parsed.store.GetKind(i);
      if (kind == kKindVC1EntryPoint || kind == kKindVC1PictureLayer || kind == kKindVC1SequenceLayer)
        out.push_back(Text(*parsed.store.GetElement(i), true).substr(11));
    }
    return out;
  };
  ParsedStream bare(es);
  ParsedStream carried(file);
  const std::vector<std::string> expected = texts(bare);
  ASSERT_EQ(expected.size(), 2u + 24u);
  EXPECT_EQ(texts(carried), expected);
}

}  // namespace
