// SSE2 versions of the row kernels: 16 pixels (8 chroma samples) or 16
// plane bytes a step, walked from the row end; the head that is left (and
// the odd last pixel) goes through the scalar writers the plain kernels use.
// Loads and stores are unaligned, so any row pointer is safe.

#include <emmintrin.h>

#include <algorithm>

#include "mpeg4dec/colorconv/kernels/filtered_rows.h"
#include "mpeg4dec/colorconv/kernels/plane_row_avg2.h"
#include "mpeg4dec/colorconv/kernels/row_kernels.h"
#include "mpeg4dec/colorconv/kernels/vertical_filters.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"

namespace {

constexpr int kChromaStep = 8;  // chroma samples a step: 16 pixels

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// A (chroma, luma) coefficient pair for the pairwise multiply-add.
__m128i CoefficientPair(int chroma, int luma) {
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(chroma) | static_cast<uint32_t>(luma) << 16));
}

struct Rgb16 {
  __m128i r, g, b;  // eight pixels in 16-bit lanes, not yet clamped to 0..255
};

Rgb16 Clamped(const Rgb16& c) {
  const __m128i zero = _mm_setzero_si128(), max = _mm_set1_epi16(255);
  auto clamp = [&](__m128i x) { return _mm_min_epi16(_mm_max_epi16(x, zero), max); };
  return {clamp(c.r), clamp(c.g), clamp(c.b)};
}

// YuvToRgbPixel on eight pixels, before the clamp: y, u and v hold Y − 16
// and the pixel's U − 128 and V − 128 in 16-bit lanes. The sums are exact in
// 32 bits, and after the shift fit 16 bits, so the narrowing never
// saturates; the byte packing of the 8-bit layouts does the clamp.
Rgb16 YuvToRgb8(__m128i y, __m128i u, __m128i v) {
  using namespace yuv_coefficients;
  const __m128i red = CoefficientPair(kRedFromV, kLuma);
  const __m128i green = CoefficientPair(-kGreenFromU, kLuma);
  const __m128i greenFromV = CoefficientPair(-kGreenFromV, 0);
  const __m128i blue = CoefficientPair(kBlueFromU, kLumaBlue);
  const __m128i vyLo = _mm_unpacklo_epi16(v, y), vyHi = _mm_unpackhi_epi16(v, y);
  const __m128i uyLo = _mm_unpacklo_epi16(u, y), uyHi = _mm_unpackhi_epi16(u, y);
  const __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(vyLo, red), 14),
                                    _mm_srai_epi32(_mm_madd_epi16(vyHi, red), 14));
  const __m128i g =
      _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uyLo, green), _mm_madd_epi16(vyLo, greenFromV)), 14),
                      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(uyHi, green), _mm_madd_epi16(vyHi, greenFromV)), 14));
  const __m128i b = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(uyLo, blue), 13),
                                    _mm_srai_epi32(_mm_madd_epi16(uyHi, blue), 13));
  return {r, g, b};
}

// Four B, G, R, 0 pixels of one register squeezed into its low 12 bytes.
__m128i SqueezeRgb32ToRgb24(__m128i p) {
  const __m128i low3 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i high3 = _mm_set_epi32(0x0000FFFF, static_cast<int32_t>(0xFF000000), 0x0000FFFF,
                                      static_cast<int32_t>(0xFF000000));
  // In each 64-bit half: pixel 0 stays, pixel 1 moves down one byte.
  const __m128i halves = _mm_or_si128(_mm_and_si128(p, low3), _mm_and_si128(_mm_srli_epi64(p, 8), high3));
  // Six bytes of the low half, then the six of the high half.
  const __m128i first6 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
  return _mm_or_si128(_mm_and_si128(halves, first6), _mm_andnot_si128(first6, _mm_srli_si128(halves, 2)));
}

