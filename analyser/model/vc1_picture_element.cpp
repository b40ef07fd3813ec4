// The description of a VC-1 advanced-profile picture header: the frame
// blocks of I, P and B pictures, the two field blocks of a field pair and
// the quantiser block (VOPDQUANT) they share.
//
// A picture shows the syntax it was read with: progressive pictures (fcm 0)
// the progressive syntax, also in an interlaced sequence, and
// frame-interlaced pictures (fcm 2) the interlaced one.

#include <fmt/printf.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "analyser/model/element_kind.h"
#include "analyser/model/field_line.h"
#include "analyser/model/vc1_elements.h"
#include "spl/vc1/vc1_names.h"

using namespace SPL_VC1;

namespace {

using namespace video_indent;

// COLORREF stores its bytes as 0x00BBGGRR, so 0xC86464 is blue 200, green 100 and red 100, a muted
// blue rather than a red.
constexpr COLORREF kFieldColour = 0xC86464;
constexpr COLORREF kHeadingColour = 0x6464C8;  // FIELD n (), VOPDQUANT()
constexpr COLORREF kFieldPairColour = 0xB4B4B4;
constexpr COLORREF kOtherPictureColour = 0x646464;
constexpr uint8_t kIntensityCompensation = 4;  // mvmode '0001'

struct PictureTitle {
  std::string text;
  COLORREF colour;
};

PictureTitle FrameTitle(uint8_t ptype) {
  const std::string text = fmt::sprintf("Picture Layer - %s Frame", PictureTypeCodeName(ptype));
  switch (ptype) {
    case Ptype_P: return {text, 0xFF0000};
    case Ptype_B: return {text, 0x00C800};
    case Ptype_I: return {text, 0x0000FF};
    case Ptype_BI: return {text, 0x009600};
    default: return {text, kOtherPictureColour};  // skipped pictures
  }
}

// "mvmode = 0001b": the variable-length code that was read.
std::string CodeText(const char* label, const char* code) {
  // A lookup result that starts with '?' has no bits to show, so the line ends in "Unknown"
  // without the b suffix. "mvmode" with "01" gives "mvmode = 01b". code must not be null.
  return code[0] == '?' ? fmt::sprintf("%s = Unknown", label) : fmt::sprintf("%s = %sb", label, code);
}

// The lines of one picture, frame or field pair, at the indents of a frame.
class PictureLines {
 public:
  // Holds references only, so both headers, the picture and the block must outlive the object.
  // Describe meets this with a local PictureLines over headers that the element keeps alive.
  PictureLines(const VC1HdrPictureLayer& p, const VC1HdrSequenceLayer& seq, const VC1HdrEntryPoint& ep,
               CTextBlock& block)
      : p(p), seq(seq), ep(ep), block(block) {}

  template <class... Args>
  void Line(int32_t indent, const char* format, const Args&... args) {
    FieldLine(block, kFieldColour, indent, format, args...);
  }
  void Text(int32_t indent, std::string text) { block.AddLine(std::move(text), kFieldColour, indent); }

  void TimingAndPanScan(bool bFrame);
  void FrameStart(bool bFrame);
  void Quantiser(int f, int32_t indent);
  void VopDquant(int f);
  void IFrame();
  void PFrame();
  void BFrame();
  void FieldPair();

 private:
  bool Progressive() const { return p.fcm == Fcm_Progressive; }
  // PQUANT at most 8: the picture carries CONDOVER.
  bool CarriesCondover(int f) const { return ep.overlap == 1 && p.pquant[f] <= 8; }
  // The picture's motion-vector mode is mixed MV, for which 4MVBPTAB is
  // read: the code that means it depends on PQUANT ('01' up to 12, '0000'
  // or '000' above).
  bool IsMixedMv(int f, bool bField) const {
    const uint8_t mixed = p.pquant[f] <= 12 ? 1 : 3;
    // A P field with intensity compensation keeps its real mode in mvmode2, so that is compared
    // instead. With pquant 10, mvmode 4 and mvmode2 1 it counts as mixed; a B field is judged by
    // mvmode alone.
    if (bField || p.mvmode[f] != kIntensityCompensation) return p.mvmode[f] == mixed;
    return p.mvmode2[f] == mixed;
  }
  // Frames pass kFieldIndent and kLevel1, fields kLevel1 and kLevel2, so the same two lines fit
  // under either heading.
  void TransformType(int f, int32_t flagIndent, int32_t frameIndent);
  // From VOPDQUANT to the end of a P or B frame.
  void InterFrameTail();
  // MVRANGE and DMVRANGE of a P or B field, and its end from VOPDQUANT on
  // (the B field's DC table line is labelled otherwise).
  void FieldRanges(int f);
  void InterFieldTail(int f, const char* transdctabFormat);
  void OneField(int k);
  void IField(int f);
  void PField(int f);
  void BField(int f);

