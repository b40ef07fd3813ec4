// AVX2 rows for YV12 to RGB32: the SSE2 arithmetic (see
// row_kernels_sse2.cpp) on 32 pixels per step. The 256-bit unpacks work
// within each 128-bit half, so the lumas are taken as pixels 0–7 and
// 16–23 in one register and 8–15 and 24–31 in the other, the chroma terms
// spread to match, and the halves put back in order just before the store.

#include <immintrin.h>

#include "yuv2rgb/row_kernels.h"
#include "yuv2rgb/x86/rows_sse2.h"

namespace yuv2rgb {
namespace {

struct ChromaTerms {
  __m256i rA, gA, bA, rB, gB, bB;
};

// k · x for 16-bit lanes x whose values fit a signed byte, and 0 ≤ k < 256,
// as one byte multiply-add (k times the low byte, 0 times the high one).
// Written so, the product stays one instruction: a 16-bit multiply by a
// constant is turned by the compiler into a longer run of shifts and adds.
__m256i TimesSmall(int k, __m256i x) { return _mm256_maddubs_epi16(_mm256_set1_epi16(static_cast<int16_t>(k)), x); }

// Sixteen chroma samples: 0–7 in the low half, 8–15 in the high half.
ChromaTerms TermsOf(__m256i u, __m256i v) {
  const __m256i k128 = _mm256_set1_epi16(128);
  const __m256i uu = _mm256_sub_epi16(u, k128), vv = _mm256_sub_epi16(v, k128);
  ChromaTerms t;
  t.rA = TimesSmall(153, vv);
  t.gA = _mm256_sub_epi16(TimesSmall(48, vv), TimesSmall(100, uu));
  t.bA = _mm256_slli_epi16(uu, 2);
  t.rB = vv;
  t.gB = _mm256_sub_epi16(_mm256_setzero_si256(), vv);
  t.bB = _mm256_add_epi16(uu, uu);
  return t;
}

// Chroma 0–3 and 8–11 (or 4–7 and 12–15), each for two pixels.
ChromaTerms SpreadLow(const ChromaTerms& t) {
  return {_mm256_unpacklo_epi16(t.rA, t.rA), _mm256_unpacklo_epi16(t.gA, t.gA), _mm256_unpacklo_epi16(t.bA, t.bA),
          _mm256_unpacklo_epi16(t.rB, t.rB), _mm256_unpacklo_epi16(t.gB, t.gB), _mm256_unpacklo_epi16(t.bB, t.bB)};
}
ChromaTerms SpreadHigh(const ChromaTerms& t) {
  return {_mm256_unpackhi_epi16(t.rA, t.rA), _mm256_unpackhi_epi16(t.gA, t.gA), _mm256_unpackhi_epi16(t.bA, t.bA),
          _mm256_unpackhi_epi16(t.rB, t.rB), _mm256_unpackhi_epi16(t.gB, t.gB), _mm256_unpackhi_epi16(t.bB, t.bB)};
}

struct Channels {
  __m256i r, g, b;
};

// y holds the lumas zero-extended to 16 bits.
Channels Core(__m256i y, const ChromaTerms& t) {
  const __m256i yy = _mm256_sub_epi16(y, _mm256_set1_epi16(16));
  // 42·Y' + 128 = 42·Y − 544; Y is an unsigned byte, so the byte
  // multiply-add takes it as it is (see TimesSmall).
  const __m256i yk = _mm256_sub_epi16(_mm256_maddubs_epi16(y, _mm256_set1_epi16(42)), _mm256_set1_epi16(544));
  return {_mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(yk, t.rA), 8), _mm256_add_epi16(yy, t.rB)),
          _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(yk, t.gA), 8), _mm256_add_epi16(yy, t.gB)),
          _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(yk, t.bA), 8), _mm256_add_epi16(yy, t.bB))};
}

// Thirty-two pixels as B, G, R, 0; lo holds pixels 0–7 and 16–23, hi the rest.
void StoreRgb32(uint8_t* d, const Channels& lo, const Channels& hi) {
  // Packing lo with hi gives pixels 0–15 in the low half, 16–31 in the high.
  const __m256i r = _mm256_packus_epi16(lo.r, hi.r), g = _mm256_packus_epi16(lo.g, hi.g),
                b = _mm256_packus_epi16(lo.b, hi.b);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
  const __m256i r0Lo = _mm256_unpacklo_epi8(r, zero), r0Hi = _mm256_unpackhi_epi8(r, zero);
  const __m256i p0 = _mm256_unpacklo_epi16(bgLo, r0Lo);  // pixels 0–3 | 16–19
  const __m256i p1 = _mm256_unpackhi_epi16(bgLo, r0Lo);  // 4–7 | 20–23
  const __m256i p2 = _mm256_unpacklo_epi16(bgHi, r0Hi);  // 8–11 | 24–27
  const __m256i p3 = _mm256_unpackhi_epi16(bgHi, r0Hi);  // 12–15 | 28–31
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 96), _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Always inlined: both rows of a step then use the chroma terms they share
// where they were computed, with no call to pass them through memory.
[[gnu::always_inline]] inline void ConvertStep(const uint8_t* y, const ChromaTerms& lo, const ChromaTerms& hi,
                                               uint8_t* d) {
  const __m256i yb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  const __m256i zero = _mm256_setzero_si256();
  StoreRgb32(d, Core(_mm256_unpacklo_epi8(yb, zero), lo), Core(_mm256_unpackhi_epi8(yb, zero), hi));
}

void Yuv420Rgb32Rows(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                     uint8_t* d1, int width) {
  if (width < 32) {
    Yuv420Rgb32RowsSse2(y0, y1, u, v, d0, d1, width);
    return;
  }
  auto step = [&](int x) {
    const __m256i uw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2)));
    const __m256i vw = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2)));
    const ChromaTerms t = TermsOf(uw, vw);
    const ChromaTerms lo = SpreadLow(t), hi = SpreadHigh(t);
    ConvertStep(y0 + x, lo, hi, d0 + 4 * x);
    if (d1 != d0) ConvertStep(y1 + x, lo, hi, d1 + 4 * x);
  };
  int x = 0;
  for (; x + 32 <= width; x += 32) step(x);
  if (x < width) step(width - 32);  // even, so the chroma stays in step
}

}  // namespace

void InitRowKernelsAvx2(RowKernels& k) { k.yuv420[static_cast<int>(Output::kRgb32)] = Yuv420Rgb32Rows; }

}  // namespace yuv2rgb