template <ConverterOutputType T>
void StoreStep(uint8_t* d, const Rgb16& lo, const Rgb16& hi) {
  if constexpr (T == ConverterOutputType::Rgb565) {
    const __m128i mask5 = _mm_set1_epi16(0xF8), mask6 = _mm_set1_epi16(0xFC);
    auto pack = [&](const Rgb16& c) {
      return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(c.r, mask5), 8),
                                       _mm_slli_epi16(_mm_and_si128(c.g, mask6), 3)),
                          _mm_srli_epi16(c.b, 3));
    };
    Store16(d, pack(Clamped(lo)));
    Store16(d + 16, pack(Clamped(hi)));
  } else if constexpr (T == ConverterOutputType::Rgb555) {
    const __m128i mask5 = _mm_set1_epi16(0xF8);
    auto pack = [&](const Rgb16& c) {
      return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(c.r, mask5), 7),
                                       _mm_slli_epi16(_mm_and_si128(c.g, mask5), 2)),
                          _mm_srli_epi16(c.b, 3));
    };
    Store16(d, pack(Clamped(lo)));
    Store16(d + 16, pack(Clamped(hi)));
  } else {
    const __m128i b = _mm_packus_epi16(lo.b, hi.b), g = _mm_packus_epi16(lo.g, hi.g);
    const __m128i r = _mm_packus_epi16(lo.r, hi.r), zero = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
    const __m128i p0 = _mm_unpacklo_epi16(bgLo, r0Lo), p1 = _mm_unpackhi_epi16(bgLo, r0Lo);
    const __m128i p2 = _mm_unpacklo_epi16(bgHi, r0Hi), p3 = _mm_unpackhi_epi16(bgHi, r0Hi);
    if constexpr (T == ConverterOutputType::Rgb32) {
      Store16(d, p0), Store16(d + 16, p1), Store16(d + 32, p2), Store16(d + 48, p3);
    } else {
      // 4 × 12 bytes into three registers.
      const __m128i c0 = SqueezeRgb32ToRgb24(p0), c1 = SqueezeRgb32ToRgb24(p1);
      const __m128i c2 = SqueezeRgb32ToRgb24(p2), c3 = SqueezeRgb32ToRgb24(p3);
      Store16(d, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
      Store16(d + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
      Store16(d + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
    }
  }
}

// 16 pixels from their luma bytes and the 8 chroma bytes (low half of u8
// and v8) they share in pairs, packed to `d`.
template <ConverterOutputType T>
void ConvertStep(__m128i luma, __m128i u8, __m128i v8, uint8_t* d) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (T == ConverterOutputType::Yuy2 || T == ConverterOutputType::Uyvy) {
    const __m128i uv = _mm_unpacklo_epi8(u8, v8);
    if constexpr (T == ConverterOutputType::Yuy2) {
      Store16(d, _mm_unpacklo_epi8(luma, uv));
      Store16(d + 16, _mm_unpackhi_epi8(luma, uv));
    } else {
      Store16(d, _mm_unpacklo_epi8(uv, luma));
      Store16(d + 16, _mm_unpackhi_epi8(uv, luma));
    }
  } else {
    const __m128i y16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
    const __m128i yLo = _mm_sub_epi16(_mm_unpacklo_epi8(luma, zero), y16);
    const __m128i yHi = _mm_sub_epi16(_mm_unpackhi_epi8(luma, zero), y16);
    const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(u8, zero), c128);
    const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(v8, zero), c128);
    // Each chroma sample twice, once per pixel of its pair.
    const Rgb16 lo = YuvToRgb8(yLo, _mm_unpacklo_epi16(u, u), _mm_unpacklo_epi16(v, v));
    const Rgb16 hi = YuvToRgb8(yHi, _mm_unpackhi_epi16(u, u), _mm_unpackhi_epi16(v, v));
    StoreStep<T>(d, lo, hi);
  }
}

// Pixels 2c … 2c + 15 with chroma c … c + 7.
template <ConverterOutputType T>
void YuvRowStep(const YuvRowArgs* a, int c) {
  ConvertStep<T>(Load16(a->y + 2 * c), Load8(a->u + c), Load8(a->v + c), a->dst + 2 * c * BytesPerPixel(T));
}

template <ConverterOutputType T>
void YuvRowSse2(const YuvRowArgs* a) {
  const int n = a->width >> 1;
  int c = n - kChromaStep;
  for (; c >= 0; c -= kChromaStep) YuvRowStep<T>(a, c);
  WritePixelPairs<T>(a->y, a->u, a->v, a->dst, 0, c + kChromaStep > 0 ? c + kChromaStep : 0);
  WriteOddTail<T>(a->y, a->u, a->v, a->dst, a->width);
}

template <Avg2Rounding R>
__m128i Average16(__m128i a, __m128i b) {
  const __m128i up = _mm_avg_epu8(a, b);
  if constexpr (R == Avg2Rounding::HalfUp) return up;
  // An odd sum was rounded up; take it back down, then set its low bit.
  const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
  return _mm_or_si128(_mm_sub_epi8(up, odd), odd);
}

