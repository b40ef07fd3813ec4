/*
 * Turns the bits after a frame start code into picture header fields, using flags and sizes from
 * the sequence layer and the entry point. ParseInContext bounds the unit and hands a bit reader to
 * PictureReader, which picks one routine per coding mode and picture type and writes straight into
 * the header. Many elements are present or sized only because of earlier ones, so the order of
 * reads is the syntax itself: one element skipped or misplaced shifts all that follow. For a field
 * pair the same PictureReader then reads the second header, relying on the fcm and fptype stored
 * by the first.
 */
#include "spl/vc1/vc1_hdr_picture_layer.h"

#include "spl/vc1/vc1_bit_reader.h"
#include "spl/vc1/vc1_bitplane.h"
#include "spl/vc1/vc1_start_code.h"

namespace SPL_VC1 {

namespace {

template <class T>
T Read(VC1BitReader& r, uint32_t bits) {
  return static_cast<T>(r.ReadBits(bits));
}

// PQUANT of PQINDEX 0 to 31 with the implicit quantizer (Table 36).
constexpr uint8_t kImplicitPquant[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  6,  7,  8,  9,  10, 11, 12,
                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 31};

constexpr uint8_t kMvModeIntensityCompensation = 4;

// Reads the picture header of one advanced-profile picture.
class PictureReader {
 public:
  // Keeps references to all three headers, so they must outlive the reader; results go directly
  // into p, even when a later read fails.
  PictureReader(VC1HdrPictureLayer& p, const VC1HdrSequenceLayer& seq, const VC1HdrEntryPoint& ep)
      : p(p), seq(seq), ep(ep) {
    widthMb_ = (ep.GetCodedWidth(seq) + 15) / 16;
    frameHeightMb_ = (ep.GetCodedHeight(seq) + 15) / 16;
    // The height is halved before rounding up, so this is not always half of frameHeightMb_: 720
    // lines give 45 frame rows, but 360 field lines give 23.
    fieldHeightMb_ = (ep.GetCodedHeight(seq) / 2 + 15) / 16;
  }

  // Frame-level elements and the picture (or first field) header.
  bool ReadPicture(VC1BitReader& r);
  // The header of field 1 (after its field start code).
  bool ReadSecondField(VC1BitReader& r) { return ReadField(r, 1); }

 private:
  void ReadTimingAndPanScan(VC1BitReader& r);
  bool ReadRefdist(VC1BitReader& r);
  void ReadBfraction(VC1BitReader& r);
  void ReadQuantiser(VC1BitReader& r, int f);
  void ReadVopDquant(VC1BitReader& r, int f);
  void ReadTransformAndTables(VC1BitReader& r, int f, bool intra);
  bool ReadCondover(VC1BitReader& r, int f, uint32_t heightMb);
  // Passes over one bitplane without keeping it. The caller gives the frame or field height in
  // macroblocks, since a wrong size would leave the reader at the wrong bit for the next element.
  bool Plane(VC1BitReader& r, uint32_t heightMb) { return SkipBitplane(r, widthMb_, heightMb) >= 0; }
  bool IsMixedMv(int f, bool twoBitTable) const;

  bool ReadIFrame(VC1BitReader& r);
  bool ReadPProgressive(VC1BitReader& r);
  bool ReadPFrameInterlace(VC1BitReader& r);
  bool ReadBProgressive(VC1BitReader& r);
  bool ReadBFrameInterlace(VC1BitReader& r);
  bool ReadField(VC1BitReader& r, int f);
  bool ReadIField(VC1BitReader& r, int f);
  bool ReadPField(VC1BitReader& r, int f);
  bool ReadBField(VC1BitReader& r, int f);

