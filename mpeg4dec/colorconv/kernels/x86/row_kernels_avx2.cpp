// AVX2 versions of the RGB row kernels: 32 pixels (16
// chroma samples) a step, walked from the row end. The head before the
// first full step and an odd last pixel go to the SSE2 kernel of the same
// output. This file is built with -mavx2 and includes no shared inline
// code, so nothing compiled for AVX2 can stand in for a baseline function.

#include <immintrin.h>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"

namespace {

// The coefficients of YuvToRgbPixel (see yuv_to_rgb_pixel.h): R and G over
// 2¹⁴, B over 2¹³.
constexpr int kLuma = 19077, kLumaBlue = 9539, kRedFromV = 26149, kGreenFromU = 6419, kGreenFromV = 13320,
              kBlueFromU = 16525;
constexpr int kChromaStep = 16;

__m256i CoefficientPair(int chroma, int luma) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(chroma) | static_cast<uint32_t>(luma) << 16));
}

struct Rgb16 {
  __m256i r, g, b;  // sixteen pixels in pixel order, 16-bit lanes, not clamped
};

// Sixteen pixels: y, u, v hold Y − 16 and the pixel's U − 128, V − 128.
Rgb16 YuvToRgb16(__m256i y, __m256i u, __m256i v) {
  const __m256i red = CoefficientPair(kRedFromV, kLuma), green = CoefficientPair(-kGreenFromU, kLuma);
  const __m256i greenFromV = CoefficientPair(-kGreenFromV, 0), blue = CoefficientPair(kBlueFromU, kLumaBlue);
  const __m256i vyLo = _mm256_unpacklo_epi16(v, y), vyHi = _mm256_unpackhi_epi16(v, y);
  const __m256i uyLo = _mm256_unpacklo_epi16(u, y), uyHi = _mm256_unpackhi_epi16(u, y);
  auto sum = [](__m256i lo, __m256i hi, int shift) {
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, shift), _mm256_srai_epi32(hi, shift));
  };
  return {sum(_mm256_madd_epi16(vyLo, red), _mm256_madd_epi16(vyHi, red), 14),
          sum(_mm256_add_epi32(_mm256_madd_epi16(uyLo, green), _mm256_madd_epi16(vyLo, greenFromV)),
              _mm256_add_epi32(_mm256_madd_epi16(uyHi, green), _mm256_madd_epi16(vyHi, greenFromV)), 14),
          sum(_mm256_madd_epi16(uyLo, blue), _mm256_madd_epi16(uyHi, blue), 13)};
}

__m256i Clamp(__m256i x) {
  return _mm256_min_epi16(_mm256_max_epi16(x, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

template <ConverterOutputType T>
void Store16Pixels(uint8_t* d, const Rgb16& c) {
  const __m256i r = Clamp(c.r), g = Clamp(c.g), b = Clamp(c.b);
  if constexpr (T == ConverterOutputType::Rgb565) {
    const __m256i mask5 = _mm256_set1_epi16(0xF8), mask6 = _mm256_set1_epi16(0xFC);
    Store(d, _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, mask5), 8),
                                             _mm256_slli_epi16(_mm256_and_si256(g, mask6), 3)),
                             _mm256_srli_epi16(b, 3)));
  } else {
    const __m256i mask5 = _mm256_set1_epi16(0xF8);
    Store(d, _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, mask5), 7),
                                             _mm256_slli_epi16(_mm256_and_si256(g, mask5), 2)),
                             _mm256_srli_epi16(b, 3)));
  }
}

