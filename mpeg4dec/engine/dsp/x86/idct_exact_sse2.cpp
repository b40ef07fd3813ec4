// The exact IDCT on SSE2, with the plain member's results: every product
// and sum is formed in wrapping 32-bit lanes (paired 16-bit multiplies),
// row results are truncated to 16 bits as the plain row pass stores them,
// and flat rows take the same DC-times-eight shortcut.
#include <emmintrin.h>

#include "mpeg4dec/engine/dsp/idct.h"

namespace mpeg4dec {

namespace {

constexpr int16_t W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16383, W5 = 12873, W6 = 8867, W7 = 4520;

inline __m128i Pair(int16_t a, int16_t b) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16 |
                                             static_cast<uint16_t>(a)));
}
inline __m128i Pairs(int a0, int b0, int a1, int b1, int a2, int b2, int a3, int b3) {
  return _mm_setr_epi16(static_cast<int16_t>(a0), static_cast<int16_t>(b0), static_cast<int16_t>(a1),
                        static_cast<int16_t>(b1), static_cast<int16_t>(a2), static_cast<int16_t>(b2),
                        static_cast<int16_t>(a3), static_cast<int16_t>(b3));
}

// The row pass's coefficient pairs and rounding, loaded once per block and
// kept in registers across its rows.
struct RowConstants {
  __m128i even02, even46, odd13, odd57, rounding;
  RowConstants()
      : even02(Pairs(W4, W2, W4, W6, W4, -W6, W4, -W2)),
        even46(Pairs(W4, W6, -W4, -W2, -W4, W2, W4, -W6)),
        odd13(Pairs(W1, W3, W3, -W7, W5, -W1, W7, -W5)),
        odd57(Pairs(W5, W7, -W1, -W5, W7, W3, W3, -W1)),
        rounding(_mm_set1_epi32(1 << 10)) {
    asm("" : "+x"(even02), "+x"(even46), "+x"(odd13), "+x"(odd57), "+x"(rounding));
  }
};

// Bits 11..26 of each 32-bit lane, sign-extended: the sum shifted right by
// 11 and truncated to 16 bits, as the plain row pass stores it, in two
// shifts; a later saturating pack keeps the values as they are.
inline __m128i RowResult(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 5), 16); }

// One row; `kHigh`: inputs 4..7 may be non-zero (else they are known zero
// and their products are left out, which changes no sum).
template <bool kHigh>
[[gnu::always_inline]] inline void RowPass(int16_t* row, const RowConstants& k) {
  const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(row));
  // Words 1..7 all zero: the row is its DC times eight.
  if ((_mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_setzero_si128())) | 3) == 0xFFFF) {
    // Word 0 shifted in the register and spread, not read again.
    const __m128i dc = _mm_shufflelo_epi16(_mm_slli_epi16(x, 3), 0);
    _mm_store_si128(reinterpret_cast<__m128i*>(row), _mm_shuffle_epi32(dc, 0));
    return;
  }
  // Dwords (x0, x2), (x1, x3), (x4, x6), (x5, x7).
  const __m128i s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
  __m128i a = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(s, 0x00), k.even02), k.rounding);
  __m128i b = _mm_madd_epi16(_mm_shuffle_epi32(s, 0x55), k.odd13);
  if constexpr (kHigh) {
    a = _mm_add_epi32(a, _mm_madd_epi16(_mm_shuffle_epi32(s, 0xAA), k.even46));
    b = _mm_add_epi32(b, _mm_madd_epi16(_mm_shuffle_epi32(s, 0xFF), k.odd57));
  }
  const __m128i first = RowResult(_mm_add_epi32(a, b));  // y0 y1 y2 y3
  const __m128i last = RowResult(_mm_sub_epi32(a, b));   // y7 y6 y5 y4
  _mm_store_si128(reinterpret_cast<__m128i*>(row),
                  _mm_packs_epi32(first, _mm_shuffle_epi32(last, _MM_SHUFFLE(0, 1, 2, 3))));
}

