// VC-1 picture headers of every frame and field kind, built bit by bit
// (FFmpeg has no VC-1 encoder; the builder's streams were checked once
// against FFmpeg's VC-1 decoder, which reads the same bitplanes at the same
// places).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spl/tests/vc1_builder.h"
#include "spl/tests/vc1_run.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "spl/vc1/vc1_bitplane.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace SPL_VC1;
using namespace spl_test;

// ---- Picture headers ----

struct PictureCase {
  // One picture with the headers it depends on. The type is what GetPictureType should return, for
  // a field pair the type of the first field. The check is optional and covers elements that the
  // common test does not compare.
  const char* name;
  Vc1Seq seq;
  Vc1EntryPoint ep;
  Vc1Picture picture;
  E_VC1PictureType type;
  std::function<void(const VC1HdrPictureLayer&)> check = nullptr;
};

class Vc1Pictures : public testing::TestWithParam<PictureCase> {};

// Every element of the frame (or of both fields) comes back as written; the
// last ones (transform tables, VOPDQUANT) only do when every bitplane and
// code before them was read to its last bit.
void ExpectLayer(const VC1HdrPictureLayer& p, int f, const Vc1Layer& l) {
  // The comparison includes elements that the picture does not code. Their value in the layer is
  // the default, so a case must leave them alone and the parser must report them as zero.
  // Expectations do not stop at the first mismatch, so the first one listed tends to show where
  // the reading went off.
  SCOPED_TRACE(testing::Message() << "layer " << f);
  EXPECT_EQ(p.pqindex[f], l.pqindex);
  EXPECT_EQ(p.halfqp[f], int32_t(l.halfqp));
  EXPECT_EQ(p.pquantizer[f], int32_t(l.pquantizer));
  EXPECT_EQ(p.postproc[f], l.postproc);
  EXPECT_EQ(p.condover[f], l.condover);
  EXPECT_EQ(p.mvrange[f], l.mvrange);
  EXPECT_EQ(p.dmvrange[f], l.dmvrange);
  EXPECT_EQ(p.numref[f], int32_t(l.numref));
  EXPECT_EQ(p.reffield[f], int32_t(l.reffield));
  EXPECT_EQ(p.mvmode[f], l.mvmode);
  EXPECT_EQ(p.mvmode2[f], l.mvmode2);
  EXPECT_EQ(p.intcomp[f], int32_t(l.intcomp));
  EXPECT_EQ(p.intcompfield[f], l.intcompfield);
  EXPECT_EQ(p.lumscale[f], l.lumscale);
  EXPECT_EQ(p.lumshift[f], l.lumshift);
  EXPECT_EQ(p.lumscale2[f], l.lumscale2);
  EXPECT_EQ(p.lumshift2[f], l.lumshift2);
  EXPECT_EQ(p.mbmodetab[f], l.mbmodetab);
  EXPECT_EQ(p.mvtab[f], l.mvtab);
  EXPECT_EQ(p.cbptab[f], l.cbptab);
  EXPECT_EQ(p.twomvbptab[f], l.twomvbptab);
  EXPECT_EQ(p.fourmvbptab[f], l.fourmvbptab);
  EXPECT_EQ(p.fourmvswitch[f], int32_t(l.fourmvswitch));
  EXPECT_EQ(p.ttmbf[f], int32_t(l.ttmbf));
  EXPECT_EQ(p.ttfrm[f], l.ttfrm);
  EXPECT_EQ(p.transacfrm[f], l.transacfrm);
  EXPECT_EQ(p.transacfrm2[f], l.transacfrm2);
  EXPECT_EQ(p.transdctab[f], int32_t(l.transdctab));
  EXPECT_EQ(p.dquantfrm[f], int32_t(l.dquantfrm));
  EXPECT_EQ(p.dqprofile[f], l.dqprofile);
  EXPECT_EQ(p.dqsbedge[f], l.dqsbedge);
  EXPECT_EQ(p.dqdbedge[f], l.dqdbedge);
  EXPECT_EQ(p.dqbilevel[f], int32_t(l.dqbilevel));
  EXPECT_EQ(p.pqdiff[f], l.pqdiff);
  EXPECT_EQ(p.abspq[f], l.abspq);
}

