// SSE2 rows for the two layouts the players draw with: YV12 and UYVY to
// RGB32. Sixteen pixels per step in 16-bit lanes; a row whose width is not
// a multiple of 16 ends with one step moved back to end at the row's end
// (by whole chroma groups, since the width is even), so the overlapped
// pixels are written twice with the same values and nothing beyond the row
// is touched.
//
// The products of the conversion do not fit 16 bits, so each is split as
// 256·a + b: with Y' = Y − 16, U' = U − 128, V' = V − 128,
//   R = Y' + V'  + ((42·Y' + 153·V'          + 128) >> 8)
//   G = Y' − V'  + ((42·Y' +  48·V' − 100·U' + 128) >> 8)
//   B = Y' + 2·U' + ((42·Y' + 4·U'            + 128) >> 8)
// which equals the 32-bit sums floored by 256 exactly (the split-off
// multiples of 256 pass through the floor), and every partial sum stays
// within ±29 600. Saturating to bytes then gives the clamp.

#include <emmintrin.h>

#include <initializer_list>
#include <utility>

#include "yuv2rgb/row_kernels.h"
#include "yuv2rgb/x86/rows_sse2.h"

namespace yuv2rgb {
namespace {

// The chroma parts of the three channels: the term added before the shift
// (A) and the whole part added after it (B).
struct ChromaTerms {
  __m128i rA, gA, bA, rB, gB, bB;
};

ChromaTerms TermsOf(__m128i u, __m128i v) {
  const __m128i k128 = _mm_set1_epi16(128);
  const __m128i uu = _mm_sub_epi16(u, k128), vv = _mm_sub_epi16(v, k128);
  ChromaTerms t;
  t.rA = _mm_mullo_epi16(vv, _mm_set1_epi16(153));
  t.gA = _mm_sub_epi16(_mm_mullo_epi16(vv, _mm_set1_epi16(48)), _mm_mullo_epi16(uu, _mm_set1_epi16(100)));
  t.bA = _mm_slli_epi16(uu, 2);
  t.rB = vv;
  t.gB = _mm_sub_epi16(_mm_setzero_si128(), vv);
  t.bB = _mm_add_epi16(uu, uu);
  return t;
}

// Each chroma lane repeated for the two pixels it covers: lanes 0–3 or 4–7.
ChromaTerms SpreadLow(const ChromaTerms& t) {
  return {_mm_unpacklo_epi16(t.rA, t.rA), _mm_unpacklo_epi16(t.gA, t.gA), _mm_unpacklo_epi16(t.bA, t.bA),
          _mm_unpacklo_epi16(t.rB, t.rB), _mm_unpacklo_epi16(t.gB, t.gB), _mm_unpacklo_epi16(t.bB, t.bB)};
}
ChromaTerms SpreadHigh(const ChromaTerms& t) {
  return {_mm_unpackhi_epi16(t.rA, t.rA), _mm_unpackhi_epi16(t.gA, t.gA), _mm_unpackhi_epi16(t.bA, t.bA),
          _mm_unpackhi_epi16(t.rB, t.rB), _mm_unpackhi_epi16(t.gB, t.gB), _mm_unpackhi_epi16(t.bB, t.bB)};
}

struct Channels {
  __m128i r, g, b;  // eight 16-bit values each, before saturation
};

Channels Core(__m128i y, const ChromaTerms& t) {
  const __m128i yy = _mm_sub_epi16(y, _mm_set1_epi16(16));
  const __m128i yk = _mm_add_epi16(_mm_mullo_epi16(yy, _mm_set1_epi16(42)), _mm_set1_epi16(128));
  return {_mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(yk, t.rA), 8), _mm_add_epi16(yy, t.rB)),
          _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(yk, t.gA), 8), _mm_add_epi16(yy, t.gB)),
          _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(yk, t.bA), 8), _mm_add_epi16(yy, t.bB))};
}

// Sixteen pixels as B, G, R, 0.
void StoreRgb32(uint8_t* d, const Channels& lo, const Channels& hi) {
  const __m128i r = _mm_packus_epi16(lo.r, hi.r), g = _mm_packus_epi16(lo.g, hi.g), b = _mm_packus_epi16(lo.b, hi.b);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(bgLo, r0Lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_unpackhi_epi16(bgLo, r0Lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_unpacklo_epi16(bgHi, r0Hi));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm_unpackhi_epi16(bgHi, r0Hi));
}

// Rows narrower than one step.
void NarrowRowRgb32(const uint8_t* y, const uint8_t* u, const uint8_t* v, int chromaColumns, uint8_t* d, int width) {
  for (int x = 0; x < width; ++x, d += 4)
    OutputStep<Output::kRgb32>::Put(d, ConvertPixel(y[x], u[x / chromaColumns], v[x / chromaColumns]));
}

// Start of every step of a row: whole steps, then one ending at the row's end.
template <class Step>
void ForEachStep(int width, Step step) {
  int x = 0;
  for (; x + 16 <= width; x += 16) step(x);
  if (x < width) step(width - 16);
}

}  // namespace

void Yuv420Rgb32RowsSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                     uint8_t* d1, int width) {
  if (width < 16) {
    NarrowRowRgb32(y0, u, v, 2, d0, width);
    if (d1 != d0) NarrowRowRgb32(y1, u, v, 2, d1, width);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  ForEachStep(width, [&](int x) {
    const __m128i uw = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero);
    const __m128i vw = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero);
    const ChromaTerms t = TermsOf(uw, vw);
    const ChromaTerms lo = SpreadLow(t), hi = SpreadHigh(t);
    for (const auto& [y, d] : {std::pair{y0, d0}, std::pair{y1, d1}}) {
      const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
      StoreRgb32(d + 4 * x, Core(_mm_unpacklo_epi8(yb, zero), lo), Core(_mm_unpackhi_epi8(yb, zero), hi));
    }
  });
}

namespace {

// Eight UYVY pixels (16 bytes): lumas from the odd bytes, each chroma pair
// spread over its two pixels.
Channels UyvyEight(__m128i s) {
  const __m128i y = _mm_srli_epi16(s, 8);
  const __m128i uv = _mm_and_si128(s, _mm_set1_epi16(0xFF));  // U0 V0 U1 V1 …
  const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(uv, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
  return Core(y, TermsOf(u, v));
}

void UyvyRgb32Row(const uint8_t* src, uint8_t* dst, int width) {
  if (width < 16) {
    for (int x = 0; x < width; x += 2, src += 4, dst += 8) {
      OutputStep<Output::kRgb32>::Put(dst, ConvertPixel(src[1], src[0], src[2]));
      OutputStep<Output::kRgb32>::Put(dst + 4, ConvertPixel(src[3], src[0], src[2]));
    }
    return;
  }
  ForEachStep(width, [&](int x) {
    const uint8_t* s = src + 2 * x;
    StoreRgb32(dst + 4 * x, UyvyEight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
               UyvyEight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16))));
  });
}

}  // namespace

void InitRowKernelsSse2(RowKernels& k) {
  k.packed[static_cast<int>(Packed::kUyvy)][static_cast<int>(Output::kRgb32)] = UyvyRgb32Row;
  k.yuv420[static_cast<int>(Output::kRgb32)] = Yuv420Rgb32RowsSse2;
}

}  // namespace yuv2rgb
