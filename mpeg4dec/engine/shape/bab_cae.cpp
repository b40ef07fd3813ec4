/*
 * Fills the borders of a context-coded shape block, decodes its inner samples in raster order, and
 * converts blocks between 16x16 and the smaller conversion ratios. Borders come first, because the
 * contexts of the first row and column read them; the scans then extend the right and bottom
 * borders from what they decode. A vertical scan is the same code run on transposed blocks. No
 * state is kept between calls beyond the caller's blocks and the arithmetic decoder.
 */
#include "mpeg4dec/engine/shape/bab_cae.h"

#include <utility>

#include "mpeg4dec/engine/standard_tables.h"

namespace mpeg4dec {

namespace {

// How many opaque samples of `factor` make a border sample opaque: the sum
// of the 0/255 samples must exceed 0 at ratio 2 and 255 at ratio 4.
int BorderMinimum(int factor) { return factor == 4 ? 2 : 1; }

// The right border of a row and the two rows below the block repeat the
// last decoded samples.
void RepeatRowEnd(BorderedBab& bab, int r) {
  bab.At(r, bab.n) = bab.At(r, bab.n + 1) = bab.At(r, bab.n - 1);
}
void RepeatLastRow(BorderedBab& bab) {
  for (int extra = 0; extra < 2; ++extra)
    for (int c = -2; c < bab.n + 2; ++c) bab.At(bab.n + extra, c) = bab.At(bab.n - 1, c);
}

// Swaps the whole stored square, borders included, so the top border becomes the left one and the
// bottom the right. This relies on At() using the same offset for rows and columns.
template <typename T>
void TransposeSquare(T& block) {
  const int w = block.Width();
  for (int r = 0; r < w; ++r)
    for (int c = r + 1; c < w; ++c) std::swap(block.s[r * w + c], block.s[c * w + r]);
}

}  // namespace

void FormBabBorder(const ShapeNeighbourhood& around, BorderedBab& bab) {
  const int n = bab.n;
  const int factor = 16 / n;
  const int minimum = BorderMinimum(factor);
  // The two rows above shrink along the row but not vertically: at n = 4, border column 5 sums
  // neighbourhood columns 20 to 23 and is opaque from 2 opaque samples.
  for (int r = -2; r < 0; ++r)
    for (int c = -2; c < n + 2; ++c) {
      int count = 0;
      for (int k = 0; k < factor; ++k) count += around.At(r, c * factor + k);
      bab.At(r, c) = count >= minimum;
    }
  for (int c = -2; c < 0; ++c) {
    for (int r = 0; r < n; ++r) {
      int count = 0;
      for (int k = 0; k < factor; ++k) count += around.At(r * factor + k, c);
      bab.At(r, c) = count >= minimum;
    }
    // After a transpose these samples lie to the right in the top border, where the context of the
    // first row's last sample reads them.
    bab.At(n, c) = bab.At(n + 1, c) = bab.At(n - 1, c);
  }
}

void IntraCaeScan(CaeDecoder& cae, BorderedBab& bab) {
  const int n = bab.n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // With just the left (bit 0) and upper (bit 4) neighbours opaque, the context is 1 + 16 =
      // 17.
      const int context = bab.At(r, c - 1) | bab.At(r, c - 2) << 1 | bab.At(r - 1, c + 2) << 2 |
                          bab.At(r - 1, c + 1) << 3 | bab.At(r - 1, c) << 4 | bab.At(r - 1, c - 1) << 5 |
                          bab.At(r - 1, c - 2) << 6 | bab.At(r - 2, c + 1) << 7 | bab.At(r - 2, c) << 8 |
                          bab.At(r - 2, c - 1) << 9;
      bab.At(r, c) = static_cast<uint8_t>(cae.DecodeSymbol(CaeIntraProbability[context]));
    }
    // Contexts of the next row reach two columns past the block in this row, so its right border
    // must exist before that row starts.
    RepeatRowEnd(bab, r);
  }
  RepeatLastRow(bab);
}

