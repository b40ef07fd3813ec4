// AVX2 versions of the RGB row kernels, of the filtering row kernels of
// every packed and RGB type and of the plane filters: 32 pixels (16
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

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// 32 pixels, to `d`: luma bytes 0–15 and 16–31 in `luma`, and the 16 U and
// 16 V samples they share in pairs, zero-extended to 16 bits.
template <ConverterOutputType T>
void ConvertStep(__m256i luma, __m256i u16, __m256i v16, uint8_t* d) {
  const __m256i y16 = _mm256_set1_epi16(16), c128 = _mm256_set1_epi16(128);
  const __m256i yA = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(luma)), y16);
  const __m256i yB = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(luma, 1)), y16);
  const __m256i u = _mm256_sub_epi16(u16, c128), v = _mm256_sub_epi16(v16, c128);
  // Each chroma sample twice, in pixel order: A serves pixels 0–15, B 16–31.
  const __m256i uLo = _mm256_unpacklo_epi16(u, u), uHi = _mm256_unpackhi_epi16(u, u);
  const __m256i vLo = _mm256_unpacklo_epi16(v, v), vHi = _mm256_unpackhi_epi16(v, v);
  const Rgb16 pa = YuvToRgb16(yA, _mm256_permute2x128_si256(uLo, uHi, 0x20), _mm256_permute2x128_si256(vLo, vHi, 0x20));
  const Rgb16 pb = YuvToRgb16(yB, _mm256_permute2x128_si256(uLo, uHi, 0x31), _mm256_permute2x128_si256(vLo, vHi, 0x31));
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

// The U samples of a (U | V) register of 16 + 16 bytes, and its V samples,
// zero-extended to 16 bits.
__m256i LowSixteen(__m256i uv) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(uv)); }
__m256i HighSixteen(__m256i uv) { return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(uv, 1)); }

__m256i LoadUv(const uint8_t* u, const uint8_t* v, int c) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(u + c)), Load16(v + c), 1);
}

// Pixels 2c … 2c + 31 with chroma c … c + 15.
template <ConverterOutputType T>
void Step(const YuvRowArgs* a, int c) {
  ConvertStep<T>(Load32(a->y + 2 * c), _mm256_cvtepu8_epi16(Load16(a->u + c)), _mm256_cvtepu8_epi16(Load16(a->v + c)),
                 a->dst + 2 * c * kBytesPerPixel<T>);
}

// The vertical filters on 32 bytes at a time (see vertical_filters.h for
// the arithmetic; this file shares no inline code with the others).
template <Avg2Rounding R>
__m256i Average32(__m256i a, __m256i b) {
  const __m256i up = _mm256_avg_epu8(a, b);
  if constexpr (R == Avg2Rounding::HalfUp) return up;
  // An odd sum was rounded up; take it back down, then set its low bit.
  const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
  return _mm256_or_si256(_mm256_sub_epi8(up, odd), odd);
}

// (−1, 5, 5, −1) / 8, truncating, clamped to 0 … 255. Rows 1 and 0, and 2
// and 3, go byte-interleaved through one multiply-add each with taps
// (5, −1): the signed 16-bit sum lies in −510 … 2550, so the arithmetic
// shift leaves a negative sum negative and the unsigned pack gives 0 for it
// and 255 above 255, as the clamps do.
__m256i Interp4x32(__m256i r0, __m256i r1, __m256i r2, __m256i r3) {
  const __m256i taps = _mm256_set1_epi16(static_cast<int16_t>(0xFF05));  // bytes 5, −1
  auto half = [&](auto unpack) {
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(unpack(r1, r0), taps),
                                         _mm256_maddubs_epi16(unpack(r2, r3), taps));
    return _mm256_srai_epi16(sum, 3);
  };
  return _mm256_packus_epi16(half([](__m256i a, __m256i b) { return _mm256_unpacklo_epi8(a, b); }),
                             half([](__m256i a, __m256i b) { return _mm256_unpackhi_epi8(a, b); }));
}

// The six-tap chroma filter on 16 samples of six rows, with its separately
// saturated partial sums and rounding term 257; 16-bit results.
__m256i Chroma6x16(const uint8_t* const rows[6], int c, const Chroma6Weights& w) {
  __m256i p[6];
  for (int j = 0; j < 6; ++j)
    p[j] = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(Load16(rows[j] + c)),
                              _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(w.taps[j]))));
  const __m256i t1 =
      _mm256_adds_epu16(_mm256_subs_epu16(_mm256_adds_epu16(p[0], p[2]), p[1]), _mm256_set1_epi16(257));
  const __m256i t2 = _mm256_subs_epu16(_mm256_adds_epu16(p[3], p[5]), p[4]);
  return _mm256_srli_epi16(_mm256_adds_epu16(t1, t2), 8);
}

