#pragma once
// Advanced-profile picture header (SMPTE 421M 7.1): start code 00 00 01 0D,
// read with the sequence layer and the entry point it belongs to. Every
// frame coding mode (progressive, frame interlace, field interlace) and
// picture type is read, bitplanes are passed over.
//
// A field-interlaced picture carries the first field's header after the
// frame-level elements; the second field's header follows the first
// field's data, after a field start code (00 00 01 0C), and is read from
// there when the data holds it.

#include <cstdint>

#include "spl/base_header_simple.h"
#include "spl/vc1/vc1_hdr_entry_point.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

namespace SPL_VC1 {

// fcm values.
enum E_FrameCodingMode : uint8_t { Fcm_Progressive = 0, Fcm_FrameInterlace = 2, Fcm_FieldInterlace = 3 };
// ptype values: the bits of its code ('0', '10', '110', '1110', '1111').
enum E_PictureTypeCode : uint8_t { Ptype_P = 0, Ptype_B = 2, Ptype_I = 6, Ptype_BI = 14, Ptype_Skipped = 15 };
// The type of a picture, or of the first field of a field pair.
enum E_VC1PictureType : int32_t {
  PictureType_Unknown = 0,
  PictureType_I = 1,
  PictureType_P = 2,
  PictureType_B = 3,
  PictureType_BI = 4,
  PictureType_Skipped = 5,
};

// The type of field 0 or 1 of a field pair coded by fptype (0 I/I, 1 I/P,
// 2 P/I, 3 P/P, 4 B/B, 5 B/BI, 6 BI/B, 7 BI/BI).
E_VC1PictureType FieldType(uint8_t fptype, int field);

// The offset of the first 00 00 01 at or after `from` in data, or size.
uint32_t NextStartCode(const uint8_t* data, uint32_t size, uint32_t from);

// Where the second field of the field picture at data (its frame start
// code) begins: the field start code after the first field's slices and
// user data, or null. *ended tells whether a unit after the first field was
// found at all; false means the data ends inside the first field. The
// search starts at byte `from` of data.
const uint8_t* FindSecondField(const uint8_t* data, uint32_t size, uint32_t from, bool* ended);

class VC1HdrPictureLayer : public SPL::BaseHeaderSimple {
 public:
  // A picture cannot be read without its context: always fails.
  bool Parse(const uint8_t* data, uint32_t size) override;
  // Both the sequence layer (advanced profile) and the entry point must be
  // valid. A skipped picture is valid with the elements before its end.
  // The header is read up to the next start code; one that runs into it is
  // broken, one that runs to the end of the data is truncated.
  bool ParseInContext(const uint8_t* data, uint32_t size, const VC1HdrSequenceLayer& seq,
                      const VC1HdrEntryPoint& ep);

  // I, P, B, BI or skipped; a field pair has the type of its first field.
  E_VC1PictureType GetPictureType() const;
  bool IsFieldPair() const { return fcm == Fcm_FieldInterlace; }

  // Picture level.
  uint8_t ptype = 0;
  uint8_t fcm = 0;
  uint8_t fptype = 0;
  uint8_t tfcntr = 0;
  uint8_t rptfrm = 0;
  int32_t tff = 0;
  int32_t rff = 0;
  int32_t pspresent = 0;
  uint8_t ps_window_count = 0;  // pan-scan windows read
  int32_t ps_hoffset[4] = {};
  int32_t ps_voffset[4] = {};
  int16_t ps_width[4] = {};
  int16_t ps_height[4] = {};
  int32_t rndctrl = 0;
  int32_t uvsamp = 0;
  int32_t interpfrm = 0;
  uint16_t refdist = 0;
  uint8_t bfraction = 0;  // the 3-bit code, or the 7-bit code after 111
  int32_t second_field = 0;  // field pairs: 1 when the second field's header was read

  // Per field (first, second); a frame uses element 0.
  uint8_t pqindex[2] = {};
  uint8_t pquant[2] = {};  // derived: PQUANT from pqindex and the quantizer
  int32_t halfqp[2] = {};
  int32_t pquantizer[2] = {};
  uint8_t postproc[2] = {};
  uint8_t condover[2] = {};  // code bits: '0' 0, '10' 2, '11' 3
  uint8_t mvrange[2] = {};   // code bits: '0' 0, '10' 2, '110' 6, '111' 7
  uint8_t dmvrange[2] = {};  // as mvrange
  int32_t numref[2] = {};
  int32_t reffield[2] = {};
  // '1' 0, '01' 1, '001' 2, '0000' 3, '0001' 4 (intensity compensation).
  // B fields: '1' 0, '01' 1, '001' 2, '000' 3. Progressive B frames: the bit as read.
  uint8_t mvmode[2] = {};
  uint8_t mvmode2[2] = {};  // '1' 0, '01' 1, '001' 2, '000' 3
  int32_t intcomp[2] = {};
  uint8_t intcompfield[2] = {};  // '1' 0 (both fields), '00' 1 (bottom), '01' 2 (top)
  uint8_t lumscale[2] = {};      // fields: lumscale1
  uint8_t lumshift[2] = {};      // fields: lumshift1
  uint8_t lumscale2[2] = {};
  uint8_t lumshift2[2] = {};
  uint8_t mbmodetab[2] = {};
  uint8_t mvtab[2] = {};
  uint8_t cbptab[2] = {};
  uint8_t twomvbptab[2] = {};   // 2MVBPTAB
  uint8_t fourmvbptab[2] = {};  // 4MVBPTAB
  int32_t fourmvswitch[2] = {};  // 4MVSWITCH
  int32_t ttmbf[2] = {};
  uint8_t ttfrm[2] = {};
  uint8_t transacfrm[2] = {};   // code bits: '0' 0, '10' 2, '11' 3
  uint8_t transacfrm2[2] = {};  // as transacfrm
  int32_t transdctab[2] = {};
  // VOPDQUANT
  int32_t dquantfrm[2] = {};
  uint8_t dqprofile[2] = {};
  uint8_t dqsbedge[2] = {};
  uint8_t dqdbedge[2] = {};
  int32_t dqbilevel[2] = {};
  uint8_t pqdiff[2] = {};
  uint8_t abspq[2] = {};
};

}  // namespace SPL_VC1