// (−1, 5, 5, −1) / 8 on 16 samples in 16-bit lanes: the negative taps as
// saturating subtractions stop at 0, the pack back to bytes stops at 255.
__m128i Interp4x16(__m128i r0, __m128i r1, __m128i r2, __m128i r3) {
  const __m128i zero = _mm_setzero_si128();
  auto half = [&](auto unpack) {
    const __m128i mid = _mm_add_epi16(unpack(r1, zero), unpack(r2, zero));
    __m128i t = _mm_add_epi16(_mm_slli_epi16(mid, 2), mid);
    t = _mm_subs_epu16(t, unpack(r0, zero));
    t = _mm_subs_epu16(t, unpack(r3, zero));
    return _mm_srli_epi16(t, 3);
  };
  return _mm_packus_epi16(half([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }),
                          half([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }));
}

// The six-tap chroma filter on 8 samples (16-bit lanes), with the saturating
// partial sums of Chroma6.
__m128i Chroma6x8(const __m128i x[6], const Chroma6Weights& w) {
  __m128i p[6];
  for (int j = 0; j < 6; ++j) p[j] = _mm_mullo_epi16(x[j], _mm_load_si128(reinterpret_cast<const __m128i*>(w.taps[j])));
  const __m128i t1 = _mm_adds_epu16(_mm_subs_epu16(_mm_adds_epu16(p[0], p[2]), p[1]), _mm_set1_epi16(257));
  const __m128i t2 = _mm_subs_epu16(_mm_adds_epu16(p[3], p[5]), p[4]);
  return _mm_srli_epi16(_mm_adds_epu16(t1, t2), 8);
}

// The byte filters, 16 bytes a step from the end of the range; the head
// that is left goes through the scalar filters.
struct Sse2Filters {
  template <Avg2Rounding R>
  static void Avg2(const uint8_t* a, const uint8_t* b, uint8_t* dst, int n) {
    int i = n - 16;
    for (; i >= 0; i -= 16) Store16(dst + i, Average16<R>(Load16(a + i), Load16(b + i)));
    Average2Bytes<R>(a, b, dst, 0, std::max(i + 16, 0));
  }
  static void Interp4(const uint8_t* const rows[4], int offset, uint8_t* dst, int n) {
    const uint8_t* const at[4] = {rows[0] + offset, rows[1] + offset, rows[2] + offset, rows[3] + offset};
    int i = n - 16;
    for (; i >= 0; i -= 16)
      Store16(dst + i, Interp4x16(Load16(at[0] + i), Load16(at[1] + i), Load16(at[2] + i), Load16(at[3] + i)));
    Interp4Bytes(at, dst, 0, std::max(i + 16, 0));
  }
  static void Chroma6(const uint8_t* const rows[6], int offset, const Chroma6Weights& w, uint8_t* dst, int n) {
    const uint8_t* at[6];
    for (int j = 0; j < 6; ++j) at[j] = rows[j] + offset;
    const __m128i zero = _mm_setzero_si128();
    int i = n - 16;
    for (; i >= 0; i -= 16) {
      __m128i lo[6], hi[6];
      for (int j = 0; j < 6; ++j) {
        const __m128i x = Load16(at[j] + i);
        lo[j] = _mm_unpacklo_epi8(x, zero), hi[j] = _mm_unpackhi_epi8(x, zero);
      }
      Store16(dst + i, _mm_packus_epi16(Chroma6x8(lo, w), Chroma6x8(hi, w)));
    }
    Chroma6Bytes(at, w, dst, 0, std::max(i + 16, 0));
  }
};

template <Avg2Rounding R>
void PlaneRowAvg2Sse2(const PlaneRowAvg2Args* a) {
  Sse2Filters::Avg2<R>(a->a, a->b, a->dst, a->length);
}

// Where the filtering row kernels get the filtered samples of one step:
// Luma(i) gives luma i … i + 15, Chroma(c) U samples c … c + 7 in the low
// half and V samples c … c + 7 in the high half, so one filter pass serves
// both chroma planes. All filtering is on the 8-bit samples, in registers.
__m128i LoadUv(const uint8_t* u, const uint8_t* v, int c) { return _mm_unpacklo_epi64(Load8(u + c), Load8(v + c)); }