// The column pass on four columns: x holds the rows interleaved in pairs
// (x0, x2), (x4, x6), (x1, x3), (x5, x7); out gets the results of rows
// (0, 1), (2, 3), (4, 5), (6, 7) packed to 16 bits, each row's four in one
// half. A result is a 32-bit sum shifted right by 20, so it lies in
// -2048..2047 and packs unchanged: no truncation is needed.
// `kHigh`: rows 4..7 may be non-zero (else x46 and x57 are not read).
template <bool kHigh>
[[gnu::always_inline]] inline void ColumnHalf(__m128i x02, __m128i x46, __m128i x13, __m128i x57, __m128i out[4]) {
  const __m128i rounding = _mm_set1_epi32(W4 * 32);
  __m128i a0 = _mm_add_epi32(_mm_madd_epi16(x02, Pair(W4, W2)), rounding);
  __m128i a1 = _mm_add_epi32(_mm_madd_epi16(x02, Pair(W4, W6)), rounding);
  __m128i a2 = _mm_add_epi32(_mm_madd_epi16(x02, Pair(W4, -W6)), rounding);
  __m128i a3 = _mm_add_epi32(_mm_madd_epi16(x02, Pair(W4, -W2)), rounding);
  __m128i b0 = _mm_madd_epi16(x13, Pair(W1, W3));
  __m128i b1 = _mm_madd_epi16(x13, Pair(W3, -W7));
  __m128i b2 = _mm_madd_epi16(x13, Pair(W5, -W1));
  __m128i b3 = _mm_madd_epi16(x13, Pair(W7, -W5));
  if constexpr (kHigh) {
    a0 = _mm_add_epi32(a0, _mm_madd_epi16(x46, Pair(W4, W6)));
    a1 = _mm_add_epi32(a1, _mm_madd_epi16(x46, Pair(-W4, -W2)));
    a2 = _mm_add_epi32(a2, _mm_madd_epi16(x46, Pair(-W4, W2)));
    a3 = _mm_add_epi32(a3, _mm_madd_epi16(x46, Pair(W4, -W6)));
    b0 = _mm_add_epi32(b0, _mm_madd_epi16(x57, Pair(W5, W7)));
    b1 = _mm_add_epi32(b1, _mm_madd_epi16(x57, Pair(-W1, -W5)));
    b2 = _mm_add_epi32(b2, _mm_madd_epi16(x57, Pair(W7, W3)));
    b3 = _mm_add_epi32(b3, _mm_madd_epi16(x57, Pair(W3, -W1)));
  }
  const auto result = [](__m128i v) { return _mm_srai_epi32(v, 20); };
  out[0] = _mm_packs_epi32(result(_mm_add_epi32(a0, b0)), result(_mm_add_epi32(a1, b1)));
  out[1] = _mm_packs_epi32(result(_mm_add_epi32(a2, b2)), result(_mm_add_epi32(a3, b3)));
  out[2] = _mm_packs_epi32(result(_mm_sub_epi32(a3, b3)), result(_mm_sub_epi32(a2, b2)));
  out[3] = _mm_packs_epi32(result(_mm_sub_epi32(a1, b1)), result(_mm_sub_epi32(a0, b0)));
}

