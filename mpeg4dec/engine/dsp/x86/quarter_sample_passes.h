#pragma once
// The parts of the quarter-sample SIMD members that do not depend on how
// the horizontal pass is done: the 8-tap filter in 16-bit lanes, the
// vertical pass and the order of the passes. SSE2 only, so every member may
// include it. Everything is in an unnamed namespace on purpose: each member's
// file gets its own copy compiled with its own flags, and the linker can
// never pick a copy built for a higher instruction set for a lower member.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/x86/sse2_rows.h"

namespace mpeg4dec {
namespace {

constexpr int kMaxSide = 16;

// The filter on eight 16-bit lanes of taps t[0..7], rounded and shifted.
inline __m128i Filter(const __m128i* t, __m128i rounding) {
  const __m128i outer = _mm_add_epi16(t[0], t[7]);
  const __m128i third = _mm_add_epi16(t[1], t[6]);
  const __m128i second = _mm_add_epi16(t[2], t[5]);
  const __m128i inner = _mm_add_epi16(t[3], t[4]);
  __m128i sum = _mm_mullo_epi16(inner, _mm_set1_epi16(20));
  sum = _mm_sub_epi16(sum, _mm_mullo_epi16(second, _mm_set1_epi16(6)));
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(third, _mm_set1_epi16(3)));
  sum = _mm_sub_epi16(sum, outer);
  return _mm_srai_epi16(_mm_add_epi16(sum, rounding), 5);
}

// Eight 16-bit lanes per half of a row of Width samples.
struct WideRow {
  __m128i lo, hi;
};
template <int Width>
inline WideRow Widen(__m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (Width == 8) return {_mm_unpacklo_epi8(bytes, zero), zero};
  else return {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
}

// Filters Width outputs from eight widened taps, tap k holding the samples
// k positions on; packing saturates to 0..255.
template <int Width>
inline __m128i FilterTaps(const WideRow* const* taps, __m128i rounding) {
  __m128i half[8];
  for (int k = 0; k < 8; ++k) half[k] = taps[k]->lo;
  const __m128i low = Filter(half, rounding);
  if constexpr (Width == 8) {
    return _mm_packus_epi16(low, low);
  } else {
    for (int k = 0; k < 8; ++k) half[k] = taps[k]->hi;
    return _mm_packus_epi16(low, Filter(half, rounding));
  }
}

// The vertical pass over rows 0..height of `base`, each widened once; the
// taps beyond both ends are mirrored rows.
template <int Width>
void VerticalPass(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* base, ptrdiff_t pitch, int height, int32_t fy,
                  __m128i rounding, __m128i oddMask) {
  WideRow wide[kMaxSide + 1];
  for (int r = 0; r <= height; ++r) wide[r] = Widen<Width>(sse2::LoadRow<Width>(base + r * pitch));
  const WideRow* rowTable[kMaxSide + 7];
  const WideRow** rows = rowTable + 3;
  for (int i = -3; i <= height + 3; ++i) rows[i] = &wide[i < 0 ? -1 - i : i > height ? 2 * height + 1 - i : i];
  const int neighbour = fy == 3 ? 1 : 0;
  for (int y = 0; y < height; ++y, dst += dstPitch) {
    __m128i v = FilterTaps<Width>(rows + y - 3, rounding);
    if (fy != 2) v = sse2::Average(v, sse2::LoadRow<Width>(base + (y + neighbour) * pitch), oddMask);
    sse2::StoreRow<Width>(dst, v);
  }
}

// Width x height samples at fractions fx, fy (0..3): the horizontal pass
// `Horizontal<Width>` (rows of the source at fraction fx, into a buffer of
// pitch kMaxSide) where fx is not 0, then the vertical pass where fy is not 0.
template <int Width, void (*Horizontal)(uint8_t*, const uint8_t*, ptrdiff_t, int, int32_t, __m128i, __m128i)>
void InterpolateRows(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                     int32_t fy, int32_t rc) {
  const __m128i rounding = _mm_set1_epi16(static_cast<int16_t>(16 - rc));
  const __m128i oddMask = _mm_set1_epi8(static_cast<char>(rc));
  alignas(16) uint8_t horizontal[(kMaxSide + 1) * kMaxSide];
  // The rows the vertical pass reads: the source's or the horizontal pass's.
  const uint8_t* base = src;
  ptrdiff_t pitch = srcPitch;
  if (fx != 0) {
    Horizontal(horizontal, src, srcPitch, fy == 0 ? height : height + 1, fx, rounding, oddMask);
    base = horizontal;
    pitch = kMaxSide;
  }
  if (fy == 0) {
    for (int y = 0; y < height; ++y) sse2::StoreRow<Width>(dst + y * dstPitch, sse2::LoadRow<Width>(base + y * pitch));
    return;
  }
  VerticalPass<Width>(dst, dstPitch, base, pitch, height, fy, rounding, oddMask);
}

}  // namespace
}  // namespace mpeg4dec