template <Avg2Rounding R>
struct Avg2Source {
  const YuvRowAvg2Args* a;
  __m128i Luma(int i) const { return Average16<R>(Load16(a->ya + i), Load16(a->yb + i)); }
  __m128i Chroma(int c) const { return Average16<R>(LoadUv(a->ua, a->va, c), LoadUv(a->ub, a->vb, c)); }
};

struct Interp4Source {
  const YuvRowInterp4Args* a;
  __m128i Luma(int i) const {
    return Interp4x16(Load16(a->y[0] + i), Load16(a->y[1] + i), Load16(a->y[2] + i), Load16(a->y[3] + i));
  }
  __m128i Chroma(int c) const {
    return Interp4x16(LoadUv(a->u[0], a->v[0], c), LoadUv(a->u[1], a->v[1], c), LoadUv(a->u[2], a->v[2], c),
                      LoadUv(a->u[3], a->v[3], c));
  }
};

struct Chroma6Source {
  const YuvRowChroma6Args* a;
  __m128i Luma(int i) const { return Load16(a->y + i); }
  __m128i Filtered(const uint8_t* const rows[6], int c) const {
    const __m128i zero = _mm_setzero_si128();
    __m128i x[6];
    for (int j = 0; j < 6; ++j) x[j] = _mm_unpacklo_epi8(Load8(rows[j] + c), zero);
    return Chroma6x8(x, *a->weights);
  }
  __m128i Chroma(int c) const { return _mm_packus_epi16(Filtered(a->u, c), Filtered(a->v, c)); }
};

// A filtering row kernel: full steps from the row end, filtered and
// converted in registers; the head and an odd last pixel go through
// `Rest`, the stretch-buffered kernel of the same filter and output.
template <ConverterOutputType T, typename Source, typename Args, void (*Rest)(const Args*)>
void FilteredRowSse2(const Args* a) {
  constexpr int bpp = BytesPerPixel(T);
  const Source source{a};
  const int n = a->width >> 1;
  int c = n - kChromaStep;
  for (; c >= 0; c -= kChromaStep) {
    const __m128i uv = source.Chroma(c);
    ConvertStep<T>(source.Luma(2 * c), uv, _mm_unpackhi_epi64(uv, uv), a->dst + 2 * c * bpp);
  }
  if (const int headPairs = c + kChromaStep; headPairs > 0) {
    Args head = *a;
    head.width = 2 * headPairs;
    Rest(&head);
  }
  if ((a->width & 1) && n > 0) {
    // The last pair again (the same bytes) and the odd pixel that shares its chroma.
    Args tail = FromPair(*a, n - 1, bpp);
    tail.width = 3;
    Rest(&tail);
  }
}

template <ConverterOutputType T, Avg2Rounding R>
void YuvRowAvg2Sse2(const YuvRowAvg2Args* a) {
  FilteredRowSse2<T, Avg2Source<R>, YuvRowAvg2Args,
                  filtered_rows::YuvRowAvg2<Sse2Filters, R, T, YuvRowSse2<T>>>(a);
}

template <ConverterOutputType T>
void YuvRowInterp4Sse2(const YuvRowInterp4Args* a) {
  FilteredRowSse2<T, Interp4Source, YuvRowInterp4Args, filtered_rows::YuvRowInterp4<Sse2Filters, T, YuvRowSse2<T>>>(a);
}

template <ConverterOutputType T>
void YuvRowChroma6Sse2(const YuvRowChroma6Args* a) {
  FilteredRowSse2<T, Chroma6Source, YuvRowChroma6Args, filtered_rows::YuvRowChroma6<Sse2Filters, T, YuvRowSse2<T>>>(a);
}

template <ConverterOutputType T>
void FillSse2Entries(ColorConvKernels& k) {
  constexpr int t = static_cast<int>(T);
  for (int level = 0; level < kConverterCpuLevels; ++level) {
    k.yuvRow[level][t] = YuvRowSse2<T>;
    k.yuvRowAvg2[level][t] = Avg2RoundingOfRow(T, level) == Avg2Rounding::HalfToOdd
                                 ? YuvRowAvg2Sse2<T, Avg2Rounding::HalfToOdd>
                                 : YuvRowAvg2Sse2<T, Avg2Rounding::HalfUp>;
    k.yuvRowInterp4[level][t] = YuvRowInterp4Sse2<T>;
    k.yuvRowChroma6[level][t] = YuvRowChroma6Sse2<T>;
  }
}