// Builds a stream of two pictures, runs it through the reader and compares the first header with
// the values it was built from. The case functions below differ in which elements are present, so
// an element read or left out by mistake shows up in those after it.
TEST_P(Vc1Pictures, ReadEveryElementAsWritten) {
  const PictureCase& c = GetParam();
  Vc1Picture next;  // a second picture shows the first one ended where it should
  // Values that differ from the defaults, so that the last two header checks cannot pass on a
  // picture left unread.
  next.layer[0].pqindex = 31;
  next.layer[0].transdctab = 1;
  const auto heard = RunVc1(Vc1StreamBytes(c.seq, c.ep, {c.picture, next}));
  const auto pictures = heard.All<VC1HdrPictureLayer>();
  ASSERT_EQ(pictures.size(), 2u);
  const VC1HdrPictureLayer& p = pictures[0];
  EXPECT_TRUE(p.IsValid());
  EXPECT_EQ(p.GetPictureType(), c.type);
  EXPECT_EQ(p.fcm, c.picture.fcm);
  if (p.fcm == Fcm_FieldInterlace) {
    EXPECT_EQ(p.fptype, c.picture.fptype);
    EXPECT_EQ(p.second_field, c.picture.secondField ? 1 : 0);
    ExpectLayer(p, 0, c.picture.layer[0]);
    // The second layer is compared only if it was written; otherwise its default PQINDEX of 5
    // would be expected from a field that never came.
    if (c.picture.secondField) ExpectLayer(p, 1, c.picture.layer[1]);
  } else {
    EXPECT_EQ(p.ptype, c.picture.ptype);
    // A skipped picture has no quantiser, while the layer in the case still holds the default
    // PQINDEX of 5, so comparing them would fail.
    if (p.ptype != Ptype_Skipped) ExpectLayer(p, 0, c.picture.layer[0]);
  }
  // These belong to the picture, not to a layer, so a field pair has one value of each.
  EXPECT_EQ(p.rndctrl, int32_t(c.picture.rndctrl));
  EXPECT_EQ(p.uvsamp, int32_t(c.picture.uvsamp));
  EXPECT_EQ(p.bfraction, c.picture.bfraction);
  EXPECT_EQ(p.refdist, c.picture.refdist);
  EXPECT_EQ(pictures[1].pqindex[0], 31);
  EXPECT_EQ(pictures[1].transdctab[0], 1);
  if (c.check) c.check(p);
}

// The bits are left empty, so the builder fills the plane with its own pattern.
Vc1Plane Plane(uint32_t imode, uint32_t invert = 0) { return Vc1Plane{imode, invert, {}}; }

// PQINDEX 8 is the highest that still has HALFQP, and its PQUANT of 8 is the highest at which
// CONDOVER is coded.
PictureCase IProgressive() {
  PictureCase c{"ProgressiveIReadsAcpredThenCondoverAndOverflags", {}, {}, {}, PictureType_I};
  c.ep.overlap = 1;
  c.ep.dquant = 1;
  c.picture.ptype = Ptype_I;
  c.picture.rndctrl = 1;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 8;
  l.halfqp = 1;
  // Code 3 says that the overlap choice is made per macroblock, which adds the second plane below.
  // Code 2, as in IFrameInterlace, adds none.
  l.condover = 3;
  l.planes = {Plane(Imode_Norm6), Plane(Imode_Norm2, 1)};
  l.transacfrm = 2;
  l.transacfrm2 = 3;
  l.transdctab = 1;
  l.dquantfrm = 1;
  l.dqprofile = 2;
  l.dqsbedge = 3;
  // A PQDIFF of 7 is the escape that makes ABSPQ follow; with smaller values ABSPQ is absent and
  // must stay 0.
  l.pqdiff = 7;
  l.abspq = 19;
  return c;
}

