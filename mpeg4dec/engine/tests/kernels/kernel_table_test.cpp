// Which kernels the table points at: the IDCT group follows the IDCT
// precision option, both stores always from the transform's family, and a
// processor without SSE2 gets the plain members.
#include <gtest/gtest.h>

#include "mpeg4dec/engine/dsp/dequant.h"
#include "mpeg4dec/engine/dsp/dsp_table.h"
#include "mpeg4dec/engine/dsp/half_sample.h"
#include "mpeg4dec/engine/dsp/idct.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// The description is filled by hand instead of detected, so these tests expect the same pointers
// whatever machine runs them. MMX, integer SIMD and SSE stay on in both cases, which leaves SSE2
// as the one flag that differs between calls.
CpuInfo WithSse2(bool sse2) {
  CpuInfo cpu;
  cpu.mmx = cpu.integerSimd = cpu.sse = 1;
  cpu.sse2 = sse2;
  return cpu;
}

TEST(KernelTable, PrecisionZeroSelectsTheFastFamilyAndOneRestoresTheExactOne) {
  DspTable t;
  const CpuInfo cpu = WithSse2(true);
  SetUpDspTable(t, cpu, 1);
  EXPECT_EQ(t.idctTransform, IdctRowPassExactSse2);
  EXPECT_EQ(t.idctStoreClamped, IdctStoreClampedExactSse2);
  EXPECT_EQ(t.idctStoreInt16, IdctStoreInt16ExactSse2);
  // The same table is switched without a second SetUpDspTable. Transform and stores have to change
  // together, because a store of one family would otherwise read coefficients left by the other
  // family's transform.
  SelectIdctGroup(t, cpu, 0);
  EXPECT_EQ(t.idctTransform, IdctTransformFastSse2);
  EXPECT_EQ(t.idctStoreClamped, IdctStoreClampedFastSse2);
  EXPECT_EQ(t.idctStoreInt16, IdctStoreInt16FastSse2);
  SelectIdctGroup(t, cpu, 1);
  EXPECT_EQ(t.idctTransform, IdctRowPassExactSse2);
  EXPECT_EQ(t.idctStoreInt16, IdctStoreInt16ExactSse2);
}

TEST(KernelTable, ProcessorWithoutSse2RunsThePlainMembers) {
  DspTable t;
  SetUpDspTable(t, WithSse2(false), 0);
  // The SSE transform is not built: its processors run the fast family's
  // plain emulation.
  EXPECT_EQ(t.idctTransform, IdctTransformFastPlain);
  EXPECT_EQ(t.idctStoreClamped, IdctStoreClampedFastPlain);
  EXPECT_EQ(t.dequantH263Inter, DequantH263InterPlain);
  EXPECT_EQ(t.predictBlock16x16, PredictBlock16x16Plain);
  EXPECT_EQ(t.interp8x8[3], Interp8x8HVPlain);
  // Precision 1 on the same processor moves the transform to the exact plain member, so the option
  // is honoured without SSE2 too.
  SelectIdctGroup(t, WithSse2(false), 1);
  EXPECT_EQ(t.idctTransform, IdctRowPassExact);
}

TEST(KernelTable, EveryKernelPointerIsFilled) {
  for (bool sse2 : {false, true}) {
    // A fresh table per setting keeps pointers filled in the first pass from hiding a gap in the
    // second.
    DspTable t;
    SetUpDspTable(t, WithSse2(sse2), 1);
    // The chain collapses to one bool, so a failure reports the SSE2 setting but not the pointer.
    // The names are listed by hand: a new table member is covered once it is added here.
    EXPECT_TRUE(t.clearCoefficientBlock && t.dequantH263Inter && t.dequantMpegInter && t.dequantH263Intra &&
                t.dequantMpegIntra && t.dequantH263FromIndex && t.predictBlock8x8 && t.predictBlock16x16 &&
                t.predictBlock && t.predictChromaPair && t.addResidualMacroblock && t.averageBlock8x8 &&
                t.averageBlock16x16 && t.averageAddBlock8x8 && t.averageAddBlock16x16 && t.idctTransform &&
                t.idctStoreClamped && t.idctStoreInt16 && t.predictQuarterPel && t.interpolateQuarterPelTiles &&
                t.predictFieldBlock16x8 &&
                t.predictFieldBlock16x8QuarterPel && t.predictFieldChroma8x4 &&
                t.predictFieldMacroblock)
        << "sse2 " << sse2;
    for (auto fn : t.interp8x8) EXPECT_TRUE(fn) << "sse2 " << sse2;
    for (auto fn : t.obmcBlock8x8) EXPECT_TRUE(fn) << "sse2 " << sse2;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