// One switch over the packed and RGB types, for the exported entry points.
template <template <ConverterOutputType> typename Kernel, typename Args>
void DispatchByType(ConverterOutputType type, const Args* args) {
  switch (type) {
    case ConverterOutputType::Uyvy: return Kernel<ConverterOutputType::Uyvy>::Run(args);
    case ConverterOutputType::Yuy2: return Kernel<ConverterOutputType::Yuy2>::Run(args);
    case ConverterOutputType::Rgb32: return Kernel<ConverterOutputType::Rgb32>::Run(args);
    case ConverterOutputType::Rgb24: return Kernel<ConverterOutputType::Rgb24>::Run(args);
    case ConverterOutputType::Rgb565: return Kernel<ConverterOutputType::Rgb565>::Run(args);
    case ConverterOutputType::Rgb555: return Kernel<ConverterOutputType::Rgb555>::Run(args);
    default: return;
  }
}

template <ConverterOutputType T>
struct OneRow {
  static void Run(const YuvRowArgs* a) { YuvRowSse2<T>(a); }
};
template <ConverterOutputType T>
struct Avg2HalfToOdd {
  static void Run(const YuvRowAvg2Args* a) { YuvRowAvg2Sse2<T, Avg2Rounding::HalfToOdd>(a); }
};
template <ConverterOutputType T>
struct Avg2HalfUp {
  static void Run(const YuvRowAvg2Args* a) { YuvRowAvg2Sse2<T, Avg2Rounding::HalfUp>(a); }
};
template <ConverterOutputType T>
struct Interp4Row {
  static void Run(const YuvRowInterp4Args* a) { YuvRowInterp4Sse2<T>(a); }
};
template <ConverterOutputType T>
struct Chroma6Row {
  static void Run(const YuvRowChroma6Args* a) { YuvRowChroma6Sse2<T>(a); }
};

}  // namespace

void ConvertYuvRowSse2(ConverterOutputType type, const YuvRowArgs* args) { DispatchByType<OneRow>(type, args); }

void ConvertYuvRowAvg2Sse2(ConverterOutputType type, Avg2Rounding rounding, const YuvRowAvg2Args* args) {
  if (rounding == Avg2Rounding::HalfToOdd) DispatchByType<Avg2HalfToOdd>(type, args);
  else DispatchByType<Avg2HalfUp>(type, args);
}

void ConvertYuvRowInterp4Sse2(ConverterOutputType type, const YuvRowInterp4Args* args) {
  DispatchByType<Interp4Row>(type, args);
}

void ConvertYuvRowChroma6Sse2(ConverterOutputType type, const YuvRowChroma6Args* args) {
  DispatchByType<Chroma6Row>(type, args);
}

void FilterPlaneRowAvg2Sse2(Avg2Rounding rounding, const PlaneRowAvg2Args* args) {
  if (rounding == Avg2Rounding::HalfToOdd) PlaneRowAvg2Sse2<Avg2Rounding::HalfToOdd>(args);
  else PlaneRowAvg2Sse2<Avg2Rounding::HalfUp>(args);
}

void FilterPlaneRowInterp4Sse2(const PlaneRowInterp4Args* args) { filtered_rows::PlaneRowInterp4<Sse2Filters>(args); }

void InitColorConvKernelsSse2(ColorConvKernels& k) {
  FillSse2Entries<ConverterOutputType::Uyvy>(k);
  FillSse2Entries<ConverterOutputType::Yuy2>(k);
  FillSse2Entries<ConverterOutputType::Rgb32>(k);
  FillSse2Entries<ConverterOutputType::Rgb24>(k);
  FillSse2Entries<ConverterOutputType::Rgb565>(k);
  FillSse2Entries<ConverterOutputType::Rgb555>(k);
  for (int level = 0; level < kConverterCpuLevels; ++level)
    k.planeRowAvg2[level] = Avg2RoundingOfLevel(level) == Avg2Rounding::HalfToOdd
                                ? PlaneRowAvg2Sse2<Avg2Rounding::HalfToOdd>
                                : PlaneRowAvg2Sse2<Avg2Rounding::HalfUp>;
  k.planeRowAvg2Unaligned = PlaneRowAvg2Sse2<Avg2Rounding::HalfUp>;
  for (auto& entry : k.planeRowInterp4) entry = filtered_rows::PlaneRowInterp4<Sse2Filters>;
}
