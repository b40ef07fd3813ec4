// VC-1 advanced-profile headers built bit by bit (FFmpeg has no VC-1
// encoder; the builder's streams were checked once against FFmpeg's VC-1
// decoder, which reads the same bitplanes at the same places).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "spl/tests/vc1_builder.h"
#include "spl/tests/vc1_run.h"
#include "spl/tests/ves_builder.h"  // Concat
#include "spl/vc1/vc1_bitplane.h"
#include "spl/vc1/vc1_names.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace SPL_VC1;
using namespace spl_test;

std::vector<uint8_t> Stream(const Vc1Seq& seq, const Vc1EntryPoint& ep, const std::vector<Vc1Picture>& pictures) {
  std::vector<uint8_t> bytes = Vc1SequenceBytes(seq);
  test_support::Append(bytes, Vc1EntryPointBytes(seq, ep));
  for (const auto& p : pictures) test_support::Append(bytes, Vc1PictureBytes(seq, ep, p));
  test_support::Append(bytes, Vc1EndOfSequenceBytes());
  return bytes;
}

// ---- Sequence layer and entry point ----

TEST(Vc1Sequence, ReadsEveryAdvancedField) {
  Vc1Seq s;
  s.level = 4;
  s.frmrtq = 5;
  s.bitrtq = 17;
  s.postprocflag = 1;
  s.maxCodedWidth = 959;
  s.maxCodedHeight = 539;
  s.pulldown = s.interlace = s.tfcntrflag = s.finterpflag = s.psf = 1;
  s.displayExt = 1;
  s.dispWidth = 1919;
  s.dispHeight = 1079;
  s.aspectFlag = 1;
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
  EXPECT_EQ(q.pulldown + q.interlace + q.tfcntrflag + q.finterpflag + q.psf, 5);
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
  EXPECT_EQ(q.GetFrameDuration(), 333'666);
}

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
    EXPECT_TRUE(RunVc1(Stream(s, {}, {Vc1Picture{}})).events.empty());
  }
}

struct DurationCase {
  uint32_t displayExt, framerateFlag, ind, nr, dr, exp, height;
  int64_t duration;
};

class Vc1FrameDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(Vc1FrameDuration, ComesFromTheFrameRateOrThePictureHeight) {
  const DurationCase& c = GetParam();
  Vc1Seq s;
  s.displayExt = c.displayExt;
  s.framerateFlag = c.framerateFlag;
  s.framerateInd = c.ind;
  s.frameRateNr = c.nr;
  s.frameRateDr = c.dr;
  s.frameRateExp = c.exp;
  s.maxCodedHeight = c.height / 2 - 1;
  const auto bytes = Vc1SequenceBytes(s);
  VC1HdrSequenceLayer q;
  ASSERT_TRUE(q.Parse(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(q.GetFrameDuration(), c.duration);
}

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

struct EntryCase {
  const char* name;
  Vc1Seq seq;
  Vc1EntryPoint ep;
};

class Vc1EntryPoints : public testing::TestWithParam<EntryCase> {};

TEST_P(Vc1EntryPoints, ReadTheirFieldsInContext) {
  const EntryCase& c = GetParam();
  const auto heard = RunVc1(Stream(c.seq, c.ep, {}));
  const auto eps = heard.All<VC1HdrEntryPoint>();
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

EntryCase RangeMapUvAlone() {
  EntryCase c{"RangeMapUvWithoutRangeMapY", {}, {}};
  c.ep.rangeMapUvFlag = 1;
  c.ep.rangeMapUv = 5;
  return c;
}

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

// ---- Picture headers ----

struct PictureCase {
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

TEST_P(Vc1Pictures, ReadEveryElementAsWritten) {
  const PictureCase& c = GetParam();
  Vc1Picture next;  // a second picture shows the first one ended where it should
  next.layer[0].pqindex = 31;
  next.layer[0].transdctab = 1;
  const auto heard = RunVc1(Stream(c.seq, c.ep, {c.picture, next}));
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
    if (c.picture.secondField) ExpectLayer(p, 1, c.picture.layer[1]);
  } else {
    EXPECT_EQ(p.ptype, c.picture.ptype);
    if (p.ptype != Ptype_Skipped) ExpectLayer(p, 0, c.picture.layer[0]);
  }
  EXPECT_EQ(p.rndctrl, int32_t(c.picture.rndctrl));
  EXPECT_EQ(p.uvsamp, int32_t(c.picture.uvsamp));
  EXPECT_EQ(p.bfraction, c.picture.bfraction);
  EXPECT_EQ(p.refdist, c.picture.refdist);
  EXPECT_EQ(pictures[1].pqindex[0], 31);
  EXPECT_EQ(pictures[1].transdctab[0], 1);
  if (c.check) c.check(p);
}

Vc1Plane Plane(uint32_t imode, uint32_t invert = 0) { return Vc1Plane{imode, invert, {}}; }

PictureCase IProgressive() {
  PictureCase c{"ProgressiveIReadsAcpredThenCondoverAndOverflags", {}, {}, {}, PictureType_I};
  c.ep.overlap = 1;
  c.ep.dquant = 1;
  c.picture.ptype = Ptype_I;
  c.picture.rndctrl = 1;
  Vc1Layer& l = c.picture.layer[0];
  l.pqindex = 8;
  l.halfqp = 1;
  l.condover = 3;
  l.planes = {Plane(Imode_Norm6), Plane(Imode_Norm2, 1)};
  l.transacfrm = 2;
  l.transacfrm2 = 3;
  l.transdctab = 1;
  l.dquantfrm = 1;
  l.dqprofile = 2;
  l.dqsbedge = 3;
  l.pqdiff = 7;
  l.abspq = 19;
  return c;
}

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
  l.dqprofile = 1;
  l.dqdbedge = 2;
  l.pqdiff = 2;
  l.transacfrm = 3;
  l.transdctab = 1;
  return c;
}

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
  c.check = [](const VC1HdrPictureLayer& p) {
    EXPECT_EQ(p.tfcntr, 200);
    EXPECT_EQ(p.rptfrm, 2);
  };
  return c;
}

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
    EXPECT_EQ(p.tff, 0);
    ASSERT_EQ(p.ps_window_count, 4);
    EXPECT_EQ(p.ps_width[3], 1003);
  };
  return c;
}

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
  c.seq.maxCodedWidth = 959;
  c.seq.maxCodedHeight = 543;
  c.ep.codedSize = 1;
  c.ep.codedWidth = 183;
  c.ep.codedHeight = 135;
  c.picture.ptype = Ptype_P;
  Vc1Layer& l = c.picture.layer[0];
  l.mvmode = 1;
  l.planes = {Plane(Imode_Norm6), Plane(Imode_Diff6, 1)};
  l.transdctab = 1;
  return c;
}