  const VC1HdrPictureLayer& p;
  const VC1HdrSequenceLayer& seq;
  const VC1HdrEntryPoint& ep;
  CTextBlock& block;
};

void PictureLines::TimingAndPanScan(bool bFrame) {
  if (seq.tfcntrflag) Line(kFieldIndent, bFrame ? "m_tfcntr = %d" : "tfcntr = %d", p.tfcntr);
  if (seq.pulldown) {
    // Progressive segmented frames repeat frames, as the library reads them.
    if (seq.interlace && !seq.psf) {
      Line(kFieldIndent, "tff = %d", p.tff);
      Line(kFieldIndent, "rff = %d", p.rff);
    } else {
      Line(kFieldIndent, "rptfrm = %d", p.rptfrm);
    }
  }
  if (!ep.panscan_flag) return;
  Line(kFieldIndent, "pspresent = %d", p.pspresent);
  if (!p.pspresent) return;
  // The count is cut to the size of the offset array, so a larger count in the header cannot make
  // the loop read past its end. The other three arrays use the same index and must be at least as
  // long.
  const int windows = std::min<int>(p.ps_window_count, std::size(p.ps_hoffset));
  for (int i = 0; i < windows; ++i) {
    Line(kLevel1, "pshoffset[%d] = %ld", i, p.ps_hoffset[i]);
    Line(kLevel1, "psvoffset[%d] = %ld", i, p.ps_voffset[i]);
    Line(kLevel1, "pswidth[%d] = %ld", i, p.ps_width[i]);
    Line(kLevel1, "psheight[%d] = %ld", i, p.ps_height[i]);
  }
}

// Field pairs do not come through here: Describe writes their timing and rndctrl lines even when
// closed, and FieldPair adds uvsamp. The uvsamp test is on the sequence, so a progressive picture
// of an interlaced sequence shows it too.
void PictureLines::FrameStart(bool bFrame) {
  TimingAndPanScan(bFrame);
  Line(kFieldIndent, "rndctrl = %d", p.rndctrl);
  if (seq.interlace) Line(kFieldIndent, "uvsamp = %d", p.uvsamp);
}

// pqindex, halfqp, pquantizer and postproc of frame or field f.
void PictureLines::Quantiser(int f, int32_t indent) {
  Line(indent, "pqindex = %d", p.pqindex[f]);
  // halfqp exists only for an index up to 8. It goes to kLevel1 whatever the indent, so in a
  // field, whose indent is already kLevel1, it lines up with pqindex.
  if (p.pqindex[f] <= 8) Line(kLevel1, "halfqp = %d", p.halfqp[f]);
  if (ep.quantizer == 1) Line(indent, "pquantizer = %d", p.pquantizer[f]);
  if (seq.postprocflag) Line(indent, "postproc = %d", p.postproc[f]);
}

void PictureLines::VopDquant(int f) {
  if (ep.dquant == 0) return;
  FieldLine(block, kHeadingColour, kLevel1, "VOPDQUANT():");
  // dquant 2 has neither dquantfrm nor a profile, just pqdiff. The value 7 is an escape: the
  // quantiser then follows in full as abspq.
  if (ep.dquant == 2) {
    Line(kLevel1, "pqdiff = %d", p.pqdiff[f]);
    if (p.pqdiff[f] == 7) Line(kLevel2, "m_abspq = %d", p.abspq[f]);
    return;
  }
  Line(kLevel1, "dquantfrm = %d", p.dquantfrm[f]);
  if (!p.dquantfrm[f]) return;
  Line(kLevel2, "dqprofile = %d", p.dqprofile[f]);
  // A profile has at most one detail line: 1 the double edge, 2 the single edge, 3 the bilevel
  // flag. Profile 0, all four edges, has none and goes straight on to pqdiff.
  if (p.dqprofile[f] == 2) Line(kLevel2, "dqsbedge = %d", p.dqsbedge[f]);
  else if (p.dqprofile[f] == 1) Line(kLevel2, "dqdbedge = %d", p.dqdbedge[f]);
  else if (p.dqprofile[f] == 3) Line(kLevel2, "dqbilevel = %d", p.dqbilevel[f]);
  // With profile 3 and dqbilevel 0 the quantiser is coded in each macroblock, so the block ends
  // without pqdiff. Profile 3 with dqbilevel 1 and pqdiff 7 goes on to show both pqdiff and abspq.
  if (p.dqprofile[f] == 3 && !p.dqbilevel[f]) return;
  Line(kLevel2, "pqdiff = %d", p.pqdiff[f]);
  if (p.pqdiff[f] == 7) Line(kLevel3, "abspq = %d", p.abspq[f]);
}

// TTMBF and, when set, TTFRM.
void PictureLines::TransformType(int f, int32_t flagIndent, int32_t frameIndent) {
  if (!ep.vstransform) return;
  Line(flagIndent, "ttmbf = %d", p.ttmbf[f]);
  if (p.ttmbf[f]) Line(frameIndent, "ttfrm = %d", p.ttfrm[f]);
}

// A frame uses entry 0 of the per-field arrays. P and B frames call this last, since these fields
// close the header in both coding modes.
void PictureLines::InterFrameTail() {
  VopDquant(0);
  TransformType(0, kFieldIndent, kLevel1);
  Line(kFieldIndent, "transacfrm = %d", p.transacfrm[0]);
  Line(kFieldIndent, "transdctab = %d", p.transdctab[0]);
}

void PictureLines::FieldRanges(int f) {
  if (ep.extended_mv) Line(kLevel1, "mvrange = %d", p.mvrange[f]);
  if (ep.extended_dmv) Line(kLevel1, "dmvrange = %d", p.dmvrange[f]);
}

// transdctabFormat is used as a printf format with one integer argument, so it must hold exactly
// one matching conversion.
void PictureLines::InterFieldTail(int f, const char* transdctabFormat) {
  VopDquant(f);
  TransformType(f, kLevel1, kLevel2);
  Line(kLevel1, "transacfrm = %d", p.transacfrm[f]);
  Line(kLevel1, "transacfrm2 = %d", p.transacfrm2[f]);
  Line(kLevel1, transdctabFormat, p.transdctab[f]);
}

void PictureLines::IFrame() {
  FrameStart(false);
  // finterpflag belongs to the sequence, so the picture's own coding mode has to be tested as
  // well.
  if (Progressive() && seq.finterpflag) Line(kFieldIndent, "interpfrm = %d", p.interpfrm);
  Quantiser(0, kFieldIndent);
  if (CarriesCondover(0)) Line(kFieldIndent, "condover = %d", p.condover[0]);
  Line(kFieldIndent, "transacfrm = %d", p.transacfrm[0]);
  Line(kFieldIndent, "transacfrm2 = %d", p.transacfrm2[0]);
  Line(kFieldIndent, "transdctab = %d", p.transdctab[0]);
  VopDquant(0);
}

void PictureLines::PFrame() {
  FrameStart(false);
  if (Progressive() && seq.finterpflag) Line(kFieldIndent, "interpfrm = %d", p.interpfrm);
  Quantiser(0, kFieldIndent);
  if (ep.extended_mv) Line(kFieldIndent, "mvrange = %d", p.mvrange[0]);
  if (Progressive()) {
    // In a progressive picture dmvrange needs an interlaced sequence besides extended_dmv; the
    // other branch tests extended_dmv alone.
    if (seq.interlace && ep.extended_dmv) Line(kFieldIndent, "dmvrange = %d", p.dmvrange[0]);
    Text(kFieldIndent, CodeText("mvmode", MvModeCode(p.mvmode[0])));
    // Here mvmode says only that intensity compensation is used; the motion-vector mode itself
    // follows in mvmode2, then the luma scale and shift.
    if (p.mvmode[0] == kIntensityCompensation) {
      Text(kLevel1, CodeText("mvmode2", MvMode2Code(p.mvmode2[0])));
      Line(kLevel1, "lumscale = %d", p.lumscale[0]);
      Line(kLevel1, "lumshift = %d", p.lumshift[0]);
    }
    Line(kFieldIndent, "mvtab = %d", p.mvtab[0]);
    Line(kFieldIndent, "cbptab = %d", p.cbptab[0]);
  } else {
    if (ep.extended_dmv) Line(kFieldIndent, "dmvrange = %d", p.dmvrange[0]);
    Line(kFieldIndent, "4mvswitch = %d", p.fourmvswitch[0]);
    Line(kFieldIndent, "intcomp = %d", p.intcomp[0]);
    if (p.intcomp[0]) {
      Line(kLevel1, "lumscale = %d", p.lumscale[0]);
      Line(kLevel1, "lumshift = %d", p.lumshift[0]);
    }
    Line(kFieldIndent, "mbmodetab = %d", p.mbmodetab[0]);
    Line(kFieldIndent, "mvtab = %d", p.mvtab[0]);
    Line(kFieldIndent, "cbptab = %d", p.cbptab[0]);
    Line(kFieldIndent, "2mvbptab = %d", p.twomvbptab[0]);
    // The table is tied to the 4mvswitch flag of this picture. Interlaced B frames show no such
    // switch and list the table unconditionally.
    if (p.fourmvswitch[0]) Line(kLevel1, "4mvbptab = %d", p.fourmvbptab[0]);
  }
  InterFrameTail();
}

// bfraction comes before the quantiser in a progressive picture and after it in an interlaced one,
// hence the two tests around Quantiser. Merging them would list one of the modes out of stream
// order.
void PictureLines::BFrame() {
  FrameStart(true);
  if (Progressive()) {
    if (seq.finterpflag) Line(kFieldIndent, "interpfrm = %d", p.interpfrm);
    Line(kFieldIndent, "bfraction = %d", p.bfraction);
  }
  Quantiser(0, kFieldIndent);
  if (!Progressive()) Line(kFieldIndent, "bfraction = %d", p.bfraction);
  if (ep.extended_mv) Line(kFieldIndent, "mvrange = %d", p.mvrange[0]);
  if (Progressive()) {
    // Printed as a number and not through MvModeCode as in P frames, because here mvmode is a
    // single bit.
    Line(kFieldIndent, "mvmode = %d", p.mvmode[0]);
    Line(kFieldIndent, "mvtab = %d", p.mvtab[0]);
    Line(kFieldIndent, "cbptab = %d", p.cbptab[0]);
  } else {
    if (ep.extended_dmv) Line(kFieldIndent, "dmvrange = %d", p.dmvrange[0]);
    Line(kFieldIndent, "intcomp = %d", p.intcomp[0]);
    Line(kFieldIndent, "mbmodetab = %d", p.mbmodetab[0]);
    Line(kFieldIndent, "mvtab = %d", p.mvtab[0]);
    Line(kFieldIndent, "cbptab = %d", p.cbptab[0]);
    Line(kFieldIndent, "2mvbptab = %d", p.twomvbptab[0]);
    Line(kFieldIndent, "4mvbptab = %d", p.fourmvbptab[0]);
  }
  InterFrameTail();
}

// The lines after rndctrl: the field pair's own, then each field's. A
// second field whose header the library did not reach is not shown.
void PictureLines::FieldPair() {
  if (seq.interlace) Line(kFieldIndent, "uvsamp = %d", p.uvsamp);
  // An fptype of 0 to 3 can show refdist, 4 to 6 shows bfraction, and 7 shows neither.
  if (p.fptype <= 3 && ep.refdist_flag == 1) Line(kFieldIndent, "refdist = %d", p.refdist);
  if (p.fptype >= 4 && p.fptype <= 6) Line(kFieldIndent, "bfraction = %d", p.bfraction);
  OneField(1);
  if (p.second_field) OneField(2);
}

void PictureLines::OneField(int k) {
  // k is the number in the heading, 1 or 2; f is the index into the per-field arrays, 0 or 1.
  const int f = k - 1;
  FieldLine(block, kHeadingColour, kLevel1, "FIELD %d ():", k);
  Quantiser(f, kLevel1);
  // The type is looked up for each field, so one pair can send its first field to IField and its
  // second to PField.
  switch (FieldType(p.fptype, f)) {
    case PictureType_P: PField(f); break;
    case PictureType_B: BField(f); break;
    default: IField(f); break;  // I and BI fields
  }
}

void PictureLines::IField(int f) {
  if (CarriesCondover(f)) Line(kLevel1, "condover = %d", p.condover[f]);
  Line(kLevel1, "transacfrm = %d", p.transacfrm[f]);
  Line(kLevel1, "transacfrm2 = %d", p.transacfrm2[f]);
  Line(kLevel1, "transdctab = %d", p.transdctab[f]);
  VopDquant(f);
}

void PictureLines::PField(int f) {
  Line(kLevel1, "numref = %d", p.numref[f]);
  // With numref 0 the field has a single reference field and reffield tells which one; otherwise
  // it uses both and there is nothing to pick.
  if (p.numref[f] == 0) Line(kLevel2, "reffield = %d", p.reffield[f]);
  FieldRanges(f);
  Text(kLevel1, CodeText("mvmode", MvModeCode(p.mvmode[f])));
  if (p.mvmode[f] == kIntensityCompensation) {
    Text(kLevel2, CodeText("mvmode2", MvMode2Code(p.mvmode2[f])));
    Text(kLevel2, CodeText("intcompfield", IntCompFieldCode(p.intcompfield[f])));
    Line(kLevel2, "lumscale1 = %d", p.lumscale[f]);
    Line(kLevel2, "lumshift1 = %d", p.lumshift[f]);
    // intcompfield 0 means that both reference fields are compensated, so a second scale and shift
    // follow. For other values the first pair is the only one.
    if (p.intcompfield[f] == 0) {
      Line(kLevel2, "lumscale2 = %d", p.lumscale2[f]);
      Line(kLevel2, "lumshift2 = %d", p.lumshift2[f]);
    }
  }
  Line(kLevel1, "mbmodetab = %d", p.mbmodetab[f]);
  Line(kLevel1, "mvtab = %d", p.mvtab[f]);
  Line(kLevel1, "cbptab = %d", p.cbptab[f]);
  // With pquant 20, mvmode 4 and mvmode2 3 the mode is mixed and the line appears; with mvmode2 1
  // it does not.
  if (IsMixedMv(f, false)) Line(kLevel2, "4mvbptab = %d", p.fourmvbptab[f]);
  InterFieldTail(f, "transdctab = %d");
}

void PictureLines::BField(int f) {
  FieldRanges(f);
  // A B field's mode is coded as MVMODE2 is ('000' for the fourth).
  Text(kLevel1, CodeText("mvmode", MvMode2Code(p.mvmode[f])));
  Line(kLevel1, "mbmodetab = %d", p.mbmodetab[f]);
  Line(kLevel1, "mvtab = %d", p.mvtab[f]);
  Line(kLevel1, "cbptab = %d", p.cbptab[f]);
  if (IsMixedMv(f, true)) Line(kLevel1, "4mvbptab = %d", p.fourmvbptab[f]);
  InterFieldTail(f, "m_transdctab = %d");
}

}  // namespace

