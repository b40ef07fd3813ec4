#pragma once
// The grey-scale alpha side of a macroblock header: whether its alpha
// blocks are coded (CODA), ac prediction and which alpha blocks carry
// coefficients (cbpa), and the alpha quantiser.

#include <cstdint>

#include "mpeg4dec/engine/core_bit_reader.h"
#include "mpeg4dec/engine/motion/shape_vectors.h"
#include "mpeg4dec/engine/vlc_tables.h"

namespace mpeg4dec {

enum AlphaCoding : int32_t { kAlphaCoded = 0, kAlphaNotCoded = 1, kAlphaAllOpaque = 2 };

struct AlphaMbHeader {
  int32_t coding = kAlphaCoded;
  int32_t acPred = 0;
  // Coded flags of alpha blocks 7-10 (bit 3 block 7 ... bit 0 block 10).
  int32_t cbpa = 0;
  int32_t quantiser = 1;
};

// The alpha quantiser of a macroblock of quantiser q: the VOP's own alpha
// quantiser with no_gray_quant_update, else q scaled by the VOP's alpha and
// texture quantisers (integer division, at least 1). Anything outside
// 1..63 (a damaged VOP header) sets vopError and gives the nearest valid
// value.
int32_t AlphaQuantiser(int32_t q, int32_t vopAlphaQuant, int32_t vopQuant, bool noGrayQuantUpdate, int32_t& vopError);

// Intra macroblocks: CODA one bit (1: all opaque, nothing follows), then
// the alpha ac_pred bit and cbpa.
void DecodeAlphaMbHeaderIntra(CoreBitReader& reader, const SharedVlcTables& tables, const LumaBlockStatus& status,
                              AlphaMbHeader& out, int32_t& vopError);
// Inter macroblocks of P- and B-VOPs: "1" not coded, "01" all opaque, "00"
// coded, then cbpa.
void DecodeAlphaMbHeaderInter(CoreBitReader& reader, const SharedVlcTables& tables, const LumaBlockStatus& status,
                              AlphaMbHeader& out, int32_t& vopError);

}  // namespace mpeg4dec
