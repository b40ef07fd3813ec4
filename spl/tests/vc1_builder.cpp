/*
 * Builds VC-1 test streams bit by bit from plain structs of syntax element values. The public
 * functions write the sequence header, entry point and pictures, and Unit wraps the bits of each
 * in a start code with emulation prevention. PictureWriter walks the picture syntax: Frame writes
 * the picture header and hands over to Layer, directly or through Field, and Layer calls Plane for
 * the bitplanes. The sequence and entry point structs decide which elements exist, so a picture
 * must be written with the same two structs as the headers before it. Values are mostly written as
 * given, which leaves their consistency to the caller.
 */
#include "spl/tests/vc1_builder.h"

#include <gtest/gtest.h>

#include "spl/vc1/vc1_bitplane.h"
#include "tests/support/bit_writer.h"

namespace spl_test {

namespace {

using test_support::BitWriter;

// PQUANT of PQINDEX with the implicit quantizer (SMPTE 421M Table 36).
constexpr uint32_t kImplicitPquant[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 31};

// Finishes payload in place, so a writer can be used for one unit only. The filler follows the
// trailing bits and stands in for macroblock data. Emulation prevention covers the payload and
// filler but not the start code, which has to stay recognisable.
std::vector<uint8_t> Unit(uint8_t code, BitWriter& payload, uint32_t fillerBytes = 0) {
  payload.Trailing();
  for (uint32_t i = 0; i < fillerBytes; ++i) payload.Bits(i % 2 ? 0xAA : 0x55, 8);
  std::vector<uint8_t> unit = {0x00, 0x00, 0x01, code};
  test_support::Append(unit, test_support::AddEmulationPrevention(payload.Data()));
  return unit;
}

// A code of max bits or fewer whose bits, read as a number, are `code`:
// k ones and a 0 (2^(k+1) − 2), or max ones.
void OnesCode(BitWriter& w, uint32_t code, uint32_t max) {
  // The longest code has no closing 0, so the loop below could not produce it. With max 3, code 6
  // is written as 110 and code 7 as 111.
  if (code == (1u << max) - 1) {
    w.Bits(code, static_cast<int>(max));
    return;
  }
  uint32_t ones = 0;
  while ((2u << ones) - 2 != code) {
    ++ones;
    // Ends the search for a value that is no such code, such as 5 with max 3. The assertion
    // returns from this function only: the test fails, the code is left out and the caller goes
    // on.
    ASSERT_LE(ones, max) << "no code " << code;
  }
  w.Bits((1u << ones) - 1, static_cast<int>(ones)).Bit(false);
}

// MVMODE as stored: 0 '1', 1 '01', 2 '001', 3 '0000', 4 '0001'.
void MvModeCode(BitWriter& w, uint32_t mvmode) {
  // Indexed by mvmode, which must be 0 to 4. The last two are out of step with the numbering: mode
  // 3 is four zeros with no closing 1, mode 4 is three zeros and a 1.
  static const uint32_t zeros[] = {0, 1, 2, 4, 3};
  w.Bits(0, static_cast<int>(zeros[mvmode]));
  if (mvmode != 3) w.Bit(true);
}

// MVMODE2 (and a B field's MVMODE) as stored: 0 '1', 1 '01', 2 '001', 3 '000'.
void ZerosCode(BitWriter& w, uint32_t zeros, uint32_t max) {
  w.Bits(0, static_cast<int>(zeros));
  // The longest run needs no closing 1, because its length already tells it apart.
  if (zeros < max) w.Bit(true);
}

// Writes one picture, or its two fields through separate calls. It keeps references to the three
// structs, so they must outlive it.
class PictureWriter {
 public:
  PictureWriter(const Vc1Seq& seq, const Vc1EntryPoint& ep, const Vc1Picture& p) : seq(seq), ep(ep), p(p) {
    // Sizes are stored as half the size minus one, and the entry point's size replaces the
    // sequence maximum when present. A stored 959 by 539 means 1920 by 1080: 120 macroblocks wide,
    // 68 high in a frame and 34 in a field. Bitplanes are laid out on these counts.
    const uint32_t width = ep.codedSize ? 2 * (ep.codedWidth + 1) : 2 * (seq.maxCodedWidth + 1);
    const uint32_t height = ep.codedSize ? 2 * (ep.codedHeight + 1) : 2 * (seq.maxCodedHeight + 1);
    widthMb_ = (width + 15) / 16;
    frameHeightMb_ = (height + 15) / 16;
    fieldHeightMb_ = (height / 2 + 15) / 16;
  }

