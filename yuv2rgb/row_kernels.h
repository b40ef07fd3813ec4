#pragma once
// The row converters behind the picture kernels, as one function table:
// plain entries first, replaced level by level by the SIMD versions the
// processor and the process-wide CPU mask allow. Each entry converts whole
// rows of a width that is a multiple of its layout's group (at least 8),
// reading and writing nothing beyond them.

#include <cstdint>

#include "yuv2rgb/input_layouts.h"
#include "yuv2rgb/output_layouts.h"

namespace yuv2rgb {

// One row of a packed layout.
using PackedRow = void (*)(const uint8_t* src, uint8_t* dst, int width);
// Two rows of a planar layout that share one chroma row; the second row may
// be the first again (the same output written twice).
using PlanarRows = void (*)(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                            uint8_t* d1, int width);

struct RowKernels {
  PackedRow packed[kPackedCount][kOutputCount];
  PlanarRows yuv420[kOutputCount];  // chroma halved across (YV12, both row orders)
  PlanarRows yuv410[kOutputCount];  // chroma quartered across (YVU9)

  PackedRow Packed(yuv2rgb::Packed in, Output out) const {
    return packed[static_cast<int>(in)][static_cast<int>(out)];
  }
  PlanarRows Planar(yuv2rgb::Planar in, Output out) const {
    return (in == Planar::kYvu9 ? yuv410 : yuv420)[static_cast<int>(out)];
  }
};

void InitRowKernels(RowKernels& k, uint32_t cpuFlags);
// The table for cpu::CpuFlags(), made on first use.
const RowKernels& GetRowKernels();

void InitRowKernelsPlain(RowKernels& k);
void InitRowKernelsSse2(RowKernels& k);
void InitRowKernelsAvx2(RowKernels& k);

}  // namespace yuv2rgb
