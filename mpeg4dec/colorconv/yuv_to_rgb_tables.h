#pragma once
// Lookup tables for the table-driven RGB picture transforms: BT.601
// studio-range terms in 8-bit fixed point (256 × 1.164, 2.018, 0.391, 0.813
// and 1.596) and a clipping table. A pixel with luma term L and the chroma
// terms of its 2 × 2 block is
//   blue  = clip[(L + blueFromU[U]) >> 8]
//   green = clip[(L - (greenFromV[V] + greenFromU[U])) >> 8]
//   red   = clip[(L + redFromV[V]) >> 8]
// with arithmetic shifts and no rounding term.

#include <cstdint>

struct YuvToRgbTables {
  int32_t clipTable[2048];  // 0 for 0..511, i − 512 for 512..767, 255 above
  int32_t luma[256];        // 298 (Y − 16)
  int32_t blueFromU[256];   // 517 (U − 128)
  int32_t greenFromU[256];  // 100 (U − 128)
  int32_t greenFromV[256];  // 208 (V − 128)
  int32_t redFromV[256];    // 409 (V − 128)

  // x clamped to 0..255, for x in −512..1535.
  int32_t Clip(int32_t x) const { return clipTable[512 + x]; }
};

// Fills the process-wide tables (once; later calls find them filled) and
// returns them. Safe to call from several threads at once.
const YuvToRgbTables& BuildYuvToRgbTables();
