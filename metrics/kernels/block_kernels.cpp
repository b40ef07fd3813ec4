/*
 * Provides scalar versions of the 8×8 forward DCT and the window sums, and the function table
 * through which callers reach them. The table is filled with the scalar entries first, then handed
 * to InitBlockKernelsSse2 when the flags include SSE2. The DCT makes a saturating 16-bit pass down
 * the columns, then a 32-bit pass along the rows whose coefficients also cancel the scale left by
 * the first. The checks demand equal results at every CPU level, so the order of shifts,
 * saturation and rounding must not change.
 */
#include "metrics/kernels/block_kernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "metrics/kernels/vqm_dct_tables.h"
#include "platform/cpu/cpu.h"

namespace vqm_dct {

const RowTable& RowCoefficients() {
  static const RowTable table = [] {
    // 2¹⁵·C(u)·cos((2x+1)uπ/16)·k(group), where k undoes the column pass's
    // scale of the rows in the group: 1/√2 for rows 0 and 4, cos(gπ/16) for
    // rows g and 8 − g.
    RowTable t{};
    const double pi = std::numbers::pi;
    for (int g = 0; g < 4; ++g) {
      const double k = g == 0 ? std::numbers::sqrt2 / 2 : std::cos(g * pi / 16);
      for (int u = 0; u < 8; ++u) {
        const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
        // The largest factor is cos²(π/16) ≈ 0.962, at g = 1, u = 1, x = 0; it gives 31521, which
        // still fits int16_t. For g = 0, u = 0 the entry is 32768·½ = 16384.
        for (int x = 0; x < 8; ++x)
          t.c[g][u][x] = static_cast<int16_t>(std::lround(32768.0 * cu * std::cos((2 * x + 1) * u * pi / 16) * k));
      }
    }
    return t;
  }();
  return table;
}

}  // namespace vqm_dct

namespace {

int16_t Sat16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
int16_t Adds(int16_t a, int16_t b) { return Sat16(int32_t{a} + b); }
int16_t Subs(int16_t a, int16_t b) { return Sat16(int32_t{a} - b); }
// The shift rounds down, not toward zero: −1·1 gives −1. An int16_t factor scales the other
// operand by at most one half in size.
int16_t MulHigh(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * b) >> 16); }
// A 16-bit lane shift: bits shifted out are lost, as in the SIMD version.
int16_t Shl(int16_t a, int s) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) << s)); }

void ForwardDctPlain(int16_t block[64]) {
  using namespace vqm_dct;
  for (int c = 0; c < 8; ++c) {
    int16_t x[8];
    for (int r = 0; r < 8; ++r) x[r] = block[8 * r + c];
    const int16_t t0 = Shl(Adds(x[0], x[7]), kColumnShift);
    const int16_t t1 = Shl(Adds(x[1], x[6]), kColumnShift);
    const int16_t t2 = Shl(Adds(x[2], x[5]), kColumnShift);
    const int16_t t3 = Shl(Adds(x[3], x[4]), kColumnShift);
    const int16_t t4 = Shl(Subs(x[3], x[4]), kColumnShift);
    // t5 and t6 carry one bit more than the other terms because they are used only through MulHigh
    // by kCos4, which at least halves them.
    const int16_t t5 = Shl(Subs(x[2], x[5]), kColumnShift + 1);
    const int16_t t6 = Shl(Subs(x[1], x[6]), kColumnShift + 1);
    const int16_t t7 = Shl(Subs(x[0], x[7]), kColumnShift);

    const int16_t tp03 = Adds(t0, t3), tm03 = Subs(t0, t3);
    const int16_t tp12 = Adds(t1, t2), tm12 = Subs(t1, t2);
    int16_t y[8];
    y[0] = Adds(tp03, tp12);
    y[4] = Subs(tp03, tp12);
    // Forcing the result odd (6 becomes 7, 7 stays 7) raises it by half a unit on average, which
    // offsets the rounding down in MulHigh.
    y[2] = static_cast<int16_t>(Adds(tm03, MulHigh(tm12, kTan2)) | 1);
    y[6] = static_cast<int16_t>(Subs(MulHigh(tm03, kTan2), tm12) | 1);

    const int16_t tp65 = static_cast<int16_t>(MulHigh(Adds(t6, t5), kCos4) | 1);
    const int16_t tm65 = MulHigh(Subs(t6, t5), kCos4);
    const int16_t tp465 = Adds(t4, tm65), tm465 = Subs(t4, tm65);
    const int16_t tp765 = Adds(t7, tp65), tm765 = Subs(t7, tp65);
    y[1] = static_cast<int16_t>(Adds(tp765, MulHigh(tp465, kTan1)) | 1);
    y[7] = Subs(MulHigh(tp765, kTan1), tp465);
    // tan(3π/16) > 1/2 does not fit the multiplier: multiply by tan − 1, add back.
    y[3] = Subs(tm765, Adds(MulHigh(tm465, kTan3m1), tm465));
    y[5] = Adds(Adds(MulHigh(tm765, kTan3m1), tm765), tm465);
    for (int r = 0; r < 8; ++r) block[8 * r + c] = y[r];
  }

  const RowTable& table = RowCoefficients();
  for (int r = 0; r < 8; ++r) {
    const auto& t = table.c[kRowGroup[r]];
    int16_t* row = block + 8 * r;
    int16_t out[8];
    for (int u = 0; u < 8; ++u) {
      uint32_t acc = static_cast<uint32_t>(kRowRounding);  // wraps like the SIMD lanes
      for (int x = 0; x < 8; ++x) acc += static_cast<uint32_t>(int32_t{t[u][x]} * row[x]);
      // Saturation comes between the two shifts, so an overflowing sum is clamped to 16 bits
      // before kFinalShift narrows it further; swapping the steps would change extreme results.
      out[u] = static_cast<int16_t>(Sat16(static_cast<int32_t>(acc) >> kRowShift) >> kFinalShift);
    }
    std::copy(out, out + 8, row);
  }
}

// The largest sum is 64·255² = 4161600, far inside int32_t.
NqiSums WindowSumsPlain(const uint8_t* a, const uint8_t* b, ptrdiff_t stride) {
  NqiSums s;
  for (int r = 0; r < 8; ++r, a += stride, b += stride) {
    for (int c = 0; c < 8; ++c) {
      const int32_t va = a[c], vb = b[c];
      s.sa += va;
      s.sb += vb;
      s.saa += va * va;
      s.sbb += vb * vb;
      s.sab += va * vb;
    }
  }
  return s;
}

}  // namespace

void InitBlockKernelsPlain(BlockKernels& k) {
  k.forwardDct8x8 = ForwardDctPlain;
  k.windowSums = WindowSumsPlain;
}

void InitBlockKernels(BlockKernels& k, uint32_t cpuFlags) {
  InitBlockKernelsPlain(k);
  if (!(cpuFlags & cpu::kSSE2)) return;
  InitBlockKernelsSse2(k);
}

const BlockKernels& GetBlockKernels() {
  // The flags are read once, on the first call; a CPU mask changed later does not alter this
  // table.
  static const BlockKernels table = [] {
    BlockKernels k;
    InitBlockKernels(k, cpu::CpuFlags());
    return k;
  }();
  return table;
}
