#pragma once
// The row kernels of the colour converter as one function table: plain
// entries first, replaced by the SSE2 and then the AVX2 versions where the
// processor and the process-wide CPU mask allow. Every kernel writes every pixel of its row
// (full steps from the row end, then the head and an odd last pixel one by
// one), so a row of any width comes out whole and nothing outside it is
// touched; the SIMD versions use unaligned loads and stores and never need
// an aligned row.
//
// The converter's own levels (Mmx, MmxExt, Sse2) are a second axis: each
// has its own entries, which differ only where the level's rounding does.

#include <cstdint>

#include "mpeg4dec/colorconv/color_convert_job.h"

// One row of a planar picture with chroma at half the luma width.
struct YuvRowArgs {
  const uint8_t* y;
  const uint8_t* u;  // one sample per pixel pair
  const uint8_t* v;
  uint8_t* dst;
  int32_t width;  // pixels
};

// Two rows of one plane averaged byte by byte into a third.
struct PlaneRowAvg2Args {
  const uint8_t* a;
  const uint8_t* b;
  uint8_t* dst;
  int32_t length;  // bytes
};

using YuvRowKernel = void (*)(const YuvRowArgs*);
using PlaneRowAvg2Kernel = void (*)(const PlaneRowAvg2Args*);

// How a two-row average settles a half: Mmx-level averages go to the odd
// neighbour ((a + b) >> 1 | (a + b) & 1), the others round half up.
enum class Avg2Rounding { HalfToOdd, HalfUp };

struct ColorConvKernels {
  // [level][ConverterOutputType]; the planar entries (Yv12, I420) are null.
  YuvRowKernel yuvRow[kConverterCpuLevels][kConverterOutputTypes];
  PlaneRowAvg2Kernel planeRowAvg2[kConverterCpuLevels];
  // The Sse2-level average for rows of any alignment (the 4:2:2 planar drivers).
  PlaneRowAvg2Kernel planeRowAvg2Unaligned;
};

constexpr Avg2Rounding Avg2RoundingOfLevel(int level) {
  return level == 0 ? Avg2Rounding::HalfToOdd : Avg2Rounding::HalfUp;
}

void InitColorConvKernels(ColorConvKernels& k, uint32_t cpuFlags);
// The table for cpu::CpuFlags(), made on first use.
const ColorConvKernels& GetColorConvKernels();

void InitColorConvKernelsPlain(ColorConvKernels& k);
void InitColorConvKernelsSse2(ColorConvKernels& k);
// Replaces the RGB entries.
void InitColorConvKernelsAvx2(ColorConvKernels& k);

// The SSE2 one-row kernel of a packed or RGB type, for the AVX2 kernels'
// heads and tails.
void ConvertYuvRowSse2(ConverterOutputType type, const YuvRowArgs* args);
