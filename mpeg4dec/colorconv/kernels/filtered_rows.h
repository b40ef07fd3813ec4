#pragma once
// The deinterlacing and chroma-interpolating row kernels, built from two
// parts: a vertical filter that runs on the 8-bit samples of a stretch of
// the row into stack buffers, and the one-row kernel of the output type
// that converts the filtered stretch. So every output writes exactly the
// bytes the one-row kernel writes for the filtered samples, the whole row
// and nothing outside it.
//
// `Filters` supplies the byte filters of one instruction set, each over
// bytes [0, n) of rows that already point at the stretch:
//   Avg2<R>(a, b, dst, n), Interp4(rows[4], offset, dst, n) and
//   Chroma6(rows[6], offset, weights, dst, n).

#include <algorithm>
#include <cstdint>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"

namespace filtered_rows {

// Chroma samples filtered per stretch: small enough for the stack and the
// first-level cache, large enough that the per-stretch call is noise.
inline constexpr int kStretchPairs = 256;

struct Stretch {
  int pair;    // first chroma sample
  int pairs;   // chroma samples
  int pixels;  // luma samples: 2 · pairs, and the odd last pixel of the row in the last stretch
};

// The stretches of a row of `width` pixels, left to right. A row without a
// chroma sample (one pixel) has none.
template <typename F>
void ForEachStretch(int width, F&& f) {
  const int n = width >> 1;
  for (int pair = 0; pair < n; pair += kStretchPairs) {
    const int pairs = std::min(kStretchPairs, n - pair);
    f(Stretch{pair, pairs, pair + pairs == n ? width - 2 * pair : 2 * pairs});
  }
}

struct Buffers {
  alignas(16) uint8_t y[2 * kStretchPairs + 16];
  alignas(16) uint8_t u[kStretchPairs];
  alignas(16) uint8_t v[kStretchPairs];
};

template <ConverterOutputType T, YuvRowKernel Write>
void WriteStretch(const uint8_t* y, const Buffers& b, uint8_t* dst, const Stretch& s) {
  const YuvRowArgs row{y, b.u, b.v, dst + 2 * s.pair * BytesPerPixel(T), s.pixels};
  Write(&row);
}

template <typename Filters, Avg2Rounding R, ConverterOutputType T, YuvRowKernel Write>
void YuvRowAvg2(const YuvRowAvg2Args* a) {
  Buffers b;
  ForEachStretch(a->width, [&](const Stretch& s) {
    Filters::template Avg2<R>(a->ya + 2 * s.pair, a->yb + 2 * s.pair, b.y, s.pixels);
    Filters::template Avg2<R>(a->ua + s.pair, a->ub + s.pair, b.u, s.pairs);
    Filters::template Avg2<R>(a->va + s.pair, a->vb + s.pair, b.v, s.pairs);
    WriteStretch<T, Write>(b.y, b, a->dst, s);
  });
}

template <typename Filters, ConverterOutputType T, YuvRowKernel Write>
void YuvRowInterp4(const YuvRowInterp4Args* a) {
  Buffers b;
  ForEachStretch(a->width, [&](const Stretch& s) {
    Filters::Interp4(a->y, 2 * s.pair, b.y, s.pixels);
    Filters::Interp4(a->u, s.pair, b.u, s.pairs);
    Filters::Interp4(a->v, s.pair, b.v, s.pairs);
    WriteStretch<T, Write>(b.y, b, a->dst, s);
  });
}

template <typename Filters, ConverterOutputType T, YuvRowKernel Write>
void YuvRowChroma6(const YuvRowChroma6Args* a) {
  Buffers b;
  ForEachStretch(a->width, [&](const Stretch& s) {
    Filters::Chroma6(a->u, s.pair, *a->weights, b.u, s.pairs);
    Filters::Chroma6(a->v, s.pair, *a->weights, b.v, s.pairs);
    WriteStretch<T, Write>(a->y + 2 * s.pair, b, a->dst, s);
  });
}

template <typename Filters>
void PlaneRowInterp4(const PlaneRowInterp4Args* a) {
  Filters::Interp4(a->rows, 0, a->dst, a->length);
}

// Fills the filtered entries of every level for output type T, whose
// one-row kernel is Write.
template <typename Filters, ConverterOutputType T, YuvRowKernel Write>
void FillFilteredEntries(ColorConvKernels& k) {
  constexpr int t = static_cast<int>(T);
  for (int level = 0; level < kConverterCpuLevels; ++level) {
    k.yuvRowAvg2[level][t] = Avg2RoundingOfRow(T, level) == Avg2Rounding::HalfToOdd
                                 ? YuvRowAvg2<Filters, Avg2Rounding::HalfToOdd, T, Write>
                                 : YuvRowAvg2<Filters, Avg2Rounding::HalfUp, T, Write>;
    k.yuvRowInterp4[level][t] = YuvRowInterp4<Filters, T, Write>;
    k.yuvRowChroma6[level][t] = YuvRowChroma6<Filters, T, Write>;
  }
}

}  // namespace filtered_rows