// With quantizer = 1 in the entry point each picture carries its own PQUANTIZER bit. CONDOVER is
// 2, so no overlap plane comes after the two planes given here.
PictureCase IFrameInterlace() {
  PictureCase c{"FrameInterlacedIReadsFieldtxAndAcpred", {}, {}, {}, PictureType_I};
  c.seq.interlace = 1;
  c.ep.overlap = 1;
  c.ep.quantizer = 1;
  c.picture.fcm = Fcm_FrameInterlace;
  c.picture.uvsamp = 1;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 3;
  l.pquantizer = 1;
  l.condover = 2;
  l.planes = {Plane(Imode_Rowskip), Plane(Imode_Colskip, 1)};
  l.transacfrm = 3;
  return c;
}

// Overlap is on, but CONDOVER is coded only up to PQUANT 8. The implicit quantiser turns PQINDEX
// 12 into 9, so the header goes from the single plane straight to the transform tables.
PictureCase BiProgressive() {
  PictureCase c{"BiPictureWithPostprocAndImplicitQuantiser", {}, {}, {}, PictureType_BI};
  c.seq.postprocflag = 1;
  c.seq.finterpflag = 1;
  c.ep.overlap = 1;
  c.picture.ptype = Ptype_BI;
  c.picture.interpfrm = 1;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 12;  // PQUANT 9: no condover
  l.postproc = 2;
  l.planes = {Plane(Imode_Diff6, 1)};
  l.transacfrm2 = 2;
  c.check = [](const VC1HdrPictureLayer& p) {
    EXPECT_EQ(p.interpfrm, 1);
    EXPECT_EQ(p.pquant[0], 9);
  };
  return c;
}

// With dquant = 2 the header has no DQUANTFRM and starts at PQDIFF, so only pqdiff is set. Its
// value 4 is below the escape 7, hence no ABSPQ. TTFRM is there because TTMBF is 1.
PictureCase PMixedLowQuant() {
  PictureCase c{"ProgressivePMixedMvUpToQuant12", {}, {}, {}, PictureType_P};
  c.ep.extendedMv = 1;
  c.ep.vstransform = 1;
  c.ep.dquant = 2;
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 12;
  l.mvrange = 6;
  l.mvmode = 1;  // '01': mixed MV at PQUANT <= 12
  l.planes = {Plane(Imode_Norm6), Plane(Imode_Rowskip, 1)};
  l.mvtab = 3;
  l.cbptab = 2;
  l.pqdiff = 4;
  l.ttmbf = 1;
  l.ttfrm = 3;
  l.transacfrm = 2;
  l.transdctab = 1;
  return c;
}

// Above PQUANT 12 the same motion vector mode has another code, so the parser must pick the table
// by PQUANT before it can know that two planes follow. PQINDEX 20 stands for PQUANT 17.
PictureCase PMixedHighQuant() {
  PictureCase c{"ProgressivePMixedMvAboveQuant12", {}, {}, {}, PictureType_P};
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 20;
  l.mvmode = 3;  // '0000': mixed MV above PQUANT 12
  l.planes = {Plane(Imode_Diff2), Plane(Imode_Norm2)};
  l.mvtab = 1;
  l.transdctab = 1;
  return c;
}

// MVMODE 4 only announces intensity compensation; the real mode comes in MVMODE2. The parser has
// to look there to see that the mode is mixed and that a plane comes before SKIPMB.
PictureCase PIntensity() {
  PictureCase c{"ProgressivePIntensityCompensationWithMixedMv", {}, {}, {}, PictureType_P};
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 5;
  l.mvmode = 4;
  l.mvmode2 = 1;  // mixed MV
  l.lumscale = 33;
  l.lumshift = 62;
  l.planes = {Plane(Imode_Colskip), Plane(Imode_Norm6, 1)};
  l.cbptab = 3;
  l.transacfrm = 3;
  return c;
}

// MVMODE 2 is not mixed, so one plane is coded. A parser that expected two would take MVTAB and
// the tables after it for plane data.
PictureCase POneMv() {
  PictureCase c{"ProgressivePWithoutMixedMvHasOnlySkipmb", {}, {}, {}, PictureType_P};
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 5;
  l.mvmode = 2;
  l.planes = {Plane(Imode_Norm6)};
  l.mvtab = 2;
  l.transdctab = 1;
  return c;
}