// A filtering RGB row kernel: full steps from the row end; the head and an
// odd last pixel go to the SSE2 kernel of the same filter and output.
// `step(c)` converts pixels 2c … 2c + 31, `rest(args)` is the SSE2 kernel.
// The steps hold their own copy of the arguments (`[r = *a]`), so that no
// store can be taken to change a row pointer: they stay in registers.
template <ConverterOutputType T, typename Args, typename Step, typename Rest>
void FilteredRowAvx2(const Args* a, Step&& step, Rest&& rest) {
  const int n = a->width >> 1;
  int c = n - kChromaStep;
  for (; c >= 0; c -= kChromaStep) step(c);
  if (const int headPairs = c + kChromaStep; headPairs > 0) {
    Args head = *a;
    head.width = 2 * headPairs;
    rest(&head);
  }
  if ((a->width & 1) && n > 0) {
    Args tail = FromPair(*a, n - 1, kBytesPerPixel<T>);
    tail.width = 3;
    rest(&tail);
  }
}

constexpr bool IsPacked(ConverterOutputType t) { return t == ConverterOutputType::Yuy2 || t == ConverterOutputType::Uyvy; }

// 32 packed 4:2:2 pixels from their luma bytes and 16 U, 16 V bytes.
template <ConverterOutputType T>
void PackStep(__m256i luma, __m128i u, __m128i v, uint8_t* d) {
  const __m128i uvLo = _mm_unpacklo_epi8(u, v), uvHi = _mm_unpackhi_epi8(u, v);
  const __m128i yLo = _mm256_castsi256_si128(luma), yHi = _mm256_extracti128_si256(luma, 1);
  auto store = [](uint8_t* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); };
  if constexpr (T == ConverterOutputType::Yuy2) {
    store(d, _mm_unpacklo_epi8(yLo, uvLo)), store(d + 16, _mm_unpackhi_epi8(yLo, uvLo));
    store(d + 32, _mm_unpacklo_epi8(yHi, uvHi)), store(d + 48, _mm_unpackhi_epi8(yHi, uvHi));
  } else {
    store(d, _mm_unpacklo_epi8(uvLo, yLo)), store(d + 16, _mm_unpackhi_epi8(uvLo, yLo));
    store(d + 32, _mm_unpacklo_epi8(uvHi, yHi)), store(d + 48, _mm_unpackhi_epi8(uvHi, yHi));
  }
}

// 32 filtered pixels: luma bytes, and a (U | V) register of 16 + 16 bytes.
template <ConverterOutputType T>
void ConvertFiltered(__m256i luma, __m256i uv, uint8_t* d) {
  if constexpr (IsPacked(T)) PackStep<T>(luma, _mm256_castsi256_si128(uv), _mm256_extracti128_si256(uv, 1), d);
  else ConvertStep<T>(luma, LowSixteen(uv), HighSixteen(uv), d);
}

template <ConverterOutputType T, Avg2Rounding R>
void YuvRowAvg2Avx2(const YuvRowAvg2Args* a) {
  FilteredRowAvx2<T>(
      a,
      [r = *a](int c) {
        ConvertFiltered<T>(Average32<R>(Load32(r.ya + 2 * c), Load32(r.yb + 2 * c)),
                           Average32<R>(LoadUv(r.ua, r.va, c), LoadUv(r.ub, r.vb, c)),
                           r.dst + 2 * c * kBytesPerPixel<T>);
      },
      [](const YuvRowAvg2Args* rest) { ConvertYuvRowAvg2Sse2(T, R, rest); });
}

template <ConverterOutputType T>
void YuvRowInterp4Avx2(const YuvRowInterp4Args* a) {
  FilteredRowAvx2<T>(
      a,
      [r = *a](int c) {
        const int i = 2 * c;
        const __m256i luma =
            Interp4x32(Load32(r.y[0] + i), Load32(r.y[1] + i), Load32(r.y[2] + i), Load32(r.y[3] + i));
        const __m256i uv = Interp4x32(LoadUv(r.u[0], r.v[0], c), LoadUv(r.u[1], r.v[1], c),
                                      LoadUv(r.u[2], r.v[2], c), LoadUv(r.u[3], r.v[3], c));
        ConvertFiltered<T>(luma, uv, r.dst + i * kBytesPerPixel<T>);
      },
      [](const YuvRowInterp4Args* rest) { ConvertYuvRowInterp4Sse2(T, rest); });
}

