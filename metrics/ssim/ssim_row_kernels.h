#pragma once
// One row of SSIM windows, weighted and summed: plain (baseline x86-64)
// first, then the AVX2 build of the same loop where allowed.

#include <cstdint>

class WindowSumRows;

struct SsimRowTotals {
  double weighted = 0;  // Σ weight·ssim
  double weight = 0;    // Σ weight
};

struct SsimRowKernels {
  // Luma: luminance max(Sa, Sb)/64, written to lumOut[i] as max(Sa, Sb).
  void (*lumaRow)(const WindowSumRows& rows, int32_t* lumOut, SsimRowTotals& totals);
  // Chroma: luminance lumIn[i]/512 (the sum of four luma map entries).
  void (*chromaRow)(const WindowSumRows& rows, const int32_t* lumIn, SsimRowTotals& totals);
};

void InitSsimRowKernels(SsimRowKernels& k, uint32_t cpuFlags);
const SsimRowKernels& GetSsimRowKernels();

void InitSsimRowKernelsPlain(SsimRowKernels& k);
void InitSsimRowKernelsAvx2(SsimRowKernels& k);
