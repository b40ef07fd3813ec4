// VC-1 pictures, from streams built bit by bit (no encoder writes VC-1):
// pictures and field pairs of every frame coding mode and type, their exact
// texts, colours and indents, closed and open; values beyond the tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/model/element_kind.h"
#include "analyser/model/tests/parsed_stream.h"
#include "analyser/model/tests/vc1_stream.h"
#include "analyser/model/vc1_elements.h"
#include "spl/tests/vc1_builder.h"

namespace {

using namespace SPL_VC1;
using model_test::FieldPair;
using model_test::Frame;
using model_test::From;
using model_test::Interlaced;
using model_test::Layout;
using model_test::ParsedStream;
using model_test::Text;
using model_test::Vc1Stream;
using spl_test::Vc1EntryPoint;
using spl_test::Vc1Picture;
using spl_test::Vc1Seq;

// ---------------------------------------------------------------- picture titles

struct TitleCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // or underscores.
  const char* name;
  // Frame-interlaced pictures and field pairs need an interlaced sequence, as a progressive one
  // has no field for the frame coding mode.
  Vc1Seq seq;
  Vc1Picture picture;
  const char* title;
  // A COLORREF keeps red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
  COLORREF colour;
};

class Vc1Title : public testing::TestWithParam<TitleCase> {};

