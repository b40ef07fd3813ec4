/*
 * Reads a macroblock's alpha header from the bitstream and separately derives its alpha quantiser.
 * The header readers leave the quantiser field alone, so the caller fills it from AlphaQuantiser.
 * Errors only ever set vopError, so the caller clears it beforehand and checks it afterwards.
 */
#include "mpeg4dec/engine/texture/alpha_header.h"

#include <algorithm>

namespace mpeg4dec {

int32_t AlphaQuantiser(int32_t q, int32_t vopAlphaQuant, int32_t vopQuant, bool noGrayQuantUpdate, int32_t& vopError) {
  int64_t alpha = vopAlphaQuant;
  if (!noGrayQuantUpdate) {
    if (vopQuant <= 0) {
      vopError = 1;
      return 1;
    }
    // For example, q 10 with alpha 16 and texture quantiser 8 gives 20, while 1 * 3 / 8 truncates
    // to 0 and is raised to 1. The 64-bit product cannot overflow.
    alpha = std::max<int64_t>(int64_t{q} * vopAlphaQuant / vopQuant, 1);
  }
  if (alpha < 1 || alpha > 63) {
    vopError = 1;
    return static_cast<int32_t>(std::clamp<int64_t>(alpha, 1, 63));
  }
  return static_cast<int32_t>(alpha);
}

namespace {

// cbpa: the cbpy table for the non-transparent blocks, always with the
// inverted meaning, its bits spread over those blocks.
void ReadCbpa(CoreBitReader& reader, const SharedVlcTables& tables, const LumaBlockStatus& status, AlphaMbHeader& out,
              int32_t& vopError) {
  const int n = NonTransparentBlocks(status);
  out.cbpa = 0;
  // Without a non-transparent block the stream holds no code, so reading one would lose the
  // position.
  if (n == 0) return;
  const int v = DecodeVlc(reader, *CbpyTableFor(tables, n), vopError);
  const int all = (1 << n) - 1;
  if (vopError || v < 0 || v > all) {
    vopError = 1;
    return;
  }
  // With three blocks, all is 7, so a decoded 5 becomes pattern 2: only the middle block is coded.
  out.cbpa = SpreadCbpyOverBlocks(all - v, status);
}

}  // namespace

void DecodeAlphaMbHeaderIntra(CoreBitReader& reader, const SharedVlcTables& tables, const LumaBlockStatus& status,
                              AlphaMbHeader& out, int32_t& vopError) {
  out.acPred = 0;
  out.cbpa = 0;
  if (reader.ReadBit()) {
    out.coding = kAlphaAllOpaque;
    return;
  }
  out.coding = kAlphaCoded;
  out.acPred = static_cast<int32_t>(reader.ReadBit());
  ReadCbpa(reader, tables, status, out, vopError);
}

void DecodeAlphaMbHeaderInter(CoreBitReader& reader, const SharedVlcTables& tables, const LumaBlockStatus& status,
                              AlphaMbHeader& out, int32_t& vopError) {
  // Cleared before the early returns, so a reused header keeps no flags from an earlier
  // macroblock.
  out.acPred = 0;
  out.cbpa = 0;
  if (reader.ReadBit()) {
    out.coding = kAlphaNotCoded;
    return;
  }
  if (reader.ReadBit()) {
    out.coding = kAlphaAllOpaque;
    return;
  }
  out.coding = kAlphaCoded;
  ReadCbpa(reader, tables, status, out, vopError);
}

}  // namespace mpeg4dec
