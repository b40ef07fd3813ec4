// The fast IDCT on SSE2: each row as four 32-bit even and four odd sums of
// paired 16-bit products, then the columns eight at a time in saturating
// 16-bit arithmetic.
#include <emmintrin.h>

#include <array>

#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/dsp/idct_fast_constants.h"

namespace mpeg4dec {

namespace {

using namespace fast_idct;

// Multiplier pairs of one row set, for lanes holding (x0, x2), (x4, x6),
// (x1, x3) and (x5, x7) of the row.
struct RowMultipliers {
  // Dword n of each register belongs to output n of y0..y3: even02 and even46 together give its
  // even sum, odd13 and odd57 its odd sum.
  __m128i even02, even46, odd13, odd57;
};

// Arguments run from the lowest lane up, so (a0, b0) is dword 0 and _mm_madd_epi16 forms a0 * x +
// b0 * y there. Taking int lets callers pass negated constants without a cast.
inline __m128i Pairs(int a0, int b0, int a1, int b1, int a2, int b2, int a3, int b3) {
  return _mm_setr_epi16(static_cast<int16_t>(a0), static_cast<int16_t>(b0), static_cast<int16_t>(a1),
                        static_cast<int16_t>(b1), static_cast<int16_t>(a2), static_cast<int16_t>(b2),
                        static_cast<int16_t>(a3), static_cast<int16_t>(b3));
}

// The set is stored in the order c4, c2, c6, c1, c3, c5, c7, not by index. Reading dword 1 across
// the registers gives y1 as c4*x0 + c6*x2 - c4*x4 - c2*x6 plus c3*x1 - c7*x3 - c1*x5 - c5*x7.
RowMultipliers MultipliersOf(const int16_t* s) {
  const int c4 = s[0], c2 = s[1], c6 = s[2], c1 = s[3], c3 = s[4], c5 = s[5], c7 = s[6];
  return {Pairs(c4, c2, c4, c6, c4, -c6, c4, -c2), Pairs(c4, c6, -c4, -c2, -c4, c2, c4, -c6),
          Pairs(c1, c3, c3, -c7, c5, -c1, c7, -c5), Pairs(c5, c7, -c1, -c5, c7, c3, c3, -c1)};
}

// `kHigh`: inputs 4..7 may be non-zero (else their products, all zero, are
// left out).
template <bool kHigh>
inline __m128i RowPass(__m128i x, const RowMultipliers& m) {
  // Dwords (x0, x2), (x1, x3), (x4, x6), (x5, x7).
  x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
  // Repeating one input pair in all four dwords lets a single multiply produce its share of four
  // outputs.
  const __m128i x02 = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i x13 = _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 1, 1));
  // The rounding goes into the even sums only: both even + odd and even - odd then carry it
  // exactly once.
  __m128i even = _mm_add_epi32(_mm_madd_epi16(x02, m.even02), _mm_set1_epi32(kRowRounding));
  __m128i odd = _mm_madd_epi16(x13, m.odd13);
  if constexpr (kHigh) {
    even = _mm_add_epi32(even, _mm_madd_epi16(_mm_shuffle_epi32(x, _MM_SHUFFLE(2, 2, 2, 2)), m.even46));
    odd = _mm_add_epi32(odd, _mm_madd_epi16(_mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3)), m.odd57));
  }
  // Mirrored outputs share their even sum and differ in the sign of the odd one, so y0 and y7 come
  // from the same two lanes. The difference therefore arrives in reverse order and is turned round
  // before the pack, which saturates to 16 bits.
  const __m128i first = _mm_srai_epi32(_mm_add_epi32(even, odd), kRowShift);  // y0 y1 y2 y3
  const __m128i last = _mm_srai_epi32(_mm_sub_epi32(even, odd), kRowShift);   // y7 y6 y5 y4
  return _mm_packs_epi32(first, _mm_shuffle_epi32(last, _MM_SHUFFLE(0, 1, 2, 3)));
}

inline __m128i K(int16_t v) { return _mm_set1_epi16(v); }

