// SSE2 versions of the block kernels: the forward DCT works on all eight
// columns at once, the window sums on one 8-byte row of each picture.

#include <emmintrin.h>

#include "metrics/kernels/block_kernels.h"
#include "metrics/kernels/vqm_dct_tables.h"

namespace {

using namespace vqm_dct;

// Needs a 16-byte aligned address, which RowTable guarantees; the caller's block goes through
// LoadU instead.
__m128i Load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i LoadU(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Transforms columns first, with each vector holding one row so that eight columns advance
// together, then each row against its coefficient table. The column results carry different scales
// per row, which the table chosen by kRowGroup evens out.
void ForwardDctSse2(int16_t block[64]) {
  const __m128i tan1 = _mm_set1_epi16(kTan1), tan2 = _mm_set1_epi16(kTan2);
  const __m128i tan3m1 = _mm_set1_epi16(kTan3m1), cos4 = _mm_set1_epi16(kCos4);
  const __m128i one = _mm_set1_epi16(1);

  __m128i x[8];
  for (int r = 0; r < 8; ++r) x[r] = LoadU(block + 8 * r);
  // Sums of mirrored rows feed the even outputs, differences the odd ones. For 8-bit samples a sum
  // is at most 510, or 4080 after the shift, and four of them make 16320 in y[0], within 16 bits.
  const __m128i t0 = _mm_slli_epi16(_mm_adds_epi16(x[0], x[7]), kColumnShift);
  const __m128i t1 = _mm_slli_epi16(_mm_adds_epi16(x[1], x[6]), kColumnShift);
  const __m128i t2 = _mm_slli_epi16(_mm_adds_epi16(x[2], x[5]), kColumnShift);
  const __m128i t3 = _mm_slli_epi16(_mm_adds_epi16(x[3], x[4]), kColumnShift);
  const __m128i t4 = _mm_slli_epi16(_mm_subs_epi16(x[3], x[4]), kColumnShift);
  // One bit more than its neighbours: cos4 is scaled by 2¹⁵ while mulhi divides by 2¹⁶, so the
  // product below comes out halved and this shift makes up for it.
  const __m128i t5 = _mm_slli_epi16(_mm_subs_epi16(x[2], x[5]), kColumnShift + 1);
  const __m128i t6 = _mm_slli_epi16(_mm_subs_epi16(x[1], x[6]), kColumnShift + 1);
  const __m128i t7 = _mm_slli_epi16(_mm_subs_epi16(x[0], x[7]), kColumnShift);

  const __m128i tp03 = _mm_adds_epi16(t0, t3), tm03 = _mm_subs_epi16(t0, t3);
  const __m128i tp12 = _mm_adds_epi16(t1, t2), tm12 = _mm_subs_epi16(t1, t2);
  __m128i y[8];
  y[0] = _mm_adds_epi16(tp03, tp12);
  y[4] = _mm_subs_epi16(tp03, tp12);
  // mulhi rounds down, and setting the lowest bit offsets part of that loss.
  y[2] = _mm_or_si128(_mm_adds_epi16(tm03, _mm_mulhi_epi16(tm12, tan2)), one);
  y[6] = _mm_or_si128(_mm_subs_epi16(_mm_mulhi_epi16(tm03, tan2), tm12), one);

  const __m128i tp65 = _mm_or_si128(_mm_mulhi_epi16(_mm_adds_epi16(t6, t5), cos4), one);
  const __m128i tm65 = _mm_mulhi_epi16(_mm_subs_epi16(t6, t5), cos4);
  const __m128i tp465 = _mm_adds_epi16(t4, tm65), tm465 = _mm_subs_epi16(t4, tm65);
  const __m128i tp765 = _mm_adds_epi16(t7, tp65), tm765 = _mm_subs_epi16(t7, tp65);
  y[1] = _mm_or_si128(_mm_adds_epi16(tp765, _mm_mulhi_epi16(tp465, tan1)), one);
  y[7] = _mm_subs_epi16(_mm_mulhi_epi16(tp765, tan1), tp465);
  // tan(3π/16)·2¹⁶ is 43790, too large for a signed 16-bit value. The constant is stored less 2¹⁶,
  // so the multiplicand is added once more here and in y[5].
  y[3] = _mm_subs_epi16(tm765, _mm_adds_epi16(_mm_mulhi_epi16(tm465, tan3m1), tm465));
  y[5] = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(tm765, tan3m1), tm765), tm465);