// The picture itself is progressive, but interlace = 1 in the sequence still adds elements such as
// UVSAMP. MVRANGE depends on extendedMv and DMVRANGE on extendedDmv.
PictureCase PProgressiveInInterlacedSequence() {
  PictureCase c{"ProgressivePInAnInterlacedSequenceReadsDmvrange", {}, {}, {}, PictureType_P};
  c.seq.interlace = 1;
  c.ep.extendedMv = 1;
  c.ep.extendedDmv = 1;
  c.picture.ptype = Ptype_P;
  c.picture.uvsamp = 1;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 4;
  l.mvrange = 2;
  l.dmvrange = 7;
  l.mvmode = 1;
  l.planes = {Plane(Imode_Colskip, 1), Plane(Imode_Norm6, 1)};
  l.transdctab = 1;
  return c;
}

PictureCase BProgressive() {
  PictureCase c{"ProgressiveBReadsBfractionDirectAndSkip", {}, {}, {}, PictureType_B};
  c.ep.extendedMv = 1;
  c.ep.dquant = 1;
  c.picture.ptype = Ptype_B;
  // Codes that begin with 111 go on for four more bits: 0x73 is 111 0011. BFrameInterlace uses the
  // short form, where 5 is just 101.
  c.picture.bfraction = 0x73;  // a 7-bit code
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 10;
  l.mvrange = 7;
  l.mvmode = 1;
  l.planes = {Plane(Imode_Colskip), Plane(Imode_Diff2)};
  l.mvtab = 2;
  l.cbptab = 1;
  l.dquantfrm = 1;
  l.dqprofile = 3;
  l.dqbilevel = 0;  // no PQDIFF
  l.transacfrm = 2;
  return c;
}

// FOURMVSWITCH = 1 is what makes FOURMVBPTAB present, and INTCOMP = 1 brings LUMSCALE and
// LUMSHIFT. TTMBF is coded here as 0, so TTFRM does not follow.
PictureCase PFrameInterlace() {
  PictureCase c{"FrameInterlacedPWithFourMvSwitchAndIntensityCompensation", {}, {}, {}, PictureType_P};
  c.seq.interlace = 1;
  c.ep.extendedMv = 1;
  c.ep.extendedDmv = 1;
  c.ep.dquant = 1;
  c.ep.vstransform = 1;
  c.picture.fcm = Fcm_FrameInterlace;
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 9;
  l.mvrange = 2;
  l.dmvrange = 6;
  l.fourmvswitch = 1;
  l.intcomp = 1;
  l.lumscale = 1;
  l.lumshift = 63;
  l.planes = {Plane(Imode_Diff6)};
  l.mbmodetab = 3;
  l.mvtab = 2;
  l.cbptab = 7;
  l.twomvbptab = 1;
  l.fourmvbptab = 3;
  l.dquantfrm = 1;
  // Profile 1 is followed by DQDBEDGE, profile 2 in IProgressive by DQSBEDGE, and profile 3 in
  // BProgressive by DQBILEVEL.
  l.dqprofile = 1;
  l.dqdbedge = 2;
  l.pqdiff = 2;
  l.transacfrm = 3;
  l.transdctab = 1;
  return c;
}

// BFRACTION sits at another place than in a progressive B picture. Unlike the P case, FOURMVBPTAB
// is present here without a FOURMVSWITCH.
PictureCase BFrameInterlace() {
  PictureCase c{"FrameInterlacedBReadsBfractionAfterTheQuantiser", {}, {}, {}, PictureType_B};
  c.seq.interlace = 1;
  c.seq.postprocflag = 1;
  c.ep.extendedMv = 1;
  c.picture.fcm = Fcm_FrameInterlace;
  c.picture.ptype = Ptype_B;
  c.picture.bfraction = 5;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 7;
  l.postproc = 1;
  l.mvrange = 6;
  l.intcomp = 0;
  l.planes = {Plane(Imode_Norm6), Plane(Imode_Rowskip)};
  l.mbmodetab = 2;
  l.mvtab = 1;
  l.cbptab = 5;
  l.twomvbptab = 2;
  l.fourmvbptab = 1;
  l.transdctab = 1;
  return c;
}