// The whole transform; `kHigh`: rows 4..7 and inputs 4..7 of rows 0..3 may
// be non-zero. Else those rows stay zero through the row pass, and the
// column terms they feed (saturating sums with zero, high products of zero)
// are left out.
template <bool kHigh>
void Transform(int16_t* block) {
  // Built on the first call and then reused; each instantiation of Transform has its own copy.
  static const std::array<RowMultipliers, 4> kMultipliers = {MultipliersOf(kRowSets[0]), MultipliersOf(kRowSets[1]),
                                                             MultipliersOf(kRowSets[2]), MultipliersOf(kRowSets[3])};
  auto* rows = reinterpret_cast<__m128i*>(block);
  __m128i x[8];
  // All rows are held in x before anything is stored, which is what allows the column pass to
  // write its results over the block.
  for (int r = 0; r < 4; ++r) x[r] = RowPass<kHigh>(_mm_load_si128(rows + r), kMultipliers[kSetOfRow[r]]);
  for (int r = 4; r < 8; ++r)
    x[r] = kHigh ? RowPass<kHigh>(_mm_load_si128(rows + r), kMultipliers[kSetOfRow[r]]) : _mm_setzero_si128();

  const __m128i one = K(1);
  __m128i tp17 = x[1], tm17 = _mm_mulhi_epi16(x[1], K(kTan1));
  // The high product is v * k / 65536 with a signed k, so it cannot express a factor of 0.5 or
  // more. The factor is stored less one and x[3] added back: x * (t - 1) + x = x * t.
  __m128i tp35 = x[3], tm35 = _mm_adds_epi16(_mm_mulhi_epi16(x[3], K(kTan3Minus1)), x[3]);
  __m128i tp26 = x[2], tm26 = _mm_mulhi_epi16(x[2], K(kTan2));
  __m128i tp04 = x[0], tm04 = x[0];
  if constexpr (kHigh) {
    tp17 = _mm_adds_epi16(x[1], _mm_mulhi_epi16(x[7], K(kTan1)));
    // Continues from the value set above, as do tm35 and tm26, while the tp sums are formed anew.
    tm17 = _mm_subs_epi16(tm17, x[7]);
    tp35 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(x[5], K(kTan3Minus1)), x[5]), x[3]);
    tm35 = _mm_subs_epi16(tm35, x[5]);
    tp26 = _mm_adds_epi16(_mm_mulhi_epi16(x[6], K(kTan2)), x[2]);
    tm26 = _mm_subs_epi16(tm26, x[6]);
    tp04 = _mm_adds_epi16(x[0], x[4]);
    tm04 = _mm_subs_epi16(x[0], x[4]);
  }
  // The added ones here and in t2, and the ORs with one below, act on the low bits ahead of the
  // final shift; leaving them out can change results by one.
  const __m128i b0 = _mm_adds_epi16(_mm_adds_epi16(tp17, tp35), one);
  const __m128i t1 = _mm_subs_epi16(tp17, tp35);
  const __m128i t2 = _mm_adds_epi16(_mm_adds_epi16(tm17, tm35), one);
  const __m128i b3 = _mm_subs_epi16(tm17, tm35);
  const __m128i s = _mm_adds_epi16(t1, t2), d = _mm_subs_epi16(t1, t2);
  // Scales by a factor stored less one, as with kTan3Minus1, then sets the lowest bit: 6 becomes
  // 7, and 7 stays 7.
  const __m128i b1 = _mm_or_si128(_mm_adds_epi16(s, _mm_mulhi_epi16(s, K(kCos4Minus1))), one);
  const __m128i b2 = _mm_or_si128(_mm_adds_epi16(d, _mm_mulhi_epi16(d, K(kCos4Minus1))), one);
  const __m128i a0 = _mm_adds_epi16(_mm_adds_epi16(tp04, tp26), K(16));
  // The offsets differ, 16 for a0 and a1 but 15 for a2 and a3, and the order of saturating steps
  // matters too. With tp04 = 32760 and tp26 = 20, this order gives 32767 - 20 = 32747, while
  // subtracting first would give 32755.
  const __m128i a3 = _mm_subs_epi16(_mm_adds_epi16(tp04, K(15)), tp26);
  const __m128i a1 = _mm_adds_epi16(_mm_adds_epi16(tm26, tm04), K(16));
  const __m128i a2 = _mm_adds_epi16(_mm_subs_epi16(tm04, tm26), K(15));
  // Rows r and 7 - r are the sum and difference of the same a and b, so the offset held in a
  // reaches both.
  _mm_store_si128(rows + 0, _mm_srai_epi16(_mm_adds_epi16(a0, b0), kColumnShift));
  _mm_store_si128(rows + 1, _mm_srai_epi16(_mm_adds_epi16(a1, b1), kColumnShift));
  _mm_store_si128(rows + 2, _mm_srai_epi16(_mm_adds_epi16(a2, b2), kColumnShift));
  _mm_store_si128(rows + 3, _mm_srai_epi16(_mm_adds_epi16(a3, b3), kColumnShift));
  _mm_store_si128(rows + 4, _mm_srai_epi16(_mm_subs_epi16(a3, b3), kColumnShift));
  _mm_store_si128(rows + 5, _mm_srai_epi16(_mm_subs_epi16(a2, b2), kColumnShift));
  _mm_store_si128(rows + 6, _mm_srai_epi16(_mm_subs_epi16(a1, b1), kColumnShift));
  _mm_store_si128(rows + 7, _mm_srai_epi16(_mm_subs_epi16(a0, b0), kColumnShift));
}

}  // namespace

// Works in place on 64 coefficients; the block must be 16-byte aligned for the loads and stores.
void IdctTransformFastSse2(int16_t* block) { Transform<true>(block); }

// For blocks with coefficients only in the top left 4x4: anything non-zero elsewhere is silently
// ignored, yet all eight rows are written.
void IdctTransformFast4x4Sse2(int16_t* block) { Transform<false>(block); }

// Expects a block that has already been transformed. Two rows share one pack, which clamps -5 to 0
// and 300 to 255; the low eight bytes are row r, the high eight row r + 1.
void IdctStoreClampedFastSse2(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  const auto* rows = reinterpret_cast<const __m128i*>(block);
  for (int r = 0; r < 8; r += 2) {
    const __m128i bytes = _mm_packus_epi16(_mm_load_si128(rows + r), _mm_load_si128(rows + r + 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (r + 1) * stride), _mm_srli_si128(bytes, 8));
  }
}

void IdctStoreAddFastSse2(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                          ptrdiff_t stride) {
  const auto* rows = reinterpret_cast<const __m128i*>(block);
  for (int r = 0; r < 8; ++r) {
    const __m128i samples =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + r * predStride)), _mm_setzero_si128());
    // Sample 200 plus residual 100 gives 300, stored as 255. Each row is read before it is
    // written, so pred and dst may be the same rows with equal strides.
    const __m128i sum = _mm_adds_epi16(samples, _mm_load_si128(rows + r));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), _mm_packus_epi16(sum, sum));
  }
}

// The stride counts int16_t elements, not bytes. Values are copied unclamped, and dst needs no
// 16-byte alignment although block does.
void IdctStoreInt16FastSse2(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  const auto* rows = reinterpret_cast<const __m128i*>(block);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * strideElements), _mm_load_si128(rows + r));
}

}  // namespace mpeg4dec