void InterCaeScan(CaeDecoder& cae, BorderedBab& bab, const McBab& mc) {
  const int n = bab.n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      // Bits 0 to 3 come from samples already decoded, bits 4 to 8 from the motion-compensated
      // block, including the row below. Both blocks must have the same n and orientation.
      const int context = bab.At(r, c - 1) | bab.At(r - 1, c + 1) << 1 | bab.At(r - 1, c) << 2 |
                          bab.At(r - 1, c - 1) << 3 | mc.At(r + 1, c) << 4 | mc.At(r, c + 1) << 5 |
                          mc.At(r, c) << 6 | mc.At(r, c - 1) << 7 | mc.At(r - 1, c) << 8;
      bab.At(r, c) = static_cast<uint8_t>(cae.DecodeSymbol(CaeInterProbability[context]));
    }
    RepeatRowEnd(bab, r);
  }
  RepeatLastRow(bab);
}

void RepeatBabEdges(BorderedBab& bab) {
  for (int r = 0; r < bab.n; ++r) RepeatRowEnd(bab, r);
  RepeatLastRow(bab);
}

void TransposeBab(BorderedBab& bab) { TransposeSquare(bab); }
void TransposeMcBab(McBab& mc) { TransposeSquare(mc); }

McBab DownsampleMcBab(const McBab& full, int n) {
  if (n == full.n) return full;
  McBab out;
  out.n = n;
  const int factor = full.n / n;
  // Inner samples: more than a quarter (ratio 2: at least 2 of 4) or
  // nearly half (ratio 4: at least 8 of 16) opaque.
  const int innerMinimum = factor == 4 ? 8 : 2;
  const int borderMinimum = BorderMinimum(factor);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      int count = 0;
      for (int a = 0; a < factor; ++a)
        for (int b = 0; b < factor; ++b) count += full.At(i * factor + a, j * factor + b);
      out.At(i, j) = count >= innerMinimum;
    }
  // The border is one sample deep, so sums run along the edge alone; corners are copied.
  for (int i = 0; i < n; ++i) {
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int k = 0; k < factor; ++k) {
      top += full.At(-1, i * factor + k);
      bottom += full.At(full.n, i * factor + k);
      left += full.At(i * factor + k, -1);
      right += full.At(i * factor + k, full.n);
    }
    out.At(-1, i) = top >= borderMinimum;
    out.At(n, i) = bottom >= borderMinimum;
    out.At(i, -1) = left >= borderMinimum;
    out.At(i, n) = right >= borderMinimum;
  }
  out.At(-1, -1) = full.At(-1, -1);
  out.At(-1, n) = full.At(-1, full.n);
  out.At(n, -1) = full.At(full.n, -1);
  out.At(n, n) = full.At(full.n, full.n);
  return out;
}

void UpsampleBab(const BorderedBab& in, BorderedBab& out) {
  const int n = in.n;
  out.n = 2 * n;
  // Each 2x2 group of output samples lies inside the square of four inner
  // input samples (gi, gj) .. (gi + 1, gj + 1); the groups at the edges
  // reach into the border and are cut to the block.
  for (int gi = -1; gi < n; ++gi)
    for (int gj = -1; gj < n; ++gj) {
      const int inner[4] = {in.At(gi, gj), in.At(gi, gj + 1), in.At(gi + 1, gj), in.At(gi + 1, gj + 1)};
      const int innerSum = inner[0] + inner[1] + inner[2] + inner[3];
      for (int p = 0; p < 4; ++p) {
        const int r = 2 * gi + 1 + (p >> 1), c = 2 * gj + 1 + (p & 1);
        if (r < 0 || c < 0 || r >= out.n || c >= out.n) continue;
        int context = 0, outer = 0;
        for (int k = 0; k < 8; ++k) {
          const int bit = in.At(gi + UpsampleContextOffsets[p][k][0], gj + UpsampleContextOffsets[p][k][1]);
          context |= bit << k;
          outer += bit;
        }
        // The nearest input sample weighs 4, the other three inner ones 2 and the eight outer ones
        // 1, at most 18 together. With inner[0] alone opaque, p = 0 gets 4 and p = 1 gets 2.
        const int weight = 4 * inner[p] + 2 * (innerSum - inner[p]) + outer;
        out.At(r, c) = UpsampleThreshold[context] < weight;
      }
    }
}

}  // namespace mpeg4dec
