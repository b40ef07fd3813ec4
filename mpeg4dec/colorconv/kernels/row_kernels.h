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

// One output row from two rows of every plane, averaged sample by sample
// before conversion (vertical-filter deinterlacing).
struct YuvRowAvg2Args {
  const uint8_t* ya;
  const uint8_t* yb;
  const uint8_t* ua;
  const uint8_t* ub;
  const uint8_t* va;
  const uint8_t* vb;
  uint8_t* dst;
  int32_t width;  // pixels
};

// One output row from four rows of every plane, top to bottom, filtered
// (−1, 5, 5, −1) / 8 before conversion; the output row lies between rows 1
// and 2 (field-interpolation deinterlacing).
struct YuvRowInterp4Args {
  const uint8_t* y[4];
  const uint8_t* u[4];
  const uint8_t* v[4];
  uint8_t* dst;
  int32_t width;  // pixels
};

// Four rows of one plane filtered (−1, 5, 5, −1) / 8 into a fifth.
struct PlaneRowInterp4Args {
  const uint8_t* rows[4];
  uint8_t* dst;
  int32_t length;  // bytes
};

// The six taps of a vertical chroma filter, in 1/256, each repeated across
// one 16-byte vector. The signs are the filter's: taps 1 and 4 subtract.
// No tap may exceed 257, so that tap × 255 fits 16 bits.
struct alignas(16) Chroma6Weights {
  uint16_t taps[6][8];
};

constexpr Chroma6Weights MakeChroma6Weights(uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4,
                                            uint16_t w5) {
  Chroma6Weights w{};
  const uint16_t taps[6] = {w0, w1, w2, w3, w4, w5};
  for (int j = 0; j < 6; ++j)
    for (auto& lane : w.taps[j]) lane = taps[j];
  return w;
}

// The 4:2:0-to-4:2:2 interpolation taps of the MPEG-2 reference decoder:
// for frame-sited chroma, and for the two row positions of field-sited
// chroma. Each signed sum is 256.
inline constexpr Chroma6Weights Chroma6WeightsFrame = MakeChroma6Weights(3, 16, 67, 227, 32, 7);
inline constexpr Chroma6Weights Chroma6WeightsFieldA = MakeChroma6Weights(1, 7, 30, 248, 21, 5);
inline constexpr Chroma6Weights Chroma6WeightsFieldB = MakeChroma6Weights(7, 35, 194, 110, 24, 4);

// One output row whose chroma is interpolated from six rows of each chroma
// plane (in tap order) with the given taps; the luma row is taken as it is.
struct YuvRowChroma6Args {
  const uint8_t* u[6];
  const uint8_t* v[6];
  const uint8_t* y;
  const Chroma6Weights* weights;
  uint8_t* dst;
  int32_t width;  // pixels
};

using YuvRowKernel = void (*)(const YuvRowArgs*);
using PlaneRowAvg2Kernel = void (*)(const PlaneRowAvg2Args*);
using YuvRowAvg2Kernel = void (*)(const YuvRowAvg2Args*);
using YuvRowInterp4Kernel = void (*)(const YuvRowInterp4Args*);
using PlaneRowInterp4Kernel = void (*)(const PlaneRowInterp4Args*);
using YuvRowChroma6Kernel = void (*)(const YuvRowChroma6Args*);

// How a two-row average settles a half: Mmx-level averages go to the odd
// neighbour ((a + b) >> 1 | (a + b) & 1), the others round half up.
enum class Avg2Rounding { HalfToOdd, HalfUp };

struct ColorConvKernels {
  // [level][ConverterOutputType]; the planar entries (Yv12, I420) are null.
  YuvRowKernel yuvRow[kConverterCpuLevels][kConverterOutputTypes];
  PlaneRowAvg2Kernel planeRowAvg2[kConverterCpuLevels];
  // The Sse2-level average for rows of any alignment (the 4:2:2 planar drivers).
  PlaneRowAvg2Kernel planeRowAvg2Unaligned;
  // The deinterlacing and chroma-interpolating kernels, [level][type] like
  // yuvRow; the four-row and six-tap filters give the same bytes at every
  // level, the two-row average rounds as Avg2RoundingOfRow says.
  YuvRowAvg2Kernel yuvRowAvg2[kConverterCpuLevels][kConverterOutputTypes];
  YuvRowInterp4Kernel yuvRowInterp4[kConverterCpuLevels][kConverterOutputTypes];
  YuvRowChroma6Kernel yuvRowChroma6[kConverterCpuLevels][kConverterOutputTypes];
  PlaneRowInterp4Kernel planeRowInterp4[kConverterCpuLevels];
};

// The planar two-row average: half to odd at the Mmx level, half up above.
constexpr Avg2Rounding Avg2RoundingOfLevel(int level) {
  return level == 0 ? Avg2Rounding::HalfToOdd : Avg2Rounding::HalfUp;
}

// The two-row average ahead of a packed or RGB row: RGB rows round like the
// planar average; packed 4:2:2 rows round half to odd except at the MmxExt
// level. So one picture may differ by one between levels.
constexpr Avg2Rounding Avg2RoundingOfRow(ConverterOutputType type, int level) {
  if (type == ConverterOutputType::Uyvy || type == ConverterOutputType::Yuy2)
    return level == 1 ? Avg2Rounding::HalfUp : Avg2Rounding::HalfToOdd;
  return Avg2RoundingOfLevel(level);
}

void InitColorConvKernels(ColorConvKernels& k, uint32_t cpuFlags);
// The table for cpu::CpuFlags(), made on first use.
const ColorConvKernels& GetColorConvKernels();

void InitColorConvKernelsPlain(ColorConvKernels& k);
void InitColorConvKernelsSse2(ColorConvKernels& k);
// Replaces the RGB entries, the filtering entries and the plane filters.
void InitColorConvKernelsAvx2(ColorConvKernels& k);

// The SSE2 one-row kernel of a packed or RGB type, for the AVX2 kernels'
// heads and tails.
void ConvertYuvRowSse2(ConverterOutputType type, const YuvRowArgs* args);
// The same for the filtering kernels.
void ConvertYuvRowAvg2Sse2(ConverterOutputType type, Avg2Rounding rounding, const YuvRowAvg2Args* args);
void ConvertYuvRowInterp4Sse2(ConverterOutputType type, const YuvRowInterp4Args* args);
void ConvertYuvRowChroma6Sse2(ConverterOutputType type, const YuvRowChroma6Args* args);
// The SSE2 plane filters, for rows too short for an AVX2 step.
void FilterPlaneRowAvg2Sse2(Avg2Rounding rounding, const PlaneRowAvg2Args* args);
void FilterPlaneRowInterp4Sse2(const PlaneRowInterp4Args* args);

// The same row from chroma sample p (pixel 2p) on, for a kernel that hands
// the head or the tail of a row to another; the width is the caller's.
YuvRowAvg2Args FromPair(YuvRowAvg2Args a, int p, int bytesPerPixel);
YuvRowInterp4Args FromPair(YuvRowInterp4Args a, int p, int bytesPerPixel);
YuvRowChroma6Args FromPair(YuvRowChroma6Args a, int p, int bytesPerPixel);
