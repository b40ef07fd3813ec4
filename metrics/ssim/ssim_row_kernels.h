#pragma once
// One row of SSIM windows, from the column sums over its eight rows to the
// weighted sums: the plain loop (baseline x86-64) first, then the
// hand-written AVX2 one where allowed. Every level keeps eight partial sums
// per row, window i in sum i mod 8, so all give the same totals to the last
// bit.

#include <cstdint>

class ColumnSumRows;

struct SsimRowTotals {
  double weighted = 0;  // Σ weight·ssim
  double weight = 0;    // Σ weight
};

struct SsimRowKernels {
  // Luma: luminance max(Sa, Sb)/64. Unless mapRow is null, also writes
  // mapRow[i/2] = 2·max(Sa, Sb) for every even window i.
  void (*lumaRow)(const ColumnSumRows& columns, int16_t* mapRow, SsimRowTotals& totals);
  // Chroma: luminance lumIn[i]/512 (the sum of four luma map entries).
  void (*chromaRow)(const ColumnSumRows& columns, const int32_t* lumIn, SsimRowTotals& totals);
};

void InitSsimRowKernels(SsimRowKernels& k, uint32_t cpuFlags);
const SsimRowKernels& GetSsimRowKernels();

void InitSsimRowKernelsPlain(SsimRowKernels& k);
void InitSsimRowKernelsAvx2(SsimRowKernels& k);