PictureCase Skipped() {
  PictureCase c{"SkippedPictureEndsAfterThePulldownElements", {}, {}, {}, PictureType_Skipped};
  c.seq.pulldown = 1;
  c.seq.tfcntrflag = 1;
  c.picture.ptype = Ptype_Skipped;
  c.picture.tfcntr = 200;
  c.picture.rptfrm = 2;
  // The common test does not look at the counters, and for a skipped picture it compares no layer,
  // so these two elements are checked here.
  c.check = [](const VC1HdrPictureLayer& p) {
    EXPECT_EQ(p.tfcntr, 200);
    EXPECT_EQ(p.rptfrm, 2);
  };
  return c;
}

// An interlaced sequence without psf codes TFF and RFF in place of RPTFRM. The number of windows
// is 2 plus RFF, here 3.
PictureCase PanScanInterlaced() {
  PictureCase c{"PanScanWindowsOfAnInterlacedSequence", {}, {}, {}, PictureType_I};
  c.seq.interlace = 1;
  c.seq.pulldown = 1;
  c.seq.tfcntrflag = 1;
  c.ep.panscan = 1;
  c.picture.ptype = Ptype_I;
  c.picture.tfcntr = 7;
  c.picture.tff = 1;
  c.picture.rff = 1;  // three windows
  c.picture.pspresent = 1;
  // The values differ from window to window, so windows read in the wrong order or twice are
  // noticed. Offsets near 0x3FFFF and widths of 0x3FFF fill their 18 and 14 bits, which a field
  // read one bit too short would not survive.
  for (int i = 0; i < 3; ++i) {
    c.picture.psHoffset[i] = 0x3FFFF - i;
    c.picture.psVoffset[i] = i;
    c.picture.psWidth[i] = 0x3FFF;
    c.picture.psHeight[i] = 100 + i;
  }
  c.picture.layer[0].transdctab = 1;
  c.check = [](const VC1HdrPictureLayer& p) {
    EXPECT_EQ(p.tff, 1);
    EXPECT_EQ(p.rff, 1);
    ASSERT_EQ(p.ps_window_count, 3);
    EXPECT_EQ(p.ps_hoffset[2], 0x3FFFD);
    EXPECT_EQ(p.ps_voffset[1], 1);
    EXPECT_EQ(p.ps_width[2], 0x3FFF);
    EXPECT_EQ(p.ps_height[2], 102);
  };
  return c;
}

// With psf = 1 the frames count as progressive for pulldown: RPTFRM is coded instead of TFF and
// RFF. The window count is 3 + 1 = 4, which fills the arrays of Vc1Picture.
PictureCase PanScanProgressiveSegmented() {
  PictureCase c{"SegmentedFramesRepeatFramesAndHaveRptfrmPlusOneWindows", {}, {}, {}, PictureType_I};
  c.seq.interlace = 1;
  c.seq.psf = 1;
  c.seq.pulldown = 1;
  c.ep.panscan = 1;
  c.picture.ptype = Ptype_I;
  c.picture.rptfrm = 3;  // four windows
  c.picture.pspresent = 1;
  for (int i = 0; i < 4; ++i) c.picture.psWidth[i] = 1000 + i;
  c.picture.layer[0].transdctab = 1;
  c.check = [](const VC1HdrPictureLayer& p) {
    EXPECT_EQ(p.rptfrm, 3);
    // Vc1Picture has tff = 1 by default, so a 0 shows that the bit was not in the header.
    EXPECT_EQ(p.tff, 0);
    ASSERT_EQ(p.ps_window_count, 4);
    EXPECT_EQ(p.ps_width[3], 1003);
  };
  return c;
}

// The entry point's flag adds one presence bit to the picture. It is 0 here, so the next elements
// must follow at once; TRANSACFRM shows that they do.
PictureCase NoPanScanWindows() {
  PictureCase c{"PanScanFlagWithoutWindows", {}, {}, {}, PictureType_I};
  c.ep.panscan = 1;
  c.picture.ptype = Ptype_I;
  c.picture.layer[0].transacfrm = 2;
  c.check = [](const VC1HdrPictureLayer& p) { EXPECT_EQ(p.ps_window_count, 0); };
  return c;
}

