// Plain versions of the row kernels: the reference every SIMD entry must
// match byte for byte.

#include "mpeg4dec/colorconv/kernels/filtered_rows.h"
#include "mpeg4dec/colorconv/kernels/plane_row_avg2.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/vertical_filters.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"

namespace {

template <ConverterOutputType T>
void YuvRowPlain(const YuvRowArgs* a) {
  // A width of 7 gives 3 pairs for pixels 0–5; pixel 6 is left to the odd tail.
  WritePixelPairs<T>(a->y, a->u, a->v, a->dst, 0, a->width >> 1);
  WriteOddTail<T>(a->y, a->u, a->v, a->dst, a->width);
}

// R matters only for odd sums: 5 and 6 average to 5 with HalfToOdd but to 6 with HalfUp.
template <Avg2Rounding R>
void PlaneRowAvg2Plain(const PlaneRowAvg2Args* a) {
  Average2Bytes<R>(a->a, a->b, a->dst, 0, a->length);
}

struct PlainFilters {
  template <Avg2Rounding R>
  static void Avg2(const uint8_t* a, const uint8_t* b, uint8_t* dst, int n) {
    Average2Bytes<R>(a, b, dst, 0, n);
  }
  static void Interp4(const uint8_t* const rows[4], int offset, uint8_t* dst, int n) {
    // The offset moves the sources only: dst is already the start of the output, so sample offset
    // + i lands in dst[i]. The shifted pointers are local because the caller passes the same rows
    // again for the next stretch.
    const uint8_t* const at[4] = {rows[0] + offset, rows[1] + offset, rows[2] + offset, rows[3] + offset};
    Interp4Bytes(at, dst, 0, n);
  }
  static void Chroma6(const uint8_t* const rows[6], int offset, const Chroma6Weights& w, uint8_t* dst, int n) {
    const uint8_t* const at[6] = {rows[0] + offset, rows[1] + offset, rows[2] + offset,
                                  rows[3] + offset, rows[4] + offset, rows[5] + offset};
    Chroma6Bytes(at, w, dst, 0, n);
  }
};

template <ConverterOutputType T>
void FillPlainEntries(ColorConvKernels& k) {
  // One-row conversion averages nothing, so a single kernel serves every level; it is also the
  // writer behind the filtered entries, which keeps their output bytes consistent with it.
  for (auto& row : k.yuvRow) row[static_cast<int>(T)] = YuvRowPlain<T>;
  filtered_rows::FillFilteredEntries<PlainFilters, T, YuvRowPlain<T>>(k);
}

}  // namespace

void InitColorConvKernelsPlain(ColorConvKernels& k) {
  // Wipes whatever the table held, so this has to run before the SIMD fills. The planar output
  // types get no fill below and stay null.
  k = ColorConvKernels{};
  FillPlainEntries<ConverterOutputType::Uyvy>(k);
  FillPlainEntries<ConverterOutputType::Yuy2>(k);
  FillPlainEntries<ConverterOutputType::Rgb32>(k);
  FillPlainEntries<ConverterOutputType::Rgb24>(k);
  FillPlainEntries<ConverterOutputType::Rgb565>(k);
  FillPlainEntries<ConverterOutputType::Rgb555>(k);
  for (int level = 0; level < kConverterCpuLevels; ++level)
    k.planeRowAvg2[level] = Avg2RoundingOfLevel(level) == Avg2Rounding::HalfToOdd
                                ? PlaneRowAvg2Plain<Avg2Rounding::HalfToOdd>
                                : PlaneRowAvg2Plain<Avg2Rounding::HalfUp>;
  // Half up, the same rounding as planeRowAvg2 has at every level above 0.
  k.planeRowAvg2Unaligned = PlaneRowAvg2Plain<Avg2Rounding::HalfUp>;
  for (auto& entry : k.planeRowInterp4) entry = filtered_rows::PlaneRowInterp4<PlainFilters>;
}
