#pragma once
// Table of the window-sum loops: plain (baseline x86-64) first, then the
// AVX2 build of the same loops where the processor and the CPU mask allow.

#include <cstddef>
#include <cstdint>

struct WindowSumKernels {
  void (*firstRows)(const uint8_t* a, const uint8_t* b, ptrdiff_t stride, int width, int32_t* ca, int32_t* cb,
                    int32_t* csq, int32_t* cab);
  void (*slideDown)(const uint8_t* inA, const uint8_t* inB, const uint8_t* outA, const uint8_t* outB, int width,
                    int32_t* ca, int32_t* cb, int32_t* csq, int32_t* cab);
  void (*slideAcross)(const int32_t* col, int32_t* out, int n);
};

void InitWindowSumKernels(WindowSumKernels& k, uint32_t cpuFlags);
const WindowSumKernels& GetWindowSumKernels();

void InitWindowSumKernelsPlain(WindowSumKernels& k);
void InitWindowSumKernelsAvx2(WindowSumKernels& k);
