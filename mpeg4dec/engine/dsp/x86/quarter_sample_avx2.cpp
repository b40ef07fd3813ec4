// Quarter-sample interpolation with AVX2 for 16-wide blocks, with the plain
// member's results: a row of 16 outputs is one 256-bit register of 16-bit
// lanes in both passes, where the SSE2 and SSSE3 members need two halves.
// The horizontal pass holds the row's first 16 samples in the low lane and
// the 16 from the second on in the high one, so the SSSE3 member's
// per-half shuffles (quarter_sample_pair_taps.h) serve each lane as they
// are; a row of two 8x8 tiles holds each tile's word (its samples 0..7
// and 1..8, as the SSSE3 member's 8-wide pass) in a lane of its own and
// takes the 8-wide shuffles in both. Lone 8-wide blocks go to the SSSE3
// member. Every helper is local to this file: nothing built here with AVX2
// may stand in for a lower member's copy.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "mpeg4dec/engine/dsp/quarter_sample.h"
#include "mpeg4dec/engine/dsp/x86/quarter_sample_pair_taps.h"

namespace mpeg4dec {

namespace {

constexpr int kPitch = 16;  // of the horizontal pass's rows
constexpr int kMaxHeight = 16;

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (a + b + 1 - rc) >> 1 per byte, oddMask holding rc in every byte.
inline __m128i Average(__m128i a, __m128i b, __m128i oddMask) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), oddMask));
}

// The 16-bit lanes of a 16-output row packed (saturated to 0..255) in order.
inline __m128i PackRow(__m256i v) {
  const __m256i packed = _mm256_packus_epi16(v, v);
  return _mm_unpacklo_epi64(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
}

// The filter on sixteen 16-bit lanes of taps t[0..7], rounded and shifted.
inline __m256i Filter(const __m256i* const* t, __m256i rounding) {
  const __m256i outer = _mm256_add_epi16(*t[0], *t[7]);
  const __m256i third = _mm256_add_epi16(*t[1], *t[6]);
  const __m256i second = _mm256_add_epi16(*t[2], *t[5]);
  const __m256i inner = _mm256_add_epi16(*t[3], *t[4]);
  __m256i sum = _mm256_mullo_epi16(inner, _mm256_set1_epi16(20));
  sum = _mm256_sub_epi16(sum, _mm256_mullo_epi16(second, _mm256_set1_epi16(6)));
  sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(third, _mm256_set1_epi16(3)));
  sum = _mm256_sub_epi16(sum, outer);
  return _mm256_srai_epi16(_mm256_add_epi16(sum, rounding), 5);
}

// Low lane from `low`, high lane from `high`.
inline __m256i Lanes(const std::array<uint8_t, 16>& low, const std::array<uint8_t, 16>& high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low.data())), Load16(high.data()), 1);
}

// Rows 0..rows-1 of the horizontal pass at fraction fx (1..3) into out;
// with Tiles, each 8-sample half of a row mirrored at its own edges.
template <bool Tiles>
void HorizontalPass(uint8_t* out, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t fx, __m256i rounding,
                    __m128i oddMask) {
  __m256i shuffles[4], taps[4];
  for (size_t g = 0; g < 4; ++g) {
    shuffles[g] = Tiles ? Lanes(kWidth8[g], kWidth8[g]) : Lanes(kWidth16Low[g], kWidth16High[g]);
    taps[g] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kPairTaps[g])));
  }
  for (int y = 0; y < rows; ++y, src += srcPitch, out += kPitch) {
    const __m128i first = Load16(src), next = Load16(src + 1);
    const __m256i word =
        Tiles ? _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(first, next)),
                                        _mm_unpackhi_epi64(first, next), 1)
              : _mm256_inserti128_si256(_mm256_castsi128_si256(first), next, 1);
    const __m256i a = _mm256_maddubs_epi16(_mm256_shuffle_epi8(word, shuffles[0]), taps[0]);
    const __m256i b = _mm256_maddubs_epi16(_mm256_shuffle_epi8(word, shuffles[1]), taps[1]);
    const __m256i c = _mm256_maddubs_epi16(_mm256_shuffle_epi8(word, shuffles[2]), taps[2]);
    const __m256i d = _mm256_maddubs_epi16(_mm256_shuffle_epi8(word, shuffles[3]), taps[3]);
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d));
    __m128i v = PackRow(_mm256_srai_epi16(_mm256_add_epi16(sum, rounding), 5));
    if (fx != 2) v = Average(v, fx == 1 ? first : next, oddMask);
    Store16(out, v);
  }
}

// The vertical pass over rows 0..height of `base`, each widened once; the
// taps beyond both ends are mirrored rows.
void VerticalPass(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* base, ptrdiff_t pitch, int height, int32_t fy,
                  __m256i rounding, __m128i oddMask) {
  __m256i wide[kMaxHeight + 1];
  for (int r = 0; r <= height; ++r) wide[r] = _mm256_cvtepu8_epi16(Load16(base + r * pitch));
  const __m256i* rowTable[kMaxHeight + 7];
  const __m256i** rows = rowTable + 3;
  for (int i = -3; i <= height + 3; ++i) rows[i] = &wide[i < 0 ? -1 - i : i > height ? 2 * height + 1 - i : i];
  const int neighbour = fy == 3 ? 1 : 0;
  for (int y = 0; y < height; ++y, dst += dstPitch) {
    __m128i v = PackRow(Filter(rows + y - 3, rounding));
    if (fy != 2) v = Average(v, Load16(base + (y + neighbour) * pitch), oddMask);
    Store16(dst, v);
  }
}

// 16 x height samples; with Tiles, as 8x8 tiles each mirrored at its own
// edges (height 8 or 16).
template <bool Tiles>
void InterpolateRows16(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int height,
                       int32_t fx, int32_t fy, int32_t rc) {
  const __m256i rounding = _mm256_set1_epi16(static_cast<int16_t>(16 - rc));
  const __m128i oddMask = _mm_set1_epi8(static_cast<char>(rc));
  alignas(32) uint8_t horizontal[(kMaxHeight + 1) * kPitch];
  const uint8_t* base = src;
  ptrdiff_t pitch = srcPitch;
  if (fx != 0) {
    HorizontalPass<Tiles>(horizontal, src, srcPitch, fy == 0 ? height : height + 1, fx, rounding, oddMask);
    base = horizontal;
    pitch = kPitch;
  }
  if (fy == 0) {
    for (int y = 0; y < height; ++y) Store16(dst + y * dstPitch, Load16(base + y * pitch));
    return;
  }
  const int tileHeight = Tiles ? 8 : height;
  for (int top = 0; top < height; top += tileHeight)
    VerticalPass(dst + top * dstPitch, dstPitch, base + top * pitch, pitch, tileHeight, fy, rounding, oddMask);
}

}  // namespace

void InterpolateQuarterPelAvx2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                               int height, int32_t fx, int32_t fy, int32_t rc) {
  if (width == 16 && height <= kMaxHeight)
    return InterpolateRows16<false>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  InterpolateQuarterPelSsse3(dst, dstPitch, src, srcPitch, width, height, fx, fy, rc);
}

void InterpolateQuarterPelTilesAvx2(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                    int32_t fy, int32_t rc) {
  InterpolateRows16<true>(dst, 16, src, srcPitch, height == 8 ? 8 : 16, fx, fy, rc);
}

void PredictQuarterPelAvx2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictQuarterPelWith(InterpolateQuarterPelAvx2, dst, refOrigin, size, qx, qy, rc, bounds, stride);
}

}  // namespace mpeg4dec
