#pragma once
// Table of the window-sum loops: plain (baseline x86-64) first, then the
// AVX2 versions where the processor and the CPU mask allow.
//
// Column sums keep Σa and Σb of a column as one 32-bit pair, Σa in the low
// and Σb in the high 16 bits: over eight rows, and over the eight columns of
// a window, a sum of 8-bit samples stays below 2¹⁵, so the halves never
// carry into each other and one addition adds both.

#include <cstddef>
#include <cstdint>

struct WindowSumKernels {
  // Column sums of the first eight rows, added to the arrays: pairs[x]
  // gets (Σa, Σb), squares[x] Σa² + Σb², products[x] Σa·b.
  void (*firstRows)(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, uint32_t* pairs,
                    int32_t* squares, int32_t* products);
  // Slides the column sums down one row: adds row `in`, drops row `out`.
  void (*slideDown)(const uint8_t* inA, const uint8_t* inB, const uint8_t* outA, const uint8_t* outB, int width,
                    uint32_t* pairs, int32_t* squares, int32_t* products);
  // out[x] = Σ col[x .. x+7] for x < n.
  void (*slideAcross)(const int32_t* col, int32_t* out, int n);
  // The same over pairs, written apart: sa[x] and sb[x].
  void (*slideAcrossPairs)(const uint32_t* pairs, int32_t* sa, int32_t* sb, int n);
};

void InitWindowSumKernels(WindowSumKernels& k, uint32_t cpuFlags);
const WindowSumKernels& GetWindowSumKernels();

void InitWindowSumKernelsPlain(WindowSumKernels& k);
void InitWindowSumKernelsAvx2(WindowSumKernels& k);