  const RowTable& table = RowCoefficients();
  const __m128i rounding = _mm_set1_epi32(kRowRounding);
  for (int r = 0; r < 8; ++r) {
    const auto& t = table.c[kRowGroup[r]];
    __m128i sums[2];
    for (int half = 0; half < 2; ++half) {
      __m128i m[4];
      // Each vector holds one output's eight products, already added in neighbouring pairs.
      for (int j = 0; j < 4; ++j) m[j] = _mm_madd_epi16(y[r], Load(t[4 * half + j]));
      // Horizontal sums of the four products vectors: one 32-bit total per u.
      const __m128i m01 = _mm_add_epi32(_mm_unpacklo_epi32(m[0], m[1]), _mm_unpackhi_epi32(m[0], m[1]));
      const __m128i m23 = _mm_add_epi32(_mm_unpacklo_epi32(m[2], m[3]), _mm_unpackhi_epi32(m[2], m[3]));
      const __m128i s = _mm_add_epi32(_mm_unpacklo_epi64(m01, m23), _mm_unpackhi_epi64(m01, m23));
      // The rounding term is half of 2²⁰, the total of this shift and the one after packing, so it
      // is added once for both.
      sums[half] = _mm_srai_epi32(_mm_add_epi32(s, rounding), kRowShift);
    }
    // Outputs 0 to 3 come from the first half and 4 to 7 from the second; packing saturates while
    // four fraction bits remain.
    const __m128i packed = _mm_packs_epi32(sums[0], sums[1]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * r), _mm_srai_epi16(packed, kFinalShift));
  }
}

NqiSums WindowSumsSse2(const uint8_t* a, const uint8_t* b, ptrdiff_t stride) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;  // Σa in lane 0, Σb in lane 1 (64-bit lanes)
  __m128i saa = zero, sbb = zero, sab = zero;
  for (int r = 0; r < 8; ++r, a += stride, b += stride) {
    // Loads exactly eight bytes, so a window at the right edge reads nothing beyond itself.
    const __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    // The absolute difference from zero is the sample itself, so this adds up eight bytes per
    // picture, each total in its own 64-bit lane.
    sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_unpacklo_epi64(va, vb), zero));
    const __m128i wa = _mm_unpacklo_epi8(va, zero), wb = _mm_unpacklo_epi8(vb, zero);
    // A lane gains at most 2·255² = 130050 per row, and a whole window at most 64·255² = 4161600,
    // well within 32 bits.
    saa = _mm_add_epi32(saa, _mm_madd_epi16(wa, wa));
    sbb = _mm_add_epi32(sbb, _mm_madd_epi16(wb, wb));
    sab = _mm_add_epi32(sab, _mm_madd_epi16(wa, wb));
  }
  // Fold the four lanes of each product sum.
  auto fold = [](__m128i v) {
    // Adds the swapped 64-bit halves, then the swapped neighbours, so lane 0 ends with the total
    // of all four.
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
  };
  NqiSums s;
  s.sa = _mm_cvtsi128_si32(sum);
  s.sb = _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
  s.saa = fold(saa);
  s.sbb = fold(sbb);
  s.sab = fold(sab);
  return s;
}

}  // namespace

// Sets these two entries and touches nothing else in the table.
void InitBlockKernelsSse2(BlockKernels& k) {
  k.forwardDct8x8 = ForwardDctSse2;
  k.windowSums = WindowSumsSse2;
}