PictureCase CodedSizeOfTheEntryPoint() {
  // 368 × 272 samples: 23 × 17 macroblocks, where the sequence allows
  // 1920 × 1088; Norm-6 over it needs a Colskip column and a Rowskip row.
  PictureCase c{"BitplanesHaveTheEntryPointsCodedSize", {}, {}, {}, PictureType_P};
  // The sequence allows 120 x 68 macroblocks. Planes read at that size would consume far more bits
  // than the 23 x 17 that were written, and TRANSDCTAB would come out wrong.
  c.seq.maxCodedWidth = 959;
  c.seq.maxCodedHeight = 543;
  c.ep.codedSize = 1;
  c.ep.codedWidth = 183;
  c.ep.codedHeight = 135;
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  // PQINDEX stays at 5, so code 1 means mixed and both planes are present.
  l.mvmode = 1;
  l.planes = {Plane(Imode_Norm6), Plane(Imode_Diff6, 1)};
  l.transdctab = 1;
  return c;
}

PictureCase TwoByThreeTiles() {
  // 23 × 18 macroblocks: 2 × 3 tiles and one Colskip column.
  PictureCase c{"NormSixOfTwoByThreeTilesAndAnOddColumn", {}, {}, {}, PictureType_I};
  // (183 + 1) * 2 = 368 samples make 23 macroblocks, and the default 288 lines make 18. The tiles
  // stand upright because 18 is a multiple of 3 and 23 is not: 11 x 6 tiles cover 22 columns and
  // leave one over.
  c.seq.maxCodedWidth = 183;
  c.picture.ptype = Ptype_I;
  c.picture.layer[0].planes = {Plane(Imode_Norm6)};
  c.picture.layer[0].transacfrm2 = 3;
  return c;
}

// REFDIST is coded once for the pair, while each field has its own quantiser and tables, so the
// two layers use different values.
PictureCase FieldsIP() {
  PictureCase c{"FieldPairIPWithRefdistReadsBothFieldHeaders", {}, {}, {}, PictureType_I};
  c.seq.interlace = 1;
  c.ep.refdistFlag = 1;
  c.ep.overlap = 1;
  c.ep.dquant = 2;
  c.ep.extendedMv = 1;
  c.ep.extendedDmv = 1;
  c.picture.fcm = Fcm_FieldInterlace;
  c.picture.fptype = 1;
  c.picture.refdist = 9;
  c.picture.uvsamp = 1;
  Vc1Layer& i = c.picture.layer[0];
  i.pqindex = 2;
  i.condover = 3;
  i.planes = {Plane(Imode_Norm6), Plane(Imode_Rowskip, 1)};
  i.transacfrm2 = 2;
  i.pqdiff = 7;
  i.abspq = 30;
  // P fields have no bitplanes: the macroblock modes come through MBMODETAB. Mixed mode is what
  // adds FOURMVBPTAB.
  Vc1Layer& p = c.picture.layer[1];
  p.pqindex = 20;  // PQUANT 17
  p.numref = 0;   // MVTAB of 2 bits
  p.reffield = 1;
  p.mvrange = 2;
  p.dmvrange = 6;
  p.mvmode = 3;  // '0000': mixed MV above PQUANT 12
  p.mbmodetab = 5;
  p.mvtab = 3;
  p.cbptab = 6;
  p.fourmvbptab = 2;
  p.pqdiff = 3;
  p.transacfrm = 2;
  p.transdctab = 1;
  return c;
}

PictureCase FieldsPP() {
  PictureCase c{"FieldPairPPWithTwoReferencesAndIntensityCompensation", {}, {}, {}, PictureType_P};
  c.seq.interlace = 1;
  c.ep.vstransform = 1;
  c.picture.fcm = Fcm_FieldInterlace;
  c.picture.fptype = 3;
  c.picture.rndctrl = 1;
  Vc1Layer& a = c.picture.layer[0];
  a.pqindex = 6;
  // With both reference fields in use there is no REFFIELD, which therefore stays 0.
  a.numref = 1;  // MVTAB of 3 bits
  a.mvmode = 4;
  a.mvmode2 = 1;  // mixed
  a.intcompfield = 0;  // both fields: two scale/shift pairs
  a.lumscale = 10;
  a.lumshift = 20;
  a.lumscale2 = 30;
  a.lumshift2 = 40;
  a.mbmodetab = 7;
  a.mvtab = 6;
  a.cbptab = 1;
  a.fourmvbptab = 3;
  a.ttmbf = 1;
  a.ttfrm = 1;
  a.transdctab = 1;
  Vc1Layer& b = c.picture.layer[1];
  b.pqindex = 6;
  b.mvmode = 4;
  // Not mixed, so FOURMVBPTAB is absent in this field although the first one has it.
  b.mvmode2 = 2;
  b.intcompfield = 2;  // top only: one pair
  b.lumscale = 50;
  b.lumshift = 60;
  b.mvtab = 1;
  b.transacfrm = 3;
  return c;
}

