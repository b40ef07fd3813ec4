#pragma once
// block(): reads past one block's coefficients, counting them, never
// dequantising.

#include "outside/ostrevin/mpeg2_walker_bits.h"
#include "outside/ostrevin/mpeg2_walker_vlc.h"

namespace ostrevin {

struct BlockSyntax {
  const DctVlc* intraTable;  // table one when intra_vlc_format is set
  const DctVlc* interTable;  // table zero
  bool mpeg1;                // 8- or 16-bit escape levels
  bool dcOnly;               // D-pictures code the DC coefficient alone
};

// An intra block: DC size and differential, then the AC codes. False on a
// code no table has, or coefficients past the 64th.
bool ReadIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax, bool luma);
// A non-intra block, whose first coefficient may take the short '1s' code.
bool ReadNonIntraBlock(Mpeg2SliceBits& bits, const BlockSyntax& syntax);

}  // namespace ostrevin