  VC1HdrPictureLayer& p;
  const VC1HdrSequenceLayer& seq;
  const VC1HdrEntryPoint& ep;
  uint32_t widthMb_;
  uint32_t frameHeightMb_;
  uint32_t fieldHeightMb_;
};

// Called before the skipped-picture exit in ReadPicture, so skipped pictures carry these elements
// too. The repeat values read here also set how many pan-scan windows follow.
void PictureReader::ReadTimingAndPanScan(VC1BitReader& r) {
  if (seq.tfcntrflag) p.tfcntr = Read<uint8_t>(r, 8);
  // Progressive segmented frames repeat whole frames, as progressive sequences do.
  const bool fieldRepeat = seq.interlace && !seq.psf;
  if (seq.pulldown) {
    if (fieldRepeat) {
      p.tff = r.ReadFlag();
      p.rff = r.ReadFlag();
    } else {
      p.rptfrm = Read<uint8_t>(r, 2);
    }
  }
  if (!ep.panscan_flag) return;
  p.pspresent = r.ReadFlag();
  if (!p.pspresent) return;
  // One window per displayed field: two, or three when rff repeats one. The other branch counts
  // displayed frames, 1 to 4 with rptfrm 0 to 3, so the four-entry arrays are never exceeded.
  if (fieldRepeat) p.ps_window_count = static_cast<uint8_t>(seq.pulldown ? 2 + p.rff : 2);
  else p.ps_window_count = static_cast<uint8_t>(seq.pulldown ? p.rptfrm + 1 : 1);
  for (int i = 0; i < p.ps_window_count; ++i) {
    p.ps_hoffset[i] = Read<int32_t>(r, 18);
    p.ps_voffset[i] = Read<int32_t>(r, 18);
    p.ps_width[i] = Read<int16_t>(r, 14);
    p.ps_height[i] = Read<int16_t>(r, 14);
  }
}

// '00' 0, '01' 1, '10' 2, then n ones and a 0 stand for n + 1, up to 16.
bool PictureReader::ReadRefdist(VC1BitReader& r) {
  p.refdist = Read<uint16_t>(r, 2);
  if (p.refdist < 3) return true;
  // Bits 11 then 110 give more = 2 and a distance of 5. Thirteen further ones and a 0 give the
  // maximum, 16; a fourteenth one stops the loop and fails the picture.
  uint32_t more = 0;
  while (more < 14 && r.ReadFlag()) ++more;
  p.refdist = static_cast<uint16_t>(3 + more);
  return more < 14;
}

// Short codes stay 0 to 6 and long ones become 0x70 to 0x7F, so the two kinds cannot collide: 111
// followed by 0101 is stored as 0x75.
void PictureReader::ReadBfraction(VC1BitReader& r) {
  p.bfraction = Read<uint8_t>(r, 3);
  if (p.bfraction == 7) p.bfraction = static_cast<uint8_t>(0x70 | r.ReadBits(4));
}

// Must run before the rest of a frame or field header, because ReadCondover and IsMixedMv decide
// from pquant[f] whether further elements are present.
void PictureReader::ReadQuantiser(VC1BitReader& r, int f) {
  p.pqindex[f] = Read<uint8_t>(r, 5);
  p.pquant[f] = ep.quantizer == 0 ? kImplicitPquant[p.pqindex[f]] : p.pqindex[f];
  // This tests the index, not the derived quantizer. With the implicit table, index 9 gives pquant
  // 6, yet no halfqp bit is read.
  if (p.pqindex[f] <= 8) p.halfqp[f] = r.ReadFlag();
  if (ep.quantizer == 1) p.pquantizer[f] = r.ReadFlag();
  if (seq.postprocflag) p.postproc[f] = Read<uint8_t>(r, 2);
}

// Reads where and how the quantizer changes within the picture. With ep.dquant 0 nothing is coded;
// with 2 the frame flag and profile are absent and reading starts at pqdiff.
void PictureReader::ReadVopDquant(VC1BitReader& r, int f) {
  if (ep.dquant == 0) return;
  if (ep.dquant != 2) {
    p.dquantfrm[f] = r.ReadFlag();
    if (!p.dquantfrm[f]) return;
    p.dqprofile[f] = Read<uint8_t>(r, 2);
    switch (p.dqprofile[f]) {
      case 1:  // double edges
        p.dqdbedge[f] = Read<uint8_t>(r, 2);
        break;
      case 2:  // single edge
        p.dqsbedge[f] = Read<uint8_t>(r, 2);
        break;
      case 3:  // all macroblocks
        p.dqbilevel[f] = r.ReadFlag();
        // Without the bilevel flag no picture-level difference follows, so returning here keeps
        // pqdiff from taking bits of the next element.
        if (!p.dqbilevel[f]) return;
        break;
      default:
        break;
    }
  }
  p.pqdiff[f] = Read<uint8_t>(r, 3);
  // 7 is an escape: the alternative quantizer then follows as an absolute 5-bit value instead of a
  // difference.
  if (p.pqdiff[f] == 7) p.abspq[f] = Read<uint8_t>(r, 5);
}

// VOPDQUANT (inter pictures), TTMBF and TTFRM, TRANSACFRM (intra pictures
// also TRANSACFRM2), TRANSDCTAB, VOPDQUANT (intra pictures).
void PictureReader::ReadTransformAndTables(VC1BitReader& r, int f, bool intra) {
  if (!intra) {
    ReadVopDquant(r, f);
    if (ep.vstransform) {
      p.ttmbf[f] = r.ReadFlag();
      if (p.ttmbf[f]) p.ttfrm[f] = Read<uint8_t>(r, 2);
    }
  }
  p.transacfrm[f] = static_cast<uint8_t>(r.ReadOnesCode(2));
  if (intra) p.transacfrm2[f] = static_cast<uint8_t>(r.ReadOnesCode(2));
  p.transdctab[f] = r.ReadFlag();
  if (intra) ReadVopDquant(r, f);
}

// The element exists only with overlap on and pquant up to 8, so ReadQuantiser must have run for
// this f. Returns false only when the flag plane that follows code 11 cannot be passed over.
bool PictureReader::ReadCondover(VC1BitReader& r, int f, uint32_t heightMb) {
  if (!ep.overlap || p.pquant[f] > 8) return true;
  p.condover[f] = static_cast<uint8_t>(r.ReadOnesCode(2));
  return p.condover[f] != 3 || Plane(r, heightMb);  // OVERFLAGS
}

// The motion-vector mode that codes a mixed-MV picture depends on PQUANT
// (Tables 46 to 49): '01' up to 12, '0000' above for MVMODE; '01' and '000'
// for MVMODE2 and the B field MVMODE (twoBitTable).
bool PictureReader::IsMixedMv(int f, bool twoBitTable) const {
  // Example: mode 1 means mixed at pquant 12 but not at 13, where mode 3 does. Callers use the
  // answer to decide whether MVTYPEMB or 4MVBPTAB is in the stream.
  const bool low = p.pquant[f] <= 12;
  if (twoBitTable) return p.mvmode[f] == (low ? 1 : 3);
  // Intensity compensation takes the place of the real mode in mvmode, so the mode to compare is
  // the one read after it.
  if (p.mvmode[f] == kMvModeIntensityCompensation) return p.mvmode2[f] == (low ? 1 : 3);
  return p.mvmode[f] == (low ? 1 : 3);
}

// '1' 0, '01' 1, '001' 2, '0001' 4 (intensity compensation), '0000' 3.
uint8_t ReadMvMode(VC1BitReader& r) {
  // Counts zeros up to four, so three zeros mean 0001 and four mean 0000. The swap below keeps 3
  // for 0000, which lets IsMixedMv compare both mvmode and mvmode2 with 3.
  const uint32_t zeros = r.ReadZerosRun(4);
  if (zeros == 3) return kMvModeIntensityCompensation;
  return static_cast<uint8_t>(zeros == 4 ? 3 : zeros);
}

bool PictureReader::ReadIFrame(VC1BitReader& r) {
  if (p.fcm == Fcm_FrameInterlace && !Plane(r, frameHeightMb_)) return false;  // FIELDTX
  if (!Plane(r, frameHeightMb_)) return false;                                  // ACPRED
  if (!ReadCondover(r, 0, frameHeightMb_)) return false;
  ReadTransformAndTables(r, 0, true);
  return true;
}

bool PictureReader::ReadPProgressive(VC1BitReader& r) {
  if (ep.extended_mv) p.mvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  // A progressive P picture of an interlaced sequence has it too.
  if (seq.interlace && ep.extended_dmv) p.dmvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  p.mvmode[0] = ReadMvMode(r);
  if (p.mvmode[0] == kMvModeIntensityCompensation) {
    // Intensity compensation cannot be coded a second time, so this code ends after three zeros
    // and gives 0 to 3.
    p.mvmode2[0] = static_cast<uint8_t>(r.ReadZerosRun(3));
    p.lumscale[0] = Read<uint8_t>(r, 6);
    p.lumshift[0] = Read<uint8_t>(r, 6);
  }
  // Needs both pquant and the motion-vector mode, so it comes after ReadQuantiser and the mode
  // elements; MVTYPEMB is coded only when the mode is mixed.
  if (IsMixedMv(0, false) && !Plane(r, frameHeightMb_)) return false;  // MVTYPEMB
  if (!Plane(r, frameHeightMb_)) return false;                         // SKIPMB
  p.mvtab[0] = Read<uint8_t>(r, 2);
  p.cbptab[0] = Read<uint8_t>(r, 2);
  ReadTransformAndTables(r, 0, false);
  return true;
}

bool PictureReader::ReadPFrameInterlace(VC1BitReader& r) {
  if (ep.extended_mv) p.mvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  if (ep.extended_dmv) p.dmvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  p.fourmvswitch[0] = r.ReadFlag();
  p.intcomp[0] = r.ReadFlag();
  if (p.intcomp[0]) {
    p.lumscale[0] = Read<uint8_t>(r, 6);
    p.lumshift[0] = Read<uint8_t>(r, 6);
  }
  if (!Plane(r, frameHeightMb_)) return false;  // SKIPMB
  p.mbmodetab[0] = Read<uint8_t>(r, 2);
  p.mvtab[0] = Read<uint8_t>(r, 2);
  p.cbptab[0] = Read<uint8_t>(r, 3);
  p.twomvbptab[0] = Read<uint8_t>(r, 2);
  // Present only when the switch allows four vectors; ReadBFrameInterlace has no switch and reads
  // this table each time.
  if (p.fourmvswitch[0]) p.fourmvbptab[0] = Read<uint8_t>(r, 2);
  ReadTransformAndTables(r, 0, false);
  return true;
}

bool PictureReader::ReadBProgressive(VC1BitReader& r) {
  if (ep.extended_mv) p.mvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  p.mvmode[0] = Read<uint8_t>(r, 1);
  if (!Plane(r, frameHeightMb_)) return false;  // DIRECTMB
  if (!Plane(r, frameHeightMb_)) return false;  // SKIPMB
  p.mvtab[0] = Read<uint8_t>(r, 2);
  p.cbptab[0] = Read<uint8_t>(r, 2);
  ReadTransformAndTables(r, 0, false);
  return true;
}

bool PictureReader::ReadBFrameInterlace(VC1BitReader& r) {
  // Here the fraction follows the quantizer elements, while ReadPicture reads it ahead of them for
  // progressive frames and field pairs.
  ReadBfraction(r);
  if (ep.extended_mv) p.mvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  if (ep.extended_dmv) p.dmvrange[0] = static_cast<uint8_t>(r.ReadOnesCode(3));
  // Unlike in ReadPFrameInterlace, no scale and shift values follow this flag.
  p.intcomp[0] = r.ReadFlag();
  if (!Plane(r, frameHeightMb_)) return false;  // DIRECTMB
  if (!Plane(r, frameHeightMb_)) return false;  // SKIPMB
  p.mbmodetab[0] = Read<uint8_t>(r, 2);
  p.mvtab[0] = Read<uint8_t>(r, 2);
  p.cbptab[0] = Read<uint8_t>(r, 3);
  p.twomvbptab[0] = Read<uint8_t>(r, 2);
  p.fourmvbptab[0] = Read<uint8_t>(r, 2);
  ReadTransformAndTables(r, 0, false);
  return true;
}

bool PictureReader::ReadIField(VC1BitReader& r, int f) {
  if (!Plane(r, fieldHeightMb_)) return false;  // ACPRED
  if (!ReadCondover(r, f, fieldHeightMb_)) return false;
  ReadTransformAndTables(r, f, true);
  return true;
}

bool PictureReader::ReadPField(VC1BitReader& r, int f) {
  p.numref[f] = r.ReadFlag();
  // With numref 0 a single reference field is used and one more bit selects it; with two reference
  // fields there is nothing to select.
  if (!p.numref[f]) p.reffield[f] = r.ReadFlag();
  if (ep.extended_mv) p.mvrange[f] = static_cast<uint8_t>(r.ReadOnesCode(3));
  if (ep.extended_dmv) p.dmvrange[f] = static_cast<uint8_t>(r.ReadOnesCode(3));
  p.mvmode[f] = ReadMvMode(r);
  if (p.mvmode[f] == kMvModeIntensityCompensation) {
    p.mvmode2[f] = static_cast<uint8_t>(r.ReadZerosRun(3));
    // '1' both fields, '00' bottom, '01' top.
    p.intcompfield[f] = static_cast<uint8_t>(r.ReadFlag() ? 0 : 1 + r.ReadFlag());
    p.lumscale[f] = Read<uint8_t>(r, 6);
    p.lumshift[f] = Read<uint8_t>(r, 6);
    // When both fields are compensated, the first scale and shift pair is followed by another; for
    // a single field the second pair stays 0.
    if (p.intcompfield[f] == 0) {
      p.lumscale2[f] = Read<uint8_t>(r, 6);
      p.lumshift2[f] = Read<uint8_t>(r, 6);
    }
  }
  p.mbmodetab[f] = Read<uint8_t>(r, 3);
  // Motion vectors of two reference fields have the larger table set.
  p.mvtab[f] = Read<uint8_t>(r, p.numref[f] ? 3 : 2);
  p.cbptab[f] = Read<uint8_t>(r, 3);
  if (IsMixedMv(f, false)) p.fourmvbptab[f] = Read<uint8_t>(r, 2);
  ReadTransformAndTables(r, f, false);
  return true;
}

bool PictureReader::ReadBField(VC1BitReader& r, int f) {
  if (ep.extended_mv) p.mvrange[f] = static_cast<uint8_t>(r.ReadOnesCode(3));
  if (ep.extended_dmv) p.dmvrange[f] = static_cast<uint8_t>(r.ReadOnesCode(3));
  p.mvmode[f] = static_cast<uint8_t>(r.ReadZerosRun(3));
  if (!Plane(r, fieldHeightMb_)) return false;  // FORWARDMB
  p.mbmodetab[f] = Read<uint8_t>(r, 3);
  // B fields always predict from two fields.
  p.mvtab[f] = Read<uint8_t>(r, 3);
  p.cbptab[f] = Read<uint8_t>(r, 3);
  if (IsMixedMv(f, true)) p.fourmvbptab[f] = Read<uint8_t>(r, 2);
  ReadTransformAndTables(r, f, false);
  return true;
}

// Reads the header of field f into element f of the per-field arrays. fptype must already be set,
// which is why ReadPicture has to run before ReadSecondField.
bool PictureReader::ReadField(VC1BitReader& r, int f) {
  ReadQuantiser(r, f);
  switch (FieldType(p.fptype, f)) {
    case PictureType_P:
      return ReadPField(r, f);
    case PictureType_B:
      return ReadBField(r, f);
    default:  // I and BI fields
      return ReadIField(r, f);
  }
}

bool PictureReader::ReadPicture(VC1BitReader& r) {
  p.fcm = Fcm_Progressive;
  // Bit 0 is progressive, 10 frame interlace and 11 field interlace. Progressive sequences carry
  // no such bits, so none are read for them.
  if (seq.interlace && r.ReadFlag()) p.fcm = r.ReadFlag() ? Fcm_FieldInterlace : Fcm_FrameInterlace;
  if (p.fcm == Fcm_FieldInterlace) {
    p.fptype = Read<uint8_t>(r, 3);
    ReadTimingAndPanScan(r);
    p.rndctrl = r.ReadFlag();
    p.uvsamp = r.ReadFlag();  // the sequence is interlaced
    if (ep.refdist_flag && p.fptype <= 3 && !ReadRefdist(r)) return false;
    if (p.fptype >= 4 && p.fptype <= 6) ReadBfraction(r);
    return ReadField(r, 0);
  }
  p.ptype = static_cast<uint8_t>(r.ReadOnesCode(4));
  ReadTimingAndPanScan(r);
  // A skipped picture has no elements after this point; reading on would take bits that are not
  // part of its header.
  if (p.ptype == Ptype_Skipped) return true;
  p.rndctrl = r.ReadFlag();
  if (seq.interlace) p.uvsamp = r.ReadFlag();
  const bool progressive = p.fcm == Fcm_Progressive;
  if (progressive && seq.finterpflag) p.interpfrm = r.ReadFlag();
  if (progressive && p.ptype == Ptype_B) ReadBfraction(r);
  ReadQuantiser(r, 0);
  switch (p.ptype) {
    case Ptype_P:
      return progressive ? ReadPProgressive(r) : ReadPFrameInterlace(r);
    case Ptype_B:
      return progressive ? ReadBProgressive(r) : ReadBFrameInterlace(r);
    default:  // I and BI
      return ReadIFrame(r);
  }
}

}  // namespace

E_VC1PictureType FieldType(uint8_t fptype, int field) {
  const bool second = (field == 0 ? fptype >> 1 : fptype) & 1;
  if (fptype >= 4) return second ? PictureType_BI : PictureType_B;
  return second ? PictureType_P : PictureType_I;
}

uint32_t NextStartCode(const uint8_t* data, uint32_t size, uint32_t from) {
  for (uint32_t i = from; i + 3 <= size; ++i) {
    // A byte above 1 cannot be part of 00 00 01, so no match can start at i, i + 1 or i + 2.
    // Adding 2 here and 1 in the loop header moves past all three.
    if (data[i + 2] > 1) {
      i += 2;
      continue;
    }
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return size;
}

const uint8_t* FindSecondField(const uint8_t* data, uint32_t size, uint32_t from, bool* ended) {
  *ended = false;
  if (!data) return nullptr;
  // Starting at byte 4 or later keeps the frame's own start code from matching. The loop needs
  // four bytes at i because the code byte follows the prefix; a prefix cut off by the end of the
  // data leaves *ended false.
  for (uint32_t i = NextStartCode(data, size, from < 4 ? 4 : from); i + 4 <= size;
       i = NextStartCode(data, size, i + 1)) {
    const uint8_t code = data[i + 3];
    // The first field's slices and user data belong to it.
    if (code == kSliceStartCode || (code >= kSliceUserData && code <= kSequenceUserData)) continue;
    *ended = true;
    return code == kFieldStartCode ? data + i : nullptr;
  }
  return nullptr;
}

bool VC1HdrPictureLayer::Parse(const uint8_t* data, uint32_t size) {
  (void)data, (void)size;
  Reset();
  *this = VC1HdrPictureLayer();
  return false;
}

bool VC1HdrPictureLayer::ParseInContext(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& seq,
                                        const VC1HdrEntryPoint& ep) {
  Reset();
  *this = VC1HdrPictureLayer();
  if (!IsStartCode(data, size, kFrameStartCode) || !seq.IsValid() || seq.profile != Profile_Advanced ||
      !ep.IsValid())
    return false;
  PictureReader reader(*this, seq, ep);
  // A header ends before the next start code: bits past it belong to
  // another unit. Only data that ends first may complete it later.
  const uint32_t end = NextStartCode(data, size, 4);
  VC1BitReader r(data + 4, end - 4);
  const bool ok = reader.ReadPicture(r);
  // Overrun is tested before ok, so a read that failed because the bits ran out can still be
  // marked truncated, while a malformed header with bits left is simply rejected.
  if (r.Overrun()) {
    truncated_ = end == size;
    return false;
  }
  if (!ok) return false;
  // A missing second field is no error: the header becomes valid with second_field 0 and element 1
  // of the arrays cleared. A second field that is found but cannot be read fails the whole
  // picture.
  if (IsFieldPair()) {
    bool ended = false;
    if (const uint8_t* field = FindSecondField(data, size, 4, &ended)) {
      const uint32_t at = static_cast<uint32_t>(field - data);
      // The second header gets its own limit and its own truncation test, by the same rule as the
      // first.
      const uint32_t fieldEnd = NextStartCode(data, size, at + 4);
      VC1BitReader fr(field + 4, fieldEnd - at - 4);
      const bool fieldOk = reader.ReadSecondField(fr);
      if (fr.Overrun()) {
        truncated_ = fieldEnd == size;
        return false;
      }
      if (!fieldOk) return false;
      second_field = 1;
    }
  }
  valid_ = true;
  return true;
}

E_VC1PictureType VC1HdrPictureLayer::GetPictureType() const {
  // A cleared header has ptype 0, the value of Ptype_P, so without this test it would be reported
  // as a P picture.
  if (!valid_) return PictureType_Unknown;
  if (IsFieldPair()) return FieldType(fptype, 0);
  switch (ptype) {
    case Ptype_I:
      return PictureType_I;
    case Ptype_P:
      return PictureType_P;
    case Ptype_B:
      return PictureType_B;
    case Ptype_BI:
      return PictureType_BI;
    case Ptype_Skipped:
      return PictureType_Skipped;
    default:
      return PictureType_Unknown;
  }
}

}  // namespace SPL_VC1