PictureCase FieldsBBi() {
  PictureCase c{"FieldPairBBiReadsBfractionAndForwardmb", {}, {}, {}, PictureType_B};
  c.seq.interlace = 1;
  c.ep.extendedMv = 1;
  c.picture.fcm = Fcm_FieldInterlace;
  c.picture.fptype = 5;
  c.picture.bfraction = 6;
  Vc1Layer& b = c.picture.layer[0];
  b.pqindex = 20;
  b.mvrange = 7;
  b.mvmode = 3;  // '000': mixed at PQUANT > 12
  b.planes = {Plane(Imode_Norm6)};
  b.mbmodetab = 4;
  b.mvtab = 5;
  b.cbptab = 3;
  b.fourmvbptab = 1;
  b.transdctab = 1;
  Vc1Layer& bi = c.picture.layer[1];
  bi.pqindex = 7;
  bi.planes = {Plane(Imode_Colskip)};
  bi.transacfrm2 = 3;
  return c;
}

// Neither field is a B field, so there is no BFRACTION and the common test expects 0.
PictureCase FieldsBiBi() {
  PictureCase c{"FieldPairBiBiHasNoBfraction", {}, {}, {}, PictureType_BI};
  c.seq.interlace = 1;
  c.picture.fcm = Fcm_FieldInterlace;
  c.picture.fptype = 7;
  c.picture.layer[0].planes = {Plane(Imode_Diff2)};
  c.picture.layer[0].transdctab = 1;
  c.picture.layer[1].planes = {Plane(Imode_Norm6, 1)};
  c.picture.layer[1].transacfrm = 2;
  return c;
}

PictureCase FieldsBiB() {
  PictureCase c{"FieldPairBiBHasTheTypeOfItsFirstField", {}, {}, {}, PictureType_BI};
  c.seq.interlace = 1;
  c.picture.fcm = Fcm_FieldInterlace;
  c.picture.fptype = 6;
  // BFRACTION is present because the second field is B, even though the picture reports the type
  // BI of its first field.
  c.picture.bfraction = 0x7F;
  c.picture.layer[0].planes = {Plane(Imode_Rowskip)};
  c.picture.layer[1].mvmode = 1;
  c.picture.layer[1].planes = {Plane(Imode_Norm2, 1)};
  c.picture.layer[1].fourmvbptab = 2;
  c.picture.layer[1].transdctab = 1;
  return c;
}

// The stream goes on with a new frame where the second field should be. The first field must still
// be announced, with second_field 0, and not be dropped or joined to the next picture.
PictureCase FieldWithoutItsSecond() {
  PictureCase c{"FieldPairWhoseSecondFieldNeverComes", {}, {}, {}, PictureType_P};
  c.seq.interlace = 1;
  c.picture.fcm = Fcm_FieldInterlace;
  c.picture.fptype = 2;
  c.picture.secondField = false;
  c.picture.layer[0].mvmode = 2;
  c.picture.layer[0].transdctab = 1;
  return c;
}