template <ConverterOutputType T>
void YuvRowChroma6Avx2(const YuvRowChroma6Args* a) {
  FilteredRowAvx2<T>(
      a,
      [r = *a](int c) {
        const __m256i u = Chroma6x16(r.u, c, *r.weights), v = Chroma6x16(r.v, c, *r.weights);
        uint8_t* d = r.dst + 2 * c * kBytesPerPixel<T>;
        // The pack interleaves the 128-bit lanes; the permute puts U before V.
        if constexpr (IsPacked(T))
          ConvertFiltered<T>(Load32(r.y + 2 * c), _mm256_permute4x64_epi64(_mm256_packus_epi16(u, v), 0xD8), d);
        else
          ConvertStep<T>(Load32(r.y + 2 * c), u, v, d);
      },
      [](const YuvRowChroma6Args* rest) { ConvertYuvRowChroma6Sse2(T, rest); });
}

template <ConverterOutputType T>
void YuvRowAvx2(const YuvRowArgs* a) {
  const int n = a->width >> 1;
  const YuvRowArgs row = *a;  // a copy the stores cannot reach: its pointers stay in registers
  int c = n - kChromaStep;
  for (; c >= 0; c -= kChromaStep) Step<T>(&row, c);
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

void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// A plane filter: 32 bytes a step from the row start, then one more step
// ending at the row end over the tail (it rewrites a few bytes with the
// same values, as no source row is the destination); rows shorter than a
// step go to the SSE2 filter. The walk goes up through memory, which the
// processor's prefetch follows better than a walk down: row after row, a
// plane filter then runs at the speed of a plane copy.
template <typename Step, typename Short>
void FilterPlaneRow(int length, Step&& step, Short&& shortRow) {
  if (length < 32) return shortRow();
  int i = 0;
  for (; i + 32 <= length; i += 32) step(i);
  if (i < length) step(length - 32);
}

template <Avg2Rounding R>
void PlaneRowAvg2Avx2(const PlaneRowAvg2Args* a) {
  FilterPlaneRow(
      a->length, [r = *a](int i) { Store32(r.dst + i, Average32<R>(Load32(r.a + i), Load32(r.b + i))); },
      [a] { FilterPlaneRowAvg2Sse2(R, a); });
}

void PlaneRowInterp4Avx2(const PlaneRowInterp4Args* a) {
  FilterPlaneRow(
      a->length,
      [r = *a](int i) {
        Store32(r.dst + i, Interp4x32(Load32(r.rows[0] + i), Load32(r.rows[1] + i), Load32(r.rows[2] + i),
                                      Load32(r.rows[3] + i)));
      },
      [a] { FilterPlaneRowInterp4Sse2(a); });
}

// The entries of one level for type T; RGB types also take the AVX2
// one-row kernel (the packed one-row conversion is a plain interleave,
// which SSE2 already does at memory speed). The level is a template
// argument so that the rounding is settled at compile time and no shared
// inline function is compiled here.
template <ConverterOutputType T, int Level>
void FillAvx2Level(ColorConvKernels& k) {
  constexpr int t = static_cast<int>(T);
  constexpr Avg2Rounding rowRounding = Avg2RoundingOfRow(T, Level);
  if constexpr (!IsPacked(T)) k.yuvRow[Level][t] = YuvRowAvx2<T>;
  k.yuvRowAvg2[Level][t] = YuvRowAvg2Avx2<T, rowRounding>;
  k.yuvRowInterp4[Level][t] = YuvRowInterp4Avx2<T>;
  k.yuvRowChroma6[Level][t] = YuvRowChroma6Avx2<T>;
}

template <int Level>
void FillAvx2PlaneLevel(ColorConvKernels& k) {
  constexpr Avg2Rounding planeRounding = Avg2RoundingOfLevel(Level);
  k.planeRowAvg2[Level] = PlaneRowAvg2Avx2<planeRounding>;
  k.planeRowInterp4[Level] = PlaneRowInterp4Avx2;
}

template <ConverterOutputType T>
void FillAvx2Entries(ColorConvKernels& k) {
  FillAvx2Level<T, 0>(k);
  FillAvx2Level<T, 1>(k);
  FillAvx2Level<T, 2>(k);
}

}  // namespace

void InitColorConvKernelsAvx2(ColorConvKernels& k) {
  FillAvx2Entries<ConverterOutputType::Uyvy>(k);
  FillAvx2Entries<ConverterOutputType::Yuy2>(k);
  FillAvx2Entries<ConverterOutputType::Rgb32>(k);
  FillAvx2Entries<ConverterOutputType::Rgb24>(k);
  FillAvx2Entries<ConverterOutputType::Rgb565>(k);
  FillAvx2Entries<ConverterOutputType::Rgb555>(k);
  FillAvx2PlaneLevel<0>(k);
  FillAvx2PlaneLevel<1>(k);
  FillAvx2PlaneLevel<2>(k);
  k.planeRowAvg2Unaligned = PlaneRowAvg2Avx2<Avg2Rounding::HalfUp>;
}