PictureCase TwoByThreeTiles() {
  // 23 × 18 macroblocks: 2 × 3 tiles and one Colskip column.
  PictureCase c{"NormSixOfTwoByThreeTilesAndAnOddColumn", {}, {}, {}, PictureType_I};
  c.seq.maxCodedWidth = 183;
  c.picture.ptype = Ptype_I;
  c.picture.layer[0].planes = {Plane(Imode_Norm6)};
  c.picture.layer[0].transacfrm2 = 3;
  return c;
}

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
  c.picture.bfraction = 0x7F;
  c.picture.layer[0].planes = {Plane(Imode_Rowskip)};
  c.picture.layer[1].mvmode = 1;
  c.picture.layer[1].planes = {Plane(Imode_Norm2, 1)};
  c.picture.layer[1].fourmvbptab = 2;
  c.picture.layer[1].transdctab = 1;
  return c;
}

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
    std::vector<uint8_t> picture = {0, 0, 1, 0x0D};
    test_support::Append(picture, w.Data());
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
    const auto heard = RunVc1(Stream(interlaced, refdist, {field}));
    EXPECT_TRUE(heard.All<VC1HdrPictureLayer>().empty());
    field.refdist = 16;
    EXPECT_EQ(RunVc1(Stream(interlaced, refdist, {field})).All<VC1HdrPictureLayer>().size(), 1u);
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
  EXPECT_FALSE(p.IsTruncated());
  EXPECT_FALSE(p.ParseInContext(cut.data(), static_cast<uint32_t>(cut.size()), s, e));
  EXPECT_TRUE(p.IsTruncated());
  const auto heard = RunVc1(Concat({seqBytes, epBytes, both}));
  EXPECT_EQ(heard.Offsets<VC1HdrPictureLayer>(), (std::vector<int64_t>{int64_t(seqBytes.size() + epBytes.size() + 5)}));
}

// ---- Tables ----

TEST(Vc1Bitplane, NormSixCodesFormAPrefixCode) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  for (int a = 0; a < 64; ++a) {
    const Norm6Code ca = kNorm6Codes[a];
    ASSERT_GE(ca.length, 1);
    ASSERT_LE(ca.length, 13);
    ASSERT_LT(ca.bits, 1u << ca.length) << a;
    for (int b = 0; b < 64; ++b) {
      if (a == b) continue;
      const Norm6Code cb = kNorm6Codes[b];
      if (cb.length < ca.length) continue;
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

TEST(Vc1Headers, NeedTheirContext) {
  const auto ep = Vc1EntryPointBytes();
  VC1HdrEntryPoint entry;
  EXPECT_FALSE(entry.Parse(ep.data(), static_cast<uint32_t>(ep.size())));
  VC1HdrSequenceLayer simple;
  const auto simpleBytes = Vc1SimpleSequenceBytes(1);
  ASSERT_TRUE(simple.Parse(simpleBytes.data(), static_cast<uint32_t>(simpleBytes.size())));
  EXPECT_FALSE(entry.ParseInContext(ep.data(), static_cast<uint32_t>(ep.size()), simple));
  const auto picture = Vc1PictureBytes({}, {}, Vc1Picture{});
  VC1HdrPictureLayer p;
  EXPECT_FALSE(p.Parse(picture.data(), static_cast<uint32_t>(picture.size())));
  VC1HdrSequenceLayer seq;
  const auto seqBytes = Vc1SequenceBytes();
  ASSERT_TRUE(seq.Parse(seqBytes.data(), static_cast<uint32_t>(seqBytes.size())));
  EXPECT_FALSE(p.ParseInContext(picture.data(), static_cast<uint32_t>(picture.size()), seq, VC1HdrEntryPoint()));
  EXPECT_EQ(p.GetPictureType(), PictureType_Unknown);
}

}  // namespace
