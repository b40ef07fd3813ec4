// Quarter-sample interpolation on SSE2 with the plain member's results:
// the 8-tap filter in 16-bit lanes (sums stay within -3570..11730), eight
// or sixteen outputs per row, the mirrored ends of each row from a padded
// copy and those of each column from a table of row pointers.
#include <emmintrin.h>

#include <cstring>

#include "mpeg4dec/engine/dsp/quarter_sample.h"

namespace mpeg4dec {

namespace {

constexpr int kMaxSide = 16;

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
template <int Width>
inline __m128i LoadRow(const uint8_t* p) {
  if constexpr (Width == 8) return Load8(p);
  else return Load16(p);
}
template <int Width>
inline void StoreRow(uint8_t* p, __m128i v) {
  if constexpr (Width == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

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

// Filters Width outputs from eight byte vectors, tap k holding the samples
// k positions on; packing saturates to 0..255.
template <int Width>
inline __m128i FilterBytes(const __m128i* taps, __m128i rounding) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo[8], hi[8];
  for (int k = 0; k < 8; ++k) lo[k] = _mm_unpacklo_epi8(taps[k], zero);
  const __m128i low = Filter(lo, rounding);
  if constexpr (Width == 8) return _mm_packus_epi16(low, low);
  for (int k = 0; k < 8; ++k) hi[k] = _mm_unpackhi_epi8(taps[k], zero);
  return _mm_packus_epi16(low, Filter(hi, rounding));
}

// (a + b + 1 - rc) >> 1 per byte.
inline __m128i Average(__m128i a, __m128i b, __m128i oddMask) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), oddMask));
}

// Rows 0..rows-1 of the horizontal pass at fraction fx (1..3) into out.
template <int Width>
void HorizontalPass(uint8_t* out, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t fx, __m128i rounding,
                    __m128i oddMask) {
  alignas(16) uint8_t pad[32];
  for (int y = 0; y < rows; ++y, src += srcPitch, out += kMaxSide) {
    // pad[3 + i] is sample i (0..Width); three mirrored samples each side.
    std::memcpy(pad + 3, src, Width + 1);
    pad[2] = pad[3], pad[1] = pad[4], pad[0] = pad[5];
    pad[Width + 4] = pad[Width + 3], pad[Width + 5] = pad[Width + 2], pad[Width + 6] = pad[Width + 1];
    __m128i taps[8];
    for (int k = 0; k < 8; ++k) taps[k] = LoadRow<Width>(pad + k);
    __m128i v = FilterBytes<Width>(taps, rounding);
    if (fx != 2) v = Average(v, fx == 1 ? taps[3] : taps[4], oddMask);
    StoreRow<Width>(out, v);
  }
}

// The vertical pass over rows[-3 .. height + 3] (mirrored pointers).
template <int Width>
void VerticalPass(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* const* rows, int height, int32_t fy,
                  __m128i rounding, __m128i oddMask) {
  for (int y = 0; y < height; ++y, dst += dstPitch) {
    __m128i taps[8];
    for (int k = 0; k < 8; ++k) taps[k] = LoadRow<Width>(rows[y + k - 3]);
    __m128i v = FilterBytes<Width>(taps, rounding);
    if (fy != 2) v = Average(v, fy == 1 ? taps[3] : taps[4], oddMask);
    StoreRow<Width>(dst, v);
  }
}

template <int Width>
void Interpolate(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                 int32_t fy, int32_t rc) {
  const __m128i rounding = _mm_set1_epi16(static_cast<int16_t>(16 - rc));
  const __m128i oddMask = _mm_set1_epi8(static_cast<char>(rc));
  alignas(16) uint8_t horizontal[(kMaxSide + 1) * kMaxSide];
  // The rows the vertical pass reads: the source's or the horizontal pass's.
  const uint8_t* base = src;
  ptrdiff_t pitch = srcPitch;
  if (fx != 0) {
    HorizontalPass<Width>(horizontal, src, srcPitch, fy == 0 ? height : height + 1, fx, rounding, oddMask);
    base = horizontal;
    pitch = kMaxSide;
  }
  if (fy == 0) {
    for (int y = 0; y < height; ++y) StoreRow<Width>(dst + y * dstPitch, LoadRow<Width>(base + y * pitch));
    return;
  }
  const uint8_t* rowTable[kMaxSide + 7];
  const uint8_t** rows = rowTable + 3;
  for (int i = -3; i <= height + 3; ++i) {
    const int mirrored = i < 0 ? -1 - i : i > height ? 2 * height + 1 - i : i;
    rows[i] = base + mirrored * pitch;
  }
  VerticalPass<Width>(dst, dstPitch, rows, height, fy, rounding, oddMask);
}

}  // namespace

void InterpolateQuarterPelSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                               int height, int32_t fx, int32_t fy, int32_t rc) {
  if (width == 16) return Interpolate<16>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  if (width == 8) return Interpolate<8>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  InterpolateQuarterPelPlain(dst, dstPitch, src, srcPitch, width, height, fx, fy, rc);
}

void PredictQuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride) {
  size = size > 8 ? 16 : 8;
  ClampBlockPositionQuarterPel(&qx, &qy, bounds, size);
  const uint8_t* src = refOrigin + static_cast<ptrdiff_t>(qy >> 2) * stride + (qx >> 2);
  InterpolateQuarterPelSse2(dst, 16, src, stride, size, size, qx & 3, qy & 3, rc);
}

}  // namespace mpeg4dec