// Looks at the runs of the first line directly instead of going through Layout, so that the title
// and its colour are checked apart from the address.
TEST_P(Vc1Title, NamesThePictureOrFieldPairInItsColour) {
  Vc1Stream stream(GetParam().seq, {}, {GetParam().picture});
  ASSERT_EQ(stream.Pictures(), 1);
  CTextBlock block;
  stream.Picture().Describe(block);
  const auto& runs = block.Lines()[0].Runs();
  // Run 0 is the address and run 1 the title. The assertion keeps runs[1] within bounds.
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

// Uses pictures made by hand, which can hold type values that have no name.
TEST(Vc1Picture, TypesOutsideTheTableReadUnknown) {
  VC1HdrSequenceLayer seq;
  seq.profile = Profile_Advanced;
  // A picture element is given a sequence layer and an entry point along with its own header,
  // since they decide which of its lines are shown.
  auto context = std::make_shared<VC1Context>(
      VC1Context{std::make_shared<VC1HdrSequenceLayer>(seq), std::make_shared<VC1HdrEntryPoint>()});
  VC1HdrPictureLayer p;
  // The named types are 0 for P, 2 for B, 6 for I, 14 for BI and 15 for skipped, so 5 matches
  // none. Even the open text then stops after the ptype line.
  p.ptype = 5;
  EXPECT_EQ(Layout(CVC1HdrPictureLayerElement(0, context, p), true),
            "[0 0x000000]0x00000000[0 0x646464]Picture Layer - Unknown Frame\n"
            "[7 0xC86464]ptype = 5\n");
  // With field interlacing the title comes from fptype and no longer from ptype, so the 5 set
  // above has no part in it.
  p.fcm = Fcm_FieldInterlace;
  // Pair types run from 0 to 7, so 9 is outside them.
  p.fptype = 9;
  // The first 36 characters are exactly the title line with its line break: 11 for the address and
  // its space, 25 for the rest. The word Frame is absent because this is a field pair.
  EXPECT_EQ(Text(CVC1HdrPictureLayerElement(0, context, p), false).substr(0, 36),
            "0x00000000 Picture Layer - Unknown \n");
}

// ---------------------------------------------------------------- frame pictures

TEST(Vc1Picture, ProgressiveIFrameClosedAndOpen) {
  Vc1Stream stream({}, {}, {Frame(Ptype_I)});
  EXPECT_EQ(Text(stream.Picture(), false),
            "0x00000012 Picture Layer - I Frame \n"
            "ptype = 6 \n");
  // The line halfqp is one deeper than pqindex because it depends on it: it is there for small
  // values such as 5 and missing for 12 or 20 in the tests below. The address 0x12 is 18, the 11
  // bytes of the sequence layer plus 7 of the entry point.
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
  // With dquant 2 the quantiser block goes straight to pqdiff, with no dquantfrm line before it.
  ep.dquant = 2;
  Vc1Picture p = Frame(Ptype_BI);
  p.interpfrm = 1;
  p.layer[0].pqindex = 12;  // explicit quantizer: PQUANT 12, no HALFQP, no CONDOVER
  p.layer[0].pquantizer = 1;
  p.layer[0].postproc = 2;
  p.layer[0].transacfrm = 2;
  // A pqdiff of 7 is the escape value that makes an absolute quantiser follow, so abspq is read
  // and shown. With any smaller value it would be left out.
  p.layer[0].pqdiff = 7;
  p.layer[0].abspq = 9;
  // The second picture keeps the default pqindex of 5 under the same headers, to show the lines
  // that the first one's larger quantiser suppresses.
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
  // An index into the table of mode codes and not the code itself: 2 is shown as 001b.
  uint32_t mvmode;
  // Matters only when mvmode is 4, intensity compensation, where a second code gives the actual
  // motion vector mode.
  uint32_t mvmode2;
  std::string lines;  // from the mvmode line to mvtab
};

class Vc1ProgressiveP : public testing::TestWithParam<MvModeCase> {};

// Checks that the mode is shown as the bits that stood in the stream, with their leading zeros, as
// codes of different length would otherwise look alike.
TEST_P(Vc1ProgressiveP, ShowsTheMotionVectorModeCodeThatWasRead) {
  Vc1Picture p = Frame(Ptype_P);
  p.layer[0].mvmode = GetParam().mvmode;
  p.layer[0].mvmode2 = GetParam().mvmode2;
  // Both luminance values are set in every case, yet they may appear only with mode 4. The other
  // cases thus prove that they stay hidden.
  p.layer[0].lumscale = 33;
  p.layer[0].lumshift = 12;
  Vc1Stream stream({}, {}, {Frame(Ptype_I), p});
  const std::string layout = Layout(stream.Picture(1), true);
  const std::string from = From(layout, "[7 0xC86464]mvmode");
  // Cuts the text just before cbptab. If that line were missing, the whole remainder would be
  // compared and the test would fail.
  EXPECT_EQ(from.substr(0, from.find("[7 0xC86464]cbptab")), GetParam().lines) << layout;
}

// Codes do not follow the order of the indexes: 3 is 0000b and 4 is 0001b. The second mode has a
// table of its own, in which index 3 is the three-bit 000b, one zero shorter than the first mode's
// 0000b.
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

// Turns on the optional parts of a progressive P frame together, to fix the order of their lines
// as well as their presence.
TEST(Vc1Picture, ProgressivePFrameWithEveryOptionalField) {
  Vc1Seq seq;
  seq.tfcntrflag = 1;
  // In a progressive sequence pulldown brings a repeat count, rptfrm. In an interlaced one it
  // brings tff and rff instead, as the frame-interlaced B test below shows.
  seq.pulldown = 1;
  Vc1EntryPoint ep;
  ep.panscan = 1;
  ep.extendedMv = 1;
  ep.dquant = 1;
  ep.vstransform = 1;
  Vc1Picture p = Frame(Ptype_P);
  p.tfcntr = 77;
  // The number of windows is the repeat count plus one, here 1 + 1 = 2.
  p.rptfrm = 1;  // two pan-scan windows
  p.pspresent = 1;
  // Only the second window gets values other than zero, so a mix-up of the two indexes would show
  // in the text.
  p.psHoffset[1] = 100;
  p.psHeight[1] = 288;
  p.layer[0].mvrange = 2;
  p.layer[0].mvtab = 3;
  p.layer[0].cbptab = 1;
  p.layer[0].dquantfrm = 1;
  // The profile decides which line comes next: 2 asks for a single edge and shows dqsbedge, while
  // 1 would show dqdbedge.
  p.layer[0].dqprofile = 2;
  p.layer[0].dqsbedge = 3;
  // Below the escape value 7, so no abspq line follows.
  p.layer[0].pqdiff = 1;
  // Setting ttmbf fixes the transform type for the whole frame, which is why ttfrm appears one
  // level below it. Both depend on vstransform in the entry point.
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

// Fixes the place of bfraction in a progressive B frame, between rndctrl and pqindex.
// Frame-interlaced B frames have it after the quantiser fields.
TEST(Vc1Picture, ProgressiveBFrameShowsItsFractionBeforeTheQuantiser) {
  Vc1Seq seq;
  seq.tfcntrflag = 1;
  Vc1Picture b = Frame(Ptype_B);
  b.tfcntr = 3;
  b.bfraction = 2;
  // Shown as the plain number 1, where a P frame would show the code 01b for the same index.
  b.layer[0].mvmode = 1;
  Vc1Stream stream(seq, {}, {Frame(Ptype_I), b});
  // The labels are compared letter for letter, and the frame counter of a B frame reads m_tfcntr
  // where a P frame has tfcntr.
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

// Frame-interlaced B frames have no mvmode line. Their motion is described by intcomp, mbmodetab
// and the block pattern tables instead.
TEST(Vc1Picture, FrameInterlacedBShowsItsFractionAfterPostProcessing) {
  Vc1Seq seq = Interlaced();
  seq.postprocflag = 1;
  seq.pulldown = 1;
  Vc1EntryPoint ep;
  ep.extendedMv = 1;
  // Needed for the dmvrange line. With extendedMv alone, mvrange would be the only range shown.
  ep.extendedDmv = 1;
  Vc1Picture b = Frame(Ptype_B, 2);
  b.bfraction = 4;
  b.tff = 1;
  b.rff = 1;
  b.uvsamp = 1;
  b.layer[0].postproc = 1;
  b.layer[0].dmvrange = 6;
  // In a B frame intcomp stands alone: no lumscale or lumshift lines follow it, unlike in the P
  // frame of the next test.
  b.layer[0].intcomp = 1;
  b.layer[0].mbmodetab = 2;
  b.layer[0].cbptab = 5;
  b.layer[0].twomvbptab = 1;
  // A B frame shows this table at the same indent as the others, because no switch governs it. In
  // a P frame it is one deeper, below 4mvswitch.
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
  // Allows four motion vectors per macroblock, and with them the 4mvbptab line. With the switch at
  // 0 the table is not in the stream.
  p.layer[0].fourmvswitch = 1;
  // Here intcomp opens the two luminance lines, one indent deeper.
  p.layer[0].intcomp = 1;
  p.layer[0].lumscale = 10;
  p.layer[0].lumshift = 20;
  p.layer[0].twomvbptab = 2;
  p.layer[0].fourmvbptab = 1;
  Vc1Stream stream(Interlaced(), {}, {Frame(Ptype_I), p});
  // The comparison starts at halfqp, as the lines before it are covered elsewhere. There is no
  // mvrange line because the default entry point leaves extended_mv off.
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
  // The interlaced sequence accounts for the fcm and uvsamp lines, and finterpflag for interpfrm,
  // which is a line of progressive pictures.
  Vc1Seq seq = Interlaced();
  seq.finterpflag = 1;
  Vc1EntryPoint ep;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  // The 0 is the frame coding mode, progressive.
  Vc1Picture p = Frame(Ptype_P, 0);
  p.interpfrm = 1;
  p.layer[0].dmvrange = 2;
  // Shown as the bit code 001b, just as in a progressive sequence. A frame-interlaced P would have
  // 4mvswitch and mbmodetab here instead.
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
  // Skips the 11 characters of address and space, so the text does not depend on where the picture
  // lies.
  EXPECT_EQ(Text(progressive.Picture(0), false).substr(11), "Picture Layer - P Frame \nptype = 0 \n");
  Vc1Stream interlaced(Interlaced(), {}, {Frame(Ptype_I, 2)});
  // The fcm line is added because the sequence is interlaced. In the progressive stream above the
  // closed text goes from the title straight to ptype.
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
  // Even the open text of a skipped picture ends at ptype, with none of the quantiser or motion
  // lines.
  EXPECT_EQ(Text(stream.Picture(1), true).substr(11),
            "Picture Layer - Skipped Frame \n"
            "ptype = 15 \n");
}

struct DquantCase {
  const char* name;
  uint32_t dquant;  // of the entry point
  // Each value counts only under certain others: dqprofile when dquantfrm is 1, dqbilevel when the
  // profile is 3, dqdbedge when it is 1. The builder gets all of them in every case, so a line
  // that should be hidden can be caught.
  uint32_t dquantfrm, dqprofile, dqbilevel, dqdbedge, pqdiff;
  std::string block;  // from VOPDQUANT() on, up to transacfrm
};

class Vc1Vopdquant : public testing::TestWithParam<DquantCase> {};

// Runs one P frame per case and compares just the lines between cbptab and transacfrm, where the
// quantiser block belongs.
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
  // The same in all cases, and visible only in those whose pqdiff is 7 and is itself shown.
  p.layer[0].abspq = 31;
  Vc1Stream stream({}, ep, {Frame(Ptype_I), p});
  const std::string layout = Layout(stream.Picture(1), true);
  // The 23 characters removed are the cbptab line with its indent, colour and line break, which
  // leaves the text right after it. If that line changes, this number has to change too.
  const std::string from = From(layout, "[7 0xC86464]cbptab = 0\n").substr(23);
  // When the block is absent, transacfrm follows at once and the result is an empty string, as the
  // case without dquant expects.
  EXPECT_EQ(from.substr(0, from.find("[7 0xC86464]transacfrm")), c.block) << layout;
}

// With dquant 0 nothing is shown, whatever the other values are. With dquant 1 and profile 3,
// bilevel 0 ends the block before pqdiff, while bilevel 1 goes on to pqdiff 7 and so to abspq 31.
// With dquant 2 the dquantfrm value is ignored, and the label reads m_abspq.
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
  // Shown once for the whole pair, before the first field, and only because refdistFlag is set in
  // the entry point.
  p.refdist = 2;
  p.layer[0].pqindex = 3;
  p.layer[0].transacfrm2 = 3;
  // The two fields have separate quantisers. Field 1 with 3 shows halfqp, and field 2 with 20 does
  // not.
  p.layer[1].pqindex = 20;
  // A numref of 0 means one reference field, so reffield has to say which one it is and appears a
  // level deeper.
  p.layer[1].numref = 0;
  p.layer[1].reffield = 1;
  p.layer[1].mvrange = 6;
  p.layer[1].mvmode = 4;
  p.layer[1].mvmode2 = 3;  // mixed MV at PQUANT 20: 4MVBPTAB follows
  // Also an index shown as its code: 0 reads 1b and stands for compensation of both fields. That
  // is why two pairs of luminance values follow, labelled 1 and 2.
  p.layer[1].intcompfield = 0;
  p.layer[1].lumscale = 1;
  p.layer[1].lumshift = 2;
  p.layer[1].lumscale2 = 3;
  p.layer[1].lumshift2 = 4;
  p.layer[1].mbmodetab = 5;
  // In the stream only because the motion vector mode is mixed. With another mode in mvmode2 the
  // 4mvbptab line would be gone.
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
  // Overlap smoothing is signalled for BI fields but not for B fields, so condover shows up in
  // field 2 alone although both have a pqindex of 5.
  ep.overlap = 1;
  ep.extendedMv = 1;
  ep.extendedDmv = 1;
  Vc1Picture p = FieldPair(5);  // B / BI
  p.tfcntr = 4;
  // One fraction serves both fields, and it is shown before the first of them.
  p.bfraction = 3;
  p.layer[0].mvrange = 2;
  p.layer[0].dmvrange = 7;
  p.layer[0].mvmode = 1;  // mixed MV at PQUANT 5
  // Shown because the mode above is mixed. In a B field its line is level with the other tables,
  // while a P field has it one deeper.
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
  // Pair type 4 has B fields in both places, so one picture can test two modes.
  Vc1Picture p = FieldPair(4);
  // Index 3 must read 000b. A P field or P frame shows 0000b for the same index.
  p.layer[0].mvmode = 3;
  p.layer[1].mvmode = 2;
  Vc1Stream stream(Interlaced(), {}, {p});
  const std::string layout = Layout(stream.Picture(), true);
  // The label directly before the digits keeps a longer code such as 0000b from matching.
  EXPECT_NE(layout.find("[8 0xC86464]mvmode = 000b\n"), std::string::npos) << layout;
  EXPECT_NE(layout.find("[8 0xC86464]mvmode = 001b\n"), std::string::npos) << layout;
}

TEST(Vc1FieldPair, ASecondFieldTheLibraryDidNotReachIsNotShown) {
  Vc1Picture p = FieldPair(0);
  // Leaves the second field out of the stream, though the picture type still announces a pair.
  p.secondField = false;
  Vc1Stream stream(Interlaced(), {}, {p});
  ASSERT_EQ(stream.Pictures(), 1);
  const std::string layout = Layout(stream.Picture(), true);
  // Both checks are needed: the first proves that the field block is shown at all, so the missing
  // second one is not just an empty description.
  EXPECT_NE(layout.find("FIELD 1 ():"), std::string::npos);
  EXPECT_EQ(layout.find("FIELD 2 ():"), std::string::npos);
}

}  // namespace