// Sixteen B, G, R, 0 pixels from 16-bit channels in pixel order: pixels
// 0–7 in the first register, 8–15 in the second.
void ToRgb32(const Rgb16& c, __m256i& first, __m256i& second) {
  // Bytes per 128-bit lane: lane 0 pixels 0–7, lane 1 pixels 8–15 (upper halves unused).
  const __m256i b = _mm256_packus_epi16(c.b, c.b), g = _mm256_packus_epi16(c.g, c.g);
  const __m256i r = _mm256_packus_epi16(c.r, c.r);
  const __m256i bg = _mm256_unpacklo_epi8(b, g), r0 = _mm256_unpacklo_epi8(r, _mm256_setzero_si256());
  const __m256i lo = _mm256_unpacklo_epi16(bg, r0);  // pixels 0–3 | 8–11
  const __m256i hi = _mm256_unpackhi_epi16(bg, r0);  // pixels 4–7 | 12–15
  first = _mm256_permute2x128_si256(lo, hi, 0x20);
  second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

void StoreRgb32(uint8_t* d, const Rgb16& c) {
  __m256i first, second;
  ToRgb32(c, first, second);
  Store(d, first);
  Store(d + 32, second);
}

// In each 128-bit lane, four B, G, R, 0 pixels squeezed into its low 12 bytes.
__m256i SqueezeRgb32ToRgb24(__m256i p) {
  const __m256i low3 = _mm256_set1_epi64x(0x00FFFFFF);
  const __m256i high3 = _mm256_set1_epi64x(0x0000FFFFFF000000);
  // In each 64-bit quarter: pixel 0 stays, pixel 1 moves down one byte.
  const __m256i quarters =
      _mm256_or_si256(_mm256_and_si256(p, low3), _mm256_and_si256(_mm256_srli_epi64(p, 8), high3));
  // Six bytes of the low quarter, then the six of the high one.
  const __m256i first6 = _mm256_set_epi32(0, 0, 0x0000FFFF, -1, 0, 0, 0x0000FFFF, -1);
  return _mm256_or_si256(_mm256_and_si256(quarters, first6),
                         _mm256_andnot_si256(first6, _mm256_srli_si256(quarters, 2)));
}

// Sixteen B, G, R pixels: 4 × 12 bytes in three 16-byte stores.
void StoreRgb24(uint8_t* d, const Rgb16& c) {
  __m256i first, second;
  ToRgb32(c, first, second);
  const __m256i s0 = SqueezeRgb32ToRgb24(first), s1 = SqueezeRgb32ToRgb24(second);
  const __m128i c0 = _mm256_castsi256_si128(s0), c1 = _mm256_extracti128_si256(s0, 1);
  const __m128i c2 = _mm256_castsi256_si128(s1), c3 = _mm256_extracti128_si256(s1, 1);
  auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  store(d, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
  store(d + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
  store(d + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

template <ConverterOutputType T>
constexpr int kBytesPerPixel = T == ConverterOutputType::Rgb32 ? 4 : T == ConverterOutputType::Rgb24 ? 3 : 2;

// Pixels 2c … 2c + 31 with chroma c … c + 15.
template <ConverterOutputType T>
void Step(const YuvRowArgs* a, int c) {
  const __m128i* y = reinterpret_cast<const __m128i*>(a->y + 2 * c);
  const __m256i y16 = _mm256_set1_epi16(16), c128 = _mm256_set1_epi16(128);
  const __m256i yA = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(y)), y16);
  const __m256i yB = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(y + 1)), y16);
  const __m256i u = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a->u + c))), c128);
  const __m256i v = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a->v + c))), c128);
  // Each chroma sample twice, in pixel order: A serves pixels 0–15, B 16–31.
  const __m256i uLo = _mm256_unpacklo_epi16(u, u), uHi = _mm256_unpackhi_epi16(u, u);
  const __m256i vLo = _mm256_unpacklo_epi16(v, v), vHi = _mm256_unpackhi_epi16(v, v);
  const Rgb16 pa = YuvToRgb16(yA, _mm256_permute2x128_si256(uLo, uHi, 0x20), _mm256_permute2x128_si256(vLo, vHi, 0x20));
  const Rgb16 pb = YuvToRgb16(yB, _mm256_permute2x128_si256(uLo, uHi, 0x31), _mm256_permute2x128_si256(vLo, vHi, 0x31));
  uint8_t* d = a->dst + 2 * c * kBytesPerPixel<T>;
  if constexpr (T == ConverterOutputType::Rgb32) {
    StoreRgb32(d, pa);
    StoreRgb32(d + 64, pb);
  } else if constexpr (T == ConverterOutputType::Rgb24) {
    StoreRgb24(d, pa);
    StoreRgb24(d + 48, pb);
  } else {
    Store16Pixels<T>(d, pa);
    Store16Pixels<T>(d + 32, pb);
  }
}

template <ConverterOutputType T>
void YuvRowAvx2(const YuvRowArgs* a) {
  const int n = a->width >> 1;
  int c = n - kChromaStep;
  for (; c >= 0; c -= kChromaStep) Step<T>(a, c);
  const int headPairs = c + kChromaStep > 0 ? c + kChromaStep : 0;
  if (headPairs > 0) {
    const YuvRowArgs head{a->y, a->u, a->v, a->dst, 2 * headPairs};
    ConvertYuvRowSse2(T, &head);
  }
  if ((a->width & 1) && n > 0) {
    // The last pair again (same bytes) and the odd pixel that shares its chroma.
    const int p = n - 1;
    const YuvRowArgs tail{a->y + 2 * p, a->u + p, a->v + p, a->dst + 2 * p * kBytesPerPixel<T>, 3};
    ConvertYuvRowSse2(T, &tail);
  }
}

}  // namespace

void InitColorConvKernelsAvx2(ColorConvKernels& k) {
  for (auto& row : k.yuvRow) {
    row[static_cast<int>(ConverterOutputType::Rgb32)] = YuvRowAvx2<ConverterOutputType::Rgb32>;
    row[static_cast<int>(ConverterOutputType::Rgb24)] = YuvRowAvx2<ConverterOutputType::Rgb24>;
    row[static_cast<int>(ConverterOutputType::Rgb565)] = YuvRowAvx2<ConverterOutputType::Rgb565>;
    row[static_cast<int>(ConverterOutputType::Rgb555)] = YuvRowAvx2<ConverterOutputType::Rgb555>;
  }
}