  void Frame(BitWriter& w);
  void Field(BitWriter& w, int f);

 private:
  // Selects the element order in Layer. IFrame serves progressive and interlaced frames alike, as
  // they differ there only by one plane.
  enum Kind { IFrame, PProgressive, PFrameInterlace, BProgressive, BFrameInterlace, IField, PField, BField };

  void TimingAndPanScan(BitWriter& w);
  void Bfraction(BitWriter& w) {
    // The value is the stored code itself. Long codes begin with 111, so they run from 112
    // (1110000) upwards, and 0 to 6 fit in three bits.
    if (p.bfraction < 7) w.Bits(p.bfraction, 3);
    else w.Bits(p.bfraction, 7);
  }
  void Quantiser(BitWriter& w, const Vc1Layer& l);
  void VopDquant(BitWriter& w, const Vc1Layer& l);
  void TransformAndTables(BitWriter& w, const Vc1Layer& l, bool intra);
  void Plane(BitWriter& w, const Vc1Layer& l, uint32_t heightMb);
  void Layer(BitWriter& w, int f, Kind kind);
  // Conditions on the quantizer must use this value, not the index: with the implicit quantizer,
  // PQINDEX 9 gives 6 and 16 gives 13.
  uint32_t Pquant(const Vc1Layer& l) const { return ep.quantizer == 0 ? kImplicitPquant[l.pqindex] : l.pqindex; }
  bool Mixed(const Vc1Layer& l, bool twoBitTable) const {
    // The code for mixed motion vectors depends on the quantizer: 1 up to 12, 3 above. Mode 4
    // signals intensity compensation and moves the real mode to mvmode2, except in B fields, whose
    // table has no such entry.
    const uint32_t mixed = Pquant(l) <= 12 ? 1 : 3;
    if (!twoBitTable && l.mvmode == 4) return l.mvmode2 == mixed;
    return l.mvmode == mixed;
  }