// Rows 0..7 of the finished block in 16 bits.
template <bool kHigh>
[[gnu::always_inline]] inline void ColumnPass(const int16_t* block, __m128i rows[8]) {
  const auto* in = reinterpret_cast<const __m128i*>(block);
  __m128i x[8];
  for (int r = 0; r < 4; ++r) x[r] = _mm_load_si128(in + r);
  for (int r = 4; r < 8; ++r) x[r] = kHigh ? _mm_load_si128(in + r) : _mm_setzero_si128();
  __m128i left[4], right[4];
  ColumnHalf<kHigh>(_mm_unpacklo_epi16(x[0], x[2]), _mm_unpacklo_epi16(x[4], x[6]), _mm_unpacklo_epi16(x[1], x[3]),
                    _mm_unpacklo_epi16(x[5], x[7]), left);
  ColumnHalf<kHigh>(_mm_unpackhi_epi16(x[0], x[2]), _mm_unpackhi_epi16(x[4], x[6]), _mm_unpackhi_epi16(x[1], x[3]),
                    _mm_unpackhi_epi16(x[5], x[7]), right);
  for (int p = 0; p < 4; ++p) {
    rows[2 * p] = _mm_unpacklo_epi64(left[p], right[p]);
    rows[2 * p + 1] = _mm_unpackhi_epi64(left[p], right[p]);
  }
}

template <bool kHigh>
void StoreClamped(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  __m128i rows[8];
  ColumnPass<kHigh>(block, rows);
  for (int r = 0; r < 8; ++r)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), _mm_packus_epi16(rows[r], rows[r]));
}

template <bool kHigh>
void StoreInt16(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  __m128i rows[8];
  ColumnPass<kHigh>(block, rows);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * strideElements), rows[r]);
}

// Eight predicted samples plus the int16 results into dst, clamped to bytes
// as the residual add does: the saturating 16-bit sum, the unsigned pack.
inline void AddRow(const uint8_t* pred, uint8_t* dst, __m128i residual) {
  const __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred)), _mm_setzero_si128());
  const __m128i sum = _mm_adds_epi16(samples, residual);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(sum, sum));
}

// Every residual of a DC-only block, in eight 16-bit lanes: the flat row 0
// (DC times eight, kept to 16 bits) through the column pass, far from
// wrapping, so plain 32-bit arithmetic.
inline __m128i DcResidual(const int16_t* block) {
  const auto flat = static_cast<int16_t>(static_cast<uint32_t>(block[0]) << 3);
  return _mm_set1_epi16(static_cast<int16_t>((W4 * flat + W4 * 32) >> 20));
}

template <bool kHigh>
void StoreAdd(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  __m128i rows[8];
  ColumnPass<kHigh>(block, rows);
  for (int r = 0; r < 8; ++r) AddRow(pred + r * predStride, dst + r * stride, rows[r]);
}

}  // namespace

void IdctRowPassExactSse2(int16_t* block) {
  const RowConstants k;
  for (int r = 0; r < 8; ++r) RowPass<true>(block + 8 * r, k);
}

void IdctStoreClampedExactSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  StoreClamped<true>(block, dst, stride);
}

void IdctStoreInt16ExactSse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  StoreInt16<true>(block, dst, strideElements);
}

void IdctStoreAddExactSse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                           ptrdiff_t stride) {
  StoreAdd<true>(block, pred, predStride, dst, stride);
}

void IdctDcStoreClampedExactSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  const __m128i sample = _mm_packus_epi16(DcResidual(block), DcResidual(block));
  for (int r = 0; r < 8; ++r) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), sample);
}

void IdctDcStoreAddExactSse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                             ptrdiff_t stride) {
  const __m128i residual = DcResidual(block);
  for (int r = 0; r < 8; ++r) AddRow(pred + r * predStride, dst + r * stride, residual);
}

void IdctRowPassExact4x4Sse2(int16_t* block) {
  const RowConstants k;
  for (int r = 0; r < 4; ++r) RowPass<false>(block + 8 * r, k);
}

void IdctStoreClampedExact4x4Sse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  StoreClamped<false>(block, dst, stride);
}

void IdctStoreInt16Exact4x4Sse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  StoreInt16<false>(block, dst, strideElements);
}

void IdctStoreAddExact4x4Sse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                              ptrdiff_t stride) {
  StoreAdd<false>(block, pred, predStride, dst, stride);
}

}  // namespace mpeg4dec