INSTANTIATE_TEST_SUITE_P(Built, Vc1Pictures,
                         testing::Values(IProgressive(), IFrameInterlace(), BiProgressive(), PMixedLowQuant(),
                                         PMixedHighQuant(), PIntensity(), POneMv(), PProgressiveInInterlacedSequence(),
                                         BProgressive(), PFrameInterlace(), BFrameInterlace(), Skipped(),
                                         PanScanInterlaced(), PanScanProgressiveSegmented(), NoPanScanWindows(),
                                         CodedSizeOfTheEntryPoint(), TwoByThreeTiles(), FieldsIP(), FieldsPP(),
                                         FieldsBBi(), FieldsBiBi(), FieldsBiB(), FieldWithoutItsSecond()),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures whose codes no table has are not announced.
TEST(Vc1Pictures, CodesOutsideTheTablesMakeNoPicture) {
  const Vc1Seq seq;
  const Vc1EntryPoint ep;
  {
    // ACPRED in Norm-6 whose first tile code begins 0000 1111: no such code.
    test_support::BitWriter w;
    w.Bits(0b110, 3).Bits(5, 5).Bit(false).Bit(false).Bits(0b11, 2).Bits(0b0000111100000, 13).Trailing();
    // The picture is put together by hand because the builder writes planes with proper codes;
    // 0x0D is the suffix of a frame start code.
    std::vector<uint8_t> picture = {0, 0, 1, 0x0D};
    test_support::Append(picture, w.Data());
    // Enough data follows that the header cannot fail for want of bits, and 0x55 forms no start
    // code.
    test_support::Append(picture, std::vector<uint8_t>(40, 0x55));
    const auto heard = RunVc1(Concat({Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep), picture}));
    EXPECT_TRUE(heard.All<VC1HdrPictureLayer>().empty());
  }
  {
    // REFDIST of more than 16.
    Vc1Seq interlaced;
    interlaced.interlace = 1;
    Vc1EntryPoint refdist;
    refdist.refdistFlag = 1;
    Vc1Picture field;
    field.fcm = Fcm_FieldInterlace;
    field.refdist = 17;
    const auto heard = RunVc1(Vc1StreamBytes(interlaced, refdist, {field}));
    EXPECT_TRUE(heard.All<VC1HdrPictureLayer>().empty());
    // The highest allowed value in an otherwise equal stream shows that the refusal above was due
    // to REFDIST.
    field.refdist = 16;
    EXPECT_EQ(RunVc1(Vc1StreamBytes(interlaced, refdist, {field})).All<VC1HdrPictureLayer>().size(), 1u);
  }
}

// A header ends before the next start code: one that would need the next
// unit's bits is broken (not announced, not waited for); one that the data
// cuts is truncated.
TEST(Vc1Pictures, HeaderRunningIntoTheNextUnitIsBrokenNotTruncated) {
  const Vc1Seq seq;
  const Vc1EntryPoint ep;
  Vc1Picture whole;
  whole.macroblockBytes = 0;
  whole.layer[0].transdctab = 1;
  auto cut = Vc1PictureBytes(seq, ep, whole);
  // One payload byte remains, so TRANSACFRM and what follows it are cut off.
  cut.resize(5);  // the start code, PTYPE and PQINDEX
  const auto next = Vc1PictureBytes(seq, ep, whole);
  VC1HdrSequenceLayer s;
  VC1HdrEntryPoint e;
  const auto seqBytes = Vc1SequenceBytes(seq);
  const auto epBytes = Vc1EntryPointBytes(seq, ep);
  ASSERT_TRUE(s.Parse(seqBytes.data(), static_cast<uint32_t>(seqBytes.size())));
  ASSERT_TRUE(e.ParseInContext(epBytes.data(), static_cast<uint32_t>(epBytes.size()), s));
  const auto both = Concat({cut, next});
  VC1HdrPictureLayer p;
  EXPECT_FALSE(p.ParseInContext(both.data(), static_cast<uint32_t>(both.size()), s, e));
  // The missing bits lie behind a start code, so more data could never complete this header. A
  // caller that waited on it would stall.
  EXPECT_FALSE(p.IsTruncated());
  // The same bytes with nothing behind them might still be continued, so the result is truncated.
  // The parser object is reused, which also shows that the flag is set anew for each call.
  EXPECT_FALSE(p.ParseInContext(cut.data(), static_cast<uint32_t>(cut.size()), s, e));
  EXPECT_TRUE(p.IsTruncated());
  const auto heard = RunVc1(Concat({seqBytes, epBytes, both}));
  // Only the second picture is announced, and its offset skips the five bytes of the broken one.
  EXPECT_EQ(heard.Offsets<VC1HdrPictureLayer>(), (std::vector<int64_t>{int64_t(seqBytes.size() + epBytes.size() + 5)}));
}

}  // namespace