  const Vc1Seq& seq;
  const Vc1EntryPoint& ep;
  const Vc1Picture& p;
  uint32_t widthMb_, frameHeightMb_, fieldHeightMb_;
  size_t nextPlane_ = 0;
};

void PictureWriter::TimingAndPanScan(BitWriter& w) {
  if (seq.tfcntrflag) w.Bits(p.tfcntr, 8);
  const bool fieldRepeat = seq.interlace && !seq.psf;
  if (seq.pulldown) {
    if (fieldRepeat) w.Bit(p.tff).Bit(p.rff);
    else w.Bits(p.rptfrm, 2);
  }
  if (!ep.panscan) return;
  w.Bit(p.pspresent);
  if (!p.pspresent) return;
  // The window count follows from the repeat flags just written: two fields plus a repeated one
  // give 3, and a progressive frame with rptfrm 2 also gives 3. The pan-scan arrays need that many
  // entries.
  const uint32_t windows = fieldRepeat ? (seq.pulldown ? 2 + p.rff : 2) : (seq.pulldown ? p.rptfrm + 1 : 1);
  for (uint32_t i = 0; i < windows; ++i)
    w.Bits(p.psHoffset[i], 18).Bits(p.psVoffset[i], 18).Bits(p.psWidth[i], 14).Bits(p.psHeight[i], 14);
}

void PictureWriter::Quantiser(BitWriter& w, const Vc1Layer& l) {
  w.Bits(l.pqindex, 5);
  // This test is on the index as stored, unlike the overlap test in Layer, which uses Pquant.
  if (l.pqindex <= 8) w.Bit(l.halfqp);
  if (ep.quantizer == 1) w.Bit(l.pquantizer);
  if (seq.postprocflag) w.Bits(l.postproc, 2);
}

void PictureWriter::VopDquant(BitWriter& w, const Vc1Layer& l) {
  if (ep.dquant == 0) return;
  // With dquant 2 the profile elements are absent and the quantizer difference follows at once.
  if (ep.dquant != 2) {
    w.Bit(l.dquantfrm);
    if (!l.dquantfrm) return;
    w.Bits(l.dqprofile, 2);
    if (l.dqprofile == 1) w.Bits(l.dqdbedge, 2);
    if (l.dqprofile == 2) w.Bits(l.dqsbedge, 2);
    if (l.dqprofile == 3) {
      w.Bit(l.dqbilevel);
      // Without the bilevel flag the macroblocks carry their own quantizer, so no picture-level
      // difference follows.
      if (!l.dqbilevel) return;
    }
  }
  w.Bits(l.pqdiff, 3);
  // 7 is the escape value: the alternative quantizer is then written in full.
  if (l.pqdiff == 7) w.Bits(l.abspq, 5);
}

void PictureWriter::TransformAndTables(BitWriter& w, const Vc1Layer& l, bool intra) {
  if (!intra) {
    // The quantizer elements come before the tables in predicted pictures and after them in intra
    // ones. Swapping them would shift the bits that follow.
    VopDquant(w, l);
    if (ep.vstransform) {
      w.Bit(l.ttmbf);
      if (l.ttmbf) w.Bits(l.ttfrm, 2);
    }
  }
  OnesCode(w, l.transacfrm, 2);
  if (intra) OnesCode(w, l.transacfrm2, 2);
  w.Bit(l.transdctab);
  if (intra) VopDquant(w, l);
}

// Encodes the next plane of the layer (raw when none is left).
void PictureWriter::Plane(BitWriter& w, const Vc1Layer& l, uint32_t heightMb) {
  // Planes are taken in the order Layer asks for them, so l.planes must follow the syntax order of
  // the picture kind, including its optional planes.
  const Vc1Plane plane = nextPlane_ < l.planes.size() ? l.planes[nextPlane_] : Vc1Plane{};
  ++nextPlane_;
  const uint32_t width = widthMb_, height = heightMb, count = width * height;
  std::vector<uint8_t> bits = plane.bits;
  // An empty plane gets a fixed, uneven pattern that begins 1 0 0 0 0 1 0 1, so that the coding
  // modes have both set and clear bits to write.
  if (bits.empty())
    for (uint32_t i = 0; i < count; ++i) bits.push_back(static_cast<uint8_t>((i * 7 + i / 3) % 5 < 2));
  // Stops before a bit of this plane is written if the caller's plane does not fit the picture
  // size.
  ASSERT_EQ(bits.size(), count);
  auto at = [&](uint32_t x, uint32_t y) { return uint32_t{bits[y * width + x]}; };
  auto rows = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {  // Rowskip over a region
    for (uint32_t y = y0; y < y1; ++y) {
      bool any = false;
      for (uint32_t x = x0; x < x1; ++x) any |= at(x, y) != 0;
      w.Bit(any);
      if (any)
        for (uint32_t x = x0; x < x1; ++x) w.Bit(at(x, y));
    }
  };
  auto columns = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {  // Colskip over a region
    for (uint32_t x = x0; x < x1; ++x) {
      bool any = false;
      for (uint32_t y = y0; y < y1; ++y) any |= at(x, y) != 0;
      w.Bit(any);
      if (any)
        for (uint32_t y = y0; y < y1; ++y) w.Bit(at(x, y));
    }
  };
  auto tile = [&](uint32_t value) {
    const SPL_VC1::Norm6Code code = SPL_VC1::kNorm6Codes[value];
    w.Bits(code.bits, code.length);
  };
  static const struct {
    uint32_t code, length;
  } kImode[] = {{0, 4}, {2, 2}, {1, 3}, {3, 2}, {1, 4}, {2, 3}, {3, 3}};
  // Neither the invert flag nor differential prediction is applied to the bits: they are coded as
  // given, so the caller supplies the values before the decoder undoes either.
  w.Bit(plane.invert).Bits(kImode[plane.imode].code, static_cast<int>(kImode[plane.imode].length));
  switch (plane.imode) {
    case 0:
      // Raw mode has only the header here; the flags belong to the macroblock data.
      break;
    case 1:
    case 2: {
      uint32_t i = 0;
      // An odd count sends the first bit alone. With 5 bits, bit 0 goes out by itself and then the
      // pairs 1-2 and 3-4.
      if (count & 1) w.Bit(bits[i++]);
      static const uint32_t kPairCodes[4][2] = {{0, 1}, {4, 3}, {5, 3}, {3, 2}};
      for (; i + 1 < count; i += 2) {
        // The earlier bit is the low one: the pair 1, 0 becomes 1 and is written as 100, while 0,
        // 1 becomes 2 and is written as 101.
        const uint32_t pair = bits[i] | bits[i + 1] << 1;
        w.Bits(kPairCodes[pair][0], static_cast<int>(kPairCodes[pair][1]));
      }
      break;
    }
    case 3:
    case 4:
      // Tiles are 2 wide and 3 high only if the height divides by 3 and the width does not;
      // otherwise they are 3 wide and 2 high. Leftovers lie at the left and top, so tiling starts
      // past them. An 11 by 7 plane has nine tiles from column 2 and row 1, then columns 0 and 1,
      // then the rest of row 0.
      if (height % 3 == 0 && width % 3 != 0) {
        for (uint32_t y = 0; y < height; y += 3)
          for (uint32_t x = width & 1; x < width; x += 2)
            tile(at(x, y) | at(x + 1, y) << 1 | at(x, y + 1) << 2 | at(x + 1, y + 1) << 3 | at(x, y + 2) << 4 |
                 at(x + 1, y + 2) << 5);
        if (width & 1) columns(0, 1, 0, height);
      } else {
        for (uint32_t y = height & 1; y < height; y += 2)
          for (uint32_t x = width % 3; x < width; x += 3)
            tile(at(x, y) | at(x + 1, y) << 1 | at(x + 2, y) << 2 | at(x, y + 1) << 3 | at(x + 1, y + 1) << 4 |
                 at(x + 2, y + 1) << 5);
        columns(0, width % 3, 0, height);
        // Starts right of the leftover columns, which already covered this row at full height.
        if (height & 1) rows(width % 3, width, 0, 1);
      }
      break;
    case 5:
      rows(0, width, 0, height);
      break;
    case 6:
      columns(0, width, 0, height);
      break;
  }
}

void PictureWriter::Layer(BitWriter& w, int f, Kind kind) {
  const Vc1Layer& l = p.layer[f];
  // Both fields may go through the same writer, and each layer has its own list of planes.
  nextPlane_ = 0;
  const bool field = kind == IField || kind == PField || kind == BField;
  const uint32_t heightMb = field ? fieldHeightMb_ : frameHeightMb_;
  Quantiser(w, l);
  switch (kind) {
    case IFrame:
    case IField:
      if (p.fcm == 2) Plane(w, l, heightMb);  // FIELDTX
      Plane(w, l, heightMb);                  // ACPRED
      // OVERFLAGS exists only for condover 3, written as 11. Implicit PQINDEX 9 still passes the
      // quantizer test, since it stands for 6.
      if (ep.overlap && Pquant(l) <= 8) {
        OnesCode(w, l.condover, 2);
        if (l.condover == 3) Plane(w, l, heightMb);  // OVERFLAGS
      }
      TransformAndTables(w, l, true);
      return;
    case PProgressive:
      if (ep.extendedMv) OnesCode(w, l.mvrange, 3);
      if (seq.interlace && ep.extendedDmv) OnesCode(w, l.dmvrange, 3);
      MvModeCode(w, l.mvmode);
      if (l.mvmode == 4) {
        ZerosCode(w, l.mvmode2, 3);
        w.Bits(l.lumscale, 6).Bits(l.lumshift, 6);
      }
      if (Mixed(l, false)) Plane(w, l, heightMb);  // MVTYPEMB
      Plane(w, l, heightMb);                       // SKIPMB
      w.Bits(l.mvtab, 2).Bits(l.cbptab, 2);
      break;
    case PFrameInterlace:
      if (ep.extendedMv) OnesCode(w, l.mvrange, 3);
      if (ep.extendedDmv) OnesCode(w, l.dmvrange, 3);
      w.Bit(l.fourmvswitch).Bit(l.intcomp);
      if (l.intcomp) w.Bits(l.lumscale, 6).Bits(l.lumshift, 6);
      Plane(w, l, heightMb);  // SKIPMB
      w.Bits(l.mbmodetab, 2).Bits(l.mvtab, 2).Bits(l.cbptab, 3).Bits(l.twomvbptab, 2);
      if (l.fourmvswitch) w.Bits(l.fourmvbptab, 2);
      break;
    case BProgressive:
      if (ep.extendedMv) OnesCode(w, l.mvrange, 3);
      w.Bits(l.mvmode, 1);
      Plane(w, l, heightMb);  // DIRECTMB
      Plane(w, l, heightMb);  // SKIPMB
      w.Bits(l.mvtab, 2).Bits(l.cbptab, 2);
      break;
    case BFrameInterlace:
      Bfraction(w);
      if (ep.extendedMv) OnesCode(w, l.mvrange, 3);
      if (ep.extendedDmv) OnesCode(w, l.dmvrange, 3);
      w.Bit(l.intcomp);
      Plane(w, l, heightMb);  // DIRECTMB
      Plane(w, l, heightMb);  // SKIPMB
      w.Bits(l.mbmodetab, 2).Bits(l.mvtab, 2).Bits(l.cbptab, 3).Bits(l.twomvbptab, 2).Bits(l.fourmvbptab, 2);
      break;
    case PField:
      w.Bit(l.numref);
      if (!l.numref) w.Bit(l.reffield);
      if (ep.extendedMv) OnesCode(w, l.mvrange, 3);
      if (ep.extendedDmv) OnesCode(w, l.dmvrange, 3);
      MvModeCode(w, l.mvmode);
      if (l.mvmode == 4) {
        ZerosCode(w, l.mvmode2, 3);
        // 0 compensates both fields and is stored as 1; 1 and 2 select one field and are stored as
        // 00 and 01. Only the first case has a second pair of scale and shift.
        if (l.intcompfield == 0) w.Bit(true);
        else w.Bit(false).Bit(l.intcompfield == 2);
        w.Bits(l.lumscale, 6).Bits(l.lumshift, 6);
        if (l.intcompfield == 0) w.Bits(l.lumscale2, 6).Bits(l.lumshift2, 6);
      }
      // The motion vector table index is a bit wider when two reference fields are in use.
      w.Bits(l.mbmodetab, 3).Bits(l.mvtab, l.numref ? 3 : 2).Bits(l.cbptab, 3);
      if (Mixed(l, false)) w.Bits(l.fourmvbptab, 2);
      break;
    case BField:
      if (ep.extendedMv) OnesCode(w, l.mvrange, 3);
      if (ep.extendedDmv) OnesCode(w, l.dmvrange, 3);
      ZerosCode(w, l.mvmode, 3);
      Plane(w, l, heightMb);  // FORWARDMB
      w.Bits(l.mbmodetab, 3).Bits(l.mvtab, 3).Bits(l.cbptab, 3);
      if (Mixed(l, true)) w.Bits(l.fourmvbptab, 2);
      break;
  }
  TransformAndTables(w, l, false);
}

void PictureWriter::Frame(BitWriter& w) {
  if (seq.interlace) {
    // Stored as 0 for progressive, 10 for fcm 2 and 11 for fcm 3. Without seq.interlace nothing is
    // written, so p.fcm must then be 0 or the layout below would not match the header.
    if (p.fcm == 0) w.Bit(false);
    else w.Bit(true).Bit(p.fcm == 3);
  }
  if (p.fcm == 3) {
    w.Bits(p.fptype, 3);
    TimingAndPanScan(w);
    w.Bit(p.rndctrl).Bit(p.uvsamp);
    if (ep.refdistFlag && p.fptype <= 3) {
      // Distances from 3 up are 11, then refdist - 3 ones and a 0: 5 becomes 11110.
      if (p.refdist < 3) w.Bits(p.refdist, 2);
      else w.Bits(3, 2).Bits((1u << (p.refdist - 3)) - 1, static_cast<int>(p.refdist - 3)).Bit(false);
    }
    if (p.fptype >= 4 && p.fptype <= 6) Bfraction(w);
    // Only the first field shares the unit with the picture header. Vc1PictureBytes writes the
    // second into a unit of its own.
    Field(w, 0);
    return;
  }
  OnesCode(w, p.ptype, 4);
  TimingAndPanScan(w);
  // A skipped picture ends here, without quantizer or planes.
  if (p.ptype == 15) return;
  w.Bit(p.rndctrl);
  if (seq.interlace) w.Bit(p.uvsamp);
  const bool progressive = p.fcm == 0;
  if (progressive && seq.finterpflag) w.Bit(p.interpfrm);
  if (progressive && p.ptype == 2) Bfraction(w);
  switch (p.ptype) {
    case 0:
      return Layer(w, 0, progressive ? PProgressive : PFrameInterlace);
    case 2:
      return Layer(w, 0, progressive ? BProgressive : BFrameInterlace);
    default:
      return Layer(w, 0, IFrame);
  }
}

void PictureWriter::Field(BitWriter& w, int f) {
  const uint32_t second = f == 0 ? (p.fptype >> 1) & 1 : p.fptype & 1;
  if (p.fptype >= 4) return Layer(w, f, second ? IField : BField);
  Layer(w, f, second ? PField : IField);
}

}  // namespace

std::vector<uint8_t> Vc1SequenceBytes(const Vc1Seq& s) {
  BitWriter w;
  w.Bits(s.profile, 2).Bits(s.level, 3).Bits(s.chroma, 2).Bits(s.frmrtq, 3).Bits(s.bitrtq, 5).Bit(s.postprocflag);
  w.Bits(s.maxCodedWidth, 12).Bits(s.maxCodedHeight, 12);
  w.Bit(s.pulldown).Bit(s.interlace).Bit(s.tfcntrflag).Bit(s.finterpflag).Bit(true).Bit(s.psf).Bit(s.displayExt);
  if (s.displayExt) {
    w.Bits(s.dispWidth, 14).Bits(s.dispHeight, 14).Bit(s.aspectFlag);
    if (s.aspectFlag) {
      w.Bits(s.aspect, 4);
      // 15 is the escape value that brings an explicit aspect ratio.
      if (s.aspect == 15) w.Bits(s.aspectWidth, 8).Bits(s.aspectHeight, 8);
    }
    w.Bit(s.framerateFlag);
    if (s.framerateFlag) {
      w.Bit(s.framerateInd);
      if (!s.framerateInd) w.Bits(s.frameRateNr, 8).Bits(s.frameRateDr, 4);
      else w.Bits(s.frameRateExp, 16);
    }
    w.Bit(s.colorFlag);
    if (s.colorFlag) w.Bits(s.colorPrim, 8).Bits(s.transferChar, 8).Bits(s.matrixCoef, 8);
  }
  w.Bit(s.hrd);
  if (s.hrd) {
    // The count has five bits, so at most 31 rates fit. hrdBuffers needs an entry for each rate,
    // as at() throws otherwise.
    w.Bits(s.hrdRates.size(), 5).Bits(s.bitRateExponent, 4).Bits(s.bufferSizeExponent, 4);
    for (size_t i = 0; i < s.hrdRates.size(); ++i) w.Bits(s.hrdRates[i], 16).Bits(s.hrdBuffers.at(i), 16);
  }
  return Unit(0x0F, w);
}

std::vector<uint8_t> Vc1EntryPointBytes(const Vc1Seq& s, const Vc1EntryPoint& e) {
  BitWriter w;
  w.Bit(e.brokenLink).Bit(e.closedEntry).Bit(e.panscan).Bit(e.refdistFlag).Bit(e.loopfilter).Bit(e.fastuvmc);
  w.Bit(e.extendedMv).Bits(e.dquant, 2).Bit(e.vstransform).Bit(e.overlap).Bits(e.quantizer, 2);
  // The entry point carries no count, so hrdFullness must have as many entries as the sequence has
  // hrdRates.
  if (s.hrd)
    for (uint32_t fullness : e.hrdFullness) w.Bits(fullness, 8);
  w.Bit(e.codedSize);
  if (e.codedSize) w.Bits(e.codedWidth, 12).Bits(e.codedHeight, 12);
  // Present only with extendedMv. PictureWriter tests extendedDmv by itself in interlaced
  // pictures, so leave it clear when extendedMv is clear.
  if (e.extendedMv) w.Bit(e.extendedDmv);
  w.Bit(e.rangeMapYFlag);
  if (e.rangeMapYFlag) w.Bits(e.rangeMapY, 3);
  w.Bit(e.rangeMapUvFlag);
  if (e.rangeMapUvFlag) w.Bits(e.rangeMapUv, 3);
  return Unit(0x0E, w);
}

std::vector<uint8_t> Vc1PictureBytes(const Vc1Seq& seq, const Vc1EntryPoint& ep, const Vc1Picture& picture) {
  PictureWriter writer(seq, ep, picture);
  BitWriter w;
  writer.Frame(w);
  std::vector<uint8_t> bytes = Unit(0x0D, w, picture.macroblockBytes);
  if (picture.fcm == 3 && picture.secondField) {
    // A fresh writer is needed because the field's unit has its own start code, trailing bits and
    // emulation prevention. The filler size applies to both fields.
    BitWriter second;
    writer.Field(second, 1);
    test_support::Append(bytes, Unit(0x0C, second, picture.macroblockBytes));
  }
  return bytes;
}

std::vector<uint8_t> Vc1EndOfSequenceBytes() { return {0x00, 0x00, 0x01, 0x0A}; }

std::vector<uint8_t> Vc1StreamBytes(const Vc1Seq& seq, const Vc1EntryPoint& ep,
                                    const std::vector<Vc1Picture>& pictures) {
  // The headers come first because the pictures cannot be parsed without the flags they carry.
  std::vector<uint8_t> bytes = Vc1SequenceBytes(seq);
  test_support::Append(bytes, Vc1EntryPointBytes(seq, ep));
  for (const auto& p : pictures) test_support::Append(bytes, Vc1PictureBytes(seq, ep, p));
  test_support::Append(bytes, Vc1EndOfSequenceBytes());
  return bytes;
}

std::vector<uint8_t> Vc1SimpleSequenceBytes(uint32_t profile) {
  BitWriter w;
  // PROFILE (the high half of the 4-bit field), RES_SM, FRMRTQ, BITRTQ, the flags.
  w.Bits(profile, 2).Bits(0, 2).Bits(3, 3).Bits(31, 5).Bit(true).Bit(false).Bit(false).Bit(true).Bit(false);
  w.Bit(true).Bits(1, 2).Bit(true).Bit(true).Bit(false).Bit(false).Bit(false).Bits(2, 3).Bits(1, 2).Bit(false);
  w.Bit(true);
  return Unit(0x0F, w);
}

}  // namespace spl_test
