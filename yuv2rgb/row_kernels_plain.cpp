// The plain row converters: one input step, the shared core and one output
// step per pixel. Every layout pair is an instance of the two templates.

#include "yuv2rgb/row_kernels.h"

namespace yuv2rgb {
namespace {

// Step::Get unpacks a whole group into g before a pixel of it is written, so width must be a
// multiple of Step::kPixels; a partial last group would still write all its pixels past the row.
template <Packed In, Output Out>
void PackedRowPlain(const uint8_t* src, uint8_t* dst, int width) {
  using Step = InputStep<In>;
  GroupSamples g;
  for (int x = 0; x < width; x += Step::kPixels, src += Step::kBytes) {
    Step::Get(src, g);
    for (int i = 0; i < Step::kPixels; ++i, dst += OutputStep<Out>::kBytes)
      OutputStep<Out>::Put(dst, ConvertPixel(g.y[i], g.u[i], g.v[i]));
  }
}

// Chroma is repeated, not interpolated: with ChromaColumns 4, pixels 4 to 7 all read u[1] and
// v[1].
template <int ChromaColumns, Output Out>
void PlanarRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x, dst += OutputStep<Out>::kBytes)
    OutputStep<Out>::Put(dst, ConvertPixel(y[x], u[x / ChromaColumns], v[x / ChromaColumns]));
}

template <int ChromaColumns, Output Out>
void PlanarRowsPlain(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                     uint8_t* d1, int width) {
  PlanarRow<ChromaColumns, Out>(y0, u, v, d0, width);
  // Equal destinations mean the caller passed one row twice, so the second pass, and any read of
  // y1, is skipped.
  if (d1 != d0) PlanarRow<ChromaColumns, Out>(y1, u, v, d1, width);
}

template <Packed In>
void FillPacked(RowKernels& k) {
  auto& row = k.packed[static_cast<int>(In)];
  row[static_cast<int>(Output::kRgb32)] = PackedRowPlain<In, Output::kRgb32>;
  row[static_cast<int>(Output::kRgb24)] = PackedRowPlain<In, Output::kRgb24>;
  row[static_cast<int>(Output::kRgb565)] = PackedRowPlain<In, Output::kRgb565>;
  row[static_cast<int>(Output::kRgb555)] = PackedRowPlain<In, Output::kRgb555>;
}

// Taking the array by reference keeps its length in the type, so only a table with kOutputCount
// slots is accepted.
template <int ChromaColumns>
void FillPlanar(PlanarRows (&rows)[kOutputCount]) {
  rows[static_cast<int>(Output::kRgb32)] = PlanarRowsPlain<ChromaColumns, Output::kRgb32>;
  rows[static_cast<int>(Output::kRgb24)] = PlanarRowsPlain<ChromaColumns, Output::kRgb24>;
  rows[static_cast<int>(Output::kRgb565)] = PlanarRowsPlain<ChromaColumns, Output::kRgb565>;
  rows[static_cast<int>(Output::kRgb555)] = PlanarRowsPlain<ChromaColumns, Output::kRgb555>;
}

}  // namespace

// RowKernels has no member initialisers, so a slot not filled here stays indeterminate in a local
// table unless a SIMD level happens to set it.
void InitRowKernelsPlain(RowKernels& k) {
  FillPacked<Packed::kYuy2>(k);
  FillPacked<Packed::kUyvy>(k);
  FillPacked<Packed::kYvyu>(k);
  FillPacked<Packed::kY41p>(k);
  FillPacked<Packed::kY211>(k);
  FillPacked<Packed::kXyuv32>(k);
  FillPacked<Packed::kCljr>(k);
  FillPlanar<2>(k.yuv420);
  FillPlanar<4>(k.yuv410);
}

}  // namespace yuv2rgb
