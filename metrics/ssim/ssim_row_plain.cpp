// The SSIM row loop as it is defined; the other levels must give its totals.

#include <algorithm>

#include "metrics/kernels/window_sums.h"
#include "metrics/ssim/ssim_row_kernels.h"
#include "metrics/ssim/ssim_window.h"
#include "platform/cpu/cpu.h"

namespace {

constexpr int kLanes = 8;

template <bool kLuma>
void AddRow(const ColumnSumRows& columns, const int32_t* __restrict lumIn, int16_t* __restrict mapRow,
            SsimRowTotals& totals) {
  const int n = columns.Windows();
  const uint32_t* __restrict pairs = columns.Pairs();
  const int32_t *__restrict squares = columns.SumOfSquares(), *__restrict products = columns.Products();
  float weighted[kLanes] = {}, weight[kLanes] = {};
  auto one = [&](int i, int lane) {
    // One word carries both sample sums, a's in the low half and b's in the high. Each is at most
    // 64·255 = 16320, so adding eight columns cannot carry from one half into the other.
    const uint32_t pair = WindowOfColumns(pairs, i);
    const int32_t sa = PairLow(pair), sb = PairHigh(pair);
    float lum;
    if constexpr (kLuma) {
      lum = static_cast<float>(std::max(sa, sb)) * (1.0f / 64.0f);
    } else {
      // Four map entries of 2·sum each make 4·2·64 = 512 the divisor that gives back a mean: 51200
      // reads 100.
      lum = static_cast<float>(lumIn[i]) * (1.0f / 512.0f);
    }
    const float w = SsimWeight(lum);
    weighted[lane] += w * SsimFromSums(sa, sb, WindowOfColumns(squares, i), WindowOfColumns(products, i));
    weight[lane] += w;
  };
  int i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int j = 0; j < kLanes; ++j) one(i + j, j);
  for (int j = 0; i < n; ++i, ++j) one(i, j);
  // Only even windows have an entry, so n = 9 writes five of them, for windows 0, 2, 4, 6 and 8.
  if (kLuma && mapRow)
    for (int x = 0; x < n; x += 2) {
      const uint32_t pair = WindowOfColumns(pairs, x);
      mapRow[x / 2] = static_cast<int16_t>(2 * std::max(PairLow(pair), PairHigh(pair)));
    }
  for (int j = 0; j < kLanes; ++j) {
    totals.weighted += weighted[j];
    totals.weight += weight[j];
  }
}

void LumaRow(const ColumnSumRows& columns, int16_t* mapRow, SsimRowTotals& totals) {
  AddRow<true>(columns, nullptr, mapRow, totals);
}

void ChromaRow(const ColumnSumRows& columns, const int32_t* lumIn, SsimRowTotals& totals) {
  AddRow<false>(columns, lumIn, nullptr, totals);
}

}  // namespace

void InitSsimRowKernelsPlain(SsimRowKernels& k) {
  k.lumaRow = LumaRow;
  k.chromaRow = ChromaRow;
}

void InitSsimRowKernels(SsimRowKernels& k, uint32_t cpuFlags) {
  // The plain entries go in first, so the table is complete whatever the flags say; AVX2 then
  // replaces both.
  InitSsimRowKernelsPlain(k);
  if ((cpuFlags & cpu::kAVX2) && (cpuFlags & cpu::kSSE2)) InitSsimRowKernelsAvx2(k);
}

const SsimRowKernels& GetSsimRowKernels() {
  // Built on the first call, once even if several threads arrive together; later calls return the
  // same table.
  static const SsimRowKernels table = [] {
    SsimRowKernels k;
    InitSsimRowKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}
