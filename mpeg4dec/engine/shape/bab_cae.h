#pragma once
// The sample work of a context-coded BAB: border formation, the intra and
// inter CAE scans, down-sampling of the motion-compensated BAB and
// up-sampling of a BAB coded at conversion ratio 2 or 4.

#include "mpeg4dec/engine/shape/bab_samples.h"
#include "mpeg4dec/engine/shape/cae_decoder.h"

namespace mpeg4dec {

// The top and left borders of a BAB of bab.n inner samples (ratio 16 / n)
// from the neighbourhood; the left border of the two rows below the block
// repeats that of its last row.
void FormBabBorder(const ShapeNeighbourhood& around, BorderedBab& bab);

// Decodes the inner samples row by row (intra: 10-bit contexts; inter:
// 9-bit contexts with the co-located motion-compensated samples), repeating
// each row's last sample into the right border and the last row into the
// bottom border. A transposed scan transposes both blocks around the call.
void IntraCaeScan(CaeDecoder& cae, BorderedBab& bab);
void InterCaeScan(CaeDecoder& cae, BorderedBab& bab, const McBab& mc);
// Repeats the last column into the right border and the last row into the
// bottom border.
void RepeatBabEdges(BorderedBab& bab);
void TransposeBab(BorderedBab& bab);
void TransposeMcBab(McBab& mc);

// The 16 x 16 motion-compensated BAB at the ratio of n inner samples.
McBab DownsampleMcBab(const McBab& full, int n);

// Doubles the inner samples of `in` into the inner samples of `out`
// (out.n = 2 * in.n); out's border is left alone.
void UpsampleBab(const BorderedBab& in, BorderedBab& out);

}  // namespace mpeg4dec
