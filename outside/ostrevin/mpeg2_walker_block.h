#pragma once
// block(): reads past the blocks' coefficients, counting them, never
// dequantising.

#include "outside/ostrevin/mpeg2_walker_bits.h"
#include "outside/ostrevin/mpeg2_walker_vlc.h"

namespace ostrevin {

struct BlockSyntax {
  const DctVlc* intraTable;  // table one when intra_vlc_format is set
  const DctVlc* interTable;  // table zero
  const Mpeg2Vlc<9>* dcSizeLuminance;
  const Mpeg2Vlc<10>* dcSizeChrominance;
  bool mpeg1;                // 8- or 16-bit escape levels
  bool dcOnly;               // D-pictures code the DC coefficient alone
};

// The blocks of one macroblock whose bit blockCount - 1 - i in pattern is
// set: intra blocks with their DC size and differential, non-intra ones
// whose first coefficient may take the short '1s' code. False on a code no
// table has, or coefficients past the 64th.
bool ReadBlocks(Mpeg2SliceBits& bits, const BlockSyntax& syntax, bool intra, uint32_t pattern, int blockCount);

}  // namespace ostrevin
