// Quarter-sample interpolation on SSE2 with the plain member's results:
// the 8-tap filter in 16-bit lanes (sums stay within -3570..11730), eight
// or sixteen outputs per row, each row padded with its mirrored ends in
// registers and each column's ends taken from a table of rows widened once
// (quarter_sample_passes.h).
#include <emmintrin.h>

#include <utility>

#include "mpeg4dec/engine/dsp/quarter_sample.h"
#include "mpeg4dec/engine/dsp/x86/quarter_sample_passes.h"
#include "mpeg4dec/engine/dsp/x86/sse2_rows.h"

namespace mpeg4dec {

namespace {

using sse2::Average;
using sse2::StoreRow;

// Samples -3 .. Width + 3 of a row of Width + 1 samples, the ends mirrored,
// built in registers: bytes 0..15 in lo, 16..22 in hi.
struct PaddedRow {
  __m128i lo, hi;
};
inline __m128i Bytes(uint32_t packed) { return _mm_cvtsi32_si128(static_cast<int>(packed)); }
inline uint32_t Pack4(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
  return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}
template <int Width>
inline PaddedRow PadRow(const uint8_t* s) {
  const __m128i head = Bytes(Pack4(s[2], s[1], s[0], 0));
  if constexpr (Width == 8) {
    const __m128i tail = _mm_slli_si128(Bytes(Pack4(s[8], s[8], s[7], s[6])), 11);
    return {_mm_or_si128(_mm_or_si128(_mm_slli_si128(sse2::Load8(s), 3), head), tail), _mm_setzero_si128()};
  } else {
    const __m128i v = sse2::Load16(s);
    const __m128i tail = _mm_slli_si128(Bytes(Pack4(s[16], s[16], s[15], s[14])), 3);
    return {_mm_or_si128(_mm_slli_si128(v, 3), head), _mm_or_si128(_mm_srli_si128(v, 13), tail)};
  }
}
// The padded row from byte K on.
template <int K>
inline __m128i Shifted(const PaddedRow& p) {
  if constexpr (K == 0) return p.lo;
  else return _mm_or_si128(_mm_srli_si128(p.lo, K), _mm_slli_si128(p.hi, 16 - K));
}
template <int Width, int... K>
inline void WidenTaps(const PaddedRow& p, WideRow* wide, std::integer_sequence<int, K...>) {
  ((wide[K] = Widen<Width>(Shifted<K>(p))), ...);
}

// Rows 0..rows-1 of the horizontal pass at fraction fx (1..3) into out.
template <int Width>
void HorizontalPass(uint8_t* out, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t fx, __m128i rounding,
                    __m128i oddMask) {
  for (int y = 0; y < rows; ++y, src += srcPitch, out += kMaxSide) {
    const PaddedRow padded = PadRow<Width>(src);
    WideRow wide[8];
    const WideRow* taps[8];
    WidenTaps<Width>(padded, wide, std::make_integer_sequence<int, 8>{});
    for (int k = 0; k < 8; ++k) taps[k] = &wide[k];
    __m128i v = FilterTaps<Width>(taps, rounding);
    if (fx != 2) v = Average(v, fx == 1 ? Shifted<3>(padded) : Shifted<4>(padded), oddMask);
    StoreRow<Width>(out, v);
  }
}

}  // namespace

void InterpolateQuarterPelSse2(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                               int height, int32_t fx, int32_t fy, int32_t rc) {
  if (width == 16) return InterpolateRows<16, HorizontalPass<16>>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  if (width == 8) return InterpolateRows<8, HorizontalPass<8>>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  InterpolateQuarterPelPlain(dst, dstPitch, src, srcPitch, width, height, fx, fy, rc);
}

void InterpolateQuarterPelTilesSse2(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                    int32_t fy, int32_t rc) {
  InterpolateQuarterPelTilesWith(InterpolateQuarterPelSse2, dst, src, srcPitch, height, fx, fy, rc);
}

void PredictQuarterPelSse2(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                           const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictQuarterPelWith(InterpolateQuarterPelSse2, dst, refOrigin, size, qx, qy, rc, bounds, stride);
}

}  // namespace mpeg4dec