// The picture is copied and the context shared, so the element can be described long after the
// caller's header has changed.
CVC1HdrPictureLayerElement::CVC1HdrPictureLayerElement(int64_t position, std::shared_ptr<const VC1Context> headers,
                                                       const VC1HdrPictureLayer& picture)
    : CSyntaxElement(position), context(std::move(headers)), header(picture) {
  SetKind(kKindVC1PictureLayer);
}

void CVC1HdrPictureLayerElement::Describe(CTextBlock& block) const {
  const VC1HdrPictureLayer& p = header;
  // Either header may be missing. Without a sequence layer advanced is false, and without an entry
  // point the method returns once the title is written.
  const VC1HdrSequenceLayer* seq = context ? context->sequenceLayer.get() : nullptr;
  const VC1HdrEntryPoint* ep = context ? context->entryPoint.get() : nullptr;
  const bool advanced = seq && seq->profile == Profile_Advanced;
  if (advanced && p.fcm == Fcm_FieldInterlace) {
    block.AddLine(TitleLine(Position(), fmt::sprintf("Picture Layer - %s", FieldPairTypeName(p.fptype)),
                            kFieldPairColour));
  } else {
    PictureTitle title = FrameTitle(p.ptype);
    block.AddLine(TitleLine(Position(), std::move(title.text), title.colour));
  }
  // The library reads the pictures of advanced-profile sequences only.
  if (!advanced || !ep) return;
  PictureLines lines(p, *seq, *ep, block);
  if (seq->interlace) lines.Line(kFieldIndent, "fcm = %d (%s)", p.fcm, FrameCodingModeName(p.fcm));
  if (p.fcm == Fcm_FieldInterlace) {
    lines.Line(kFieldIndent, "fptype = %d", p.fptype);
    lines.TimingAndPanScan(false);
    lines.Line(kFieldIndent, "rndctrl = %d", p.rndctrl);
    if (IsOpen()) lines.FieldPair();
    return;
  }
  // A closed frame ends with this line, whereas a closed field pair also shows its timing and
  // rndctrl lines.
  lines.Line(kFieldIndent, "ptype = %d", p.ptype);
  if (!IsOpen()) return;
  switch (p.ptype) {
    case Ptype_I:
    case Ptype_BI: lines.IFrame(); break;
    case Ptype_P: lines.PFrame(); break;
    case Ptype_B: lines.BFrame(); break;
    default: break;  // skipped pictures have no more
  }
}
