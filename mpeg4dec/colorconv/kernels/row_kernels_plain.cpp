// Plain versions of the row kernels: the reference every SIMD entry must
// match byte for byte.

#include "mpeg4dec/colorconv/kernels/plane_row_avg2.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"

namespace {

template <ConverterOutputType T>
void YuvRowPlain(const YuvRowArgs* a) {
  WritePixelPairs<T>(a->y, a->u, a->v, a->dst, 0, a->width >> 1);
  WriteOddTail<T>(a->y, a->u, a->v, a->dst, a->width);
}

template <Avg2Rounding R>
void PlaneRowAvg2Plain(const PlaneRowAvg2Args* a) {
  Average2Bytes<R>(a->a, a->b, a->dst, 0, a->length);
}

}  // namespace

void InitColorConvKernelsPlain(ColorConvKernels& k) {
  k = ColorConvKernels{};
  for (auto& row : k.yuvRow) {
    row[static_cast<int>(ConverterOutputType::Uyvy)] = YuvRowPlain<ConverterOutputType::Uyvy>;
    row[static_cast<int>(ConverterOutputType::Yuy2)] = YuvRowPlain<ConverterOutputType::Yuy2>;
    row[static_cast<int>(ConverterOutputType::Rgb32)] = YuvRowPlain<ConverterOutputType::Rgb32>;
    row[static_cast<int>(ConverterOutputType::Rgb24)] = YuvRowPlain<ConverterOutputType::Rgb24>;
    row[static_cast<int>(ConverterOutputType::Rgb565)] = YuvRowPlain<ConverterOutputType::Rgb565>;
    row[static_cast<int>(ConverterOutputType::Rgb555)] = YuvRowPlain<ConverterOutputType::Rgb555>;
  }
  for (int level = 0; level < kConverterCpuLevels; ++level)
    k.planeRowAvg2[level] = Avg2RoundingOfLevel(level) == Avg2Rounding::HalfToOdd
                                ? PlaneRowAvg2Plain<Avg2Rounding::HalfToOdd>
                                : PlaneRowAvg2Plain<Avg2Rounding::HalfUp>;
  k.planeRowAvg2Unaligned = PlaneRowAvg2Plain<Avg2Rounding::HalfUp>;
}
