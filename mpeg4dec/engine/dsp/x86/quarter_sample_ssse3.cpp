// Quarter-sample interpolation with SSSE3 in its horizontal pass, with the
// plain member's results: shuffles and multiply-adds by pairs of taps
// (quarter_sample_pair_taps.h; no pair leaves -1530..5100, no total
// -3570..11730). The vertical pass is the SSE2 one (quarter_sample_passes.h).
#include <tmmintrin.h>

#include <array>

#include "mpeg4dec/engine/dsp/quarter_sample.h"
#include "mpeg4dec/engine/dsp/x86/quarter_sample_pair_taps.h"
#include "mpeg4dec/engine/dsp/x86/quarter_sample_passes.h"
#include "mpeg4dec/engine/dsp/x86/sse2_rows.h"

namespace mpeg4dec {

namespace {

// Loaded unaligned, because a std::array of bytes promises no 16-byte alignment.
inline __m128i LoadMask(const std::array<uint8_t, 16>& m) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
}

struct Shuffles {
  __m128i pair[4];
};
inline Shuffles ShufflesOf(const std::array<std::array<uint8_t, 16>, 4>& masks) {
  return {{LoadMask(masks[0]), LoadMask(masks[1]), LoadMask(masks[2]), LoadMask(masks[3])}};
}
struct Taps {
  __m128i pair[4];
};
inline Taps LoadTaps() {
  Taps t;
  // The aligned load relies on the alignas(16) of kPairTaps; its rows are 16 bytes long, so each
  // of them starts on that boundary.
  for (int g = 0; g < 4; ++g) t.pair[g] = _mm_load_si128(reinterpret_cast<const __m128i*>(kPairTaps[g]));
  return t;
}

// Eight filtered outputs of `word` through the shuffles, rounded, shifted,
// in 16-bit lanes.
inline __m128i FilterEight(__m128i word, const Shuffles& s, const Taps& t, __m128i rounding) {
  // The multiply-add takes the unsigned samples as its first operand and the signed taps as its
  // second; swapped, the signs would be misread. Output 0 of a row draws on samples 2 and 1, 0 and
  // 0, 1 and 2, 3 and 4. With every sample 100 the pairs give 200, 1400, 1400 and 200, and (3200 +
  // 16) >> 5 is 100 again.
  const __m128i a = _mm_maddubs_epi16(_mm_shuffle_epi8(word, s.pair[0]), t.pair[0]);
  const __m128i b = _mm_maddubs_epi16(_mm_shuffle_epi8(word, s.pair[1]), t.pair[1]);
  const __m128i c = _mm_maddubs_epi16(_mm_shuffle_epi8(word, s.pair[2]), t.pair[2]);
  const __m128i d = _mm_maddubs_epi16(_mm_shuffle_epi8(word, s.pair[3]), t.pair[3]);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, d));
  // The shift is arithmetic, so a negative sum stays negative until the caller's unsigned pack
  // clamps it. At rounding 16, -3570 becomes -112 and then 0, and 11730 becomes 367 and then 255.
  return _mm_srai_epi16(_mm_add_epi16(sum, rounding), 5);
}

// Rows 0..rows-1 of the horizontal pass at fraction fx (1..3) into out.
// Each row's loads cover exactly its Width + 1 samples.
template <int Width>
void HorizontalPass(uint8_t* out, const uint8_t* src, ptrdiff_t srcPitch, int rows, int32_t fx, __m128i rounding,
                    __m128i oddMask) {
  const Taps taps = LoadTaps();
  if constexpr (Width == 8) {
    const Shuffles shuffles = ShufflesOf(kWidth8);
    for (int y = 0; y < rows; ++y, src += srcPitch, out += kMaxSide) {
      // One 16-byte load would read past sample 8, the last of the row. The two halves also serve
      // as the left and right whole-sample neighbours in the average below.
      const __m128i first = sse2::Load8(src), next = sse2::Load8(src + 1);
      const __m128i low = FilterEight(_mm_unpacklo_epi64(first, next), shuffles, taps, rounding);
      __m128i v = _mm_packus_epi16(low, low);
      // Fraction 2 is the filter result itself; 1 and 3 average it, already clamped to bytes, with
      // the sample to the left or right.
      if (fx != 2) v = sse2::Average(v, fx == 1 ? first : next, oddMask);
      sse2::StoreRow<8>(out, v);
    }
  } else {
    const Shuffles lowShuffles = ShufflesOf(kWidth16Low), highShuffles = ShufflesOf(kWidth16High);
    for (int y = 0; y < rows; ++y, src += srcPitch, out += kMaxSide) {
      const __m128i first = sse2::Load16(src), next = sse2::Load16(src + 1);
      // The low outputs come first because the pack puts its first operand in bytes 0..7. The high
      // shuffles count from sample 1: output 8 starts at sample 5, which is byte 4 of next.
      __m128i v = _mm_packus_epi16(FilterEight(first, lowShuffles, taps, rounding),
                                   FilterEight(next, highShuffles, taps, rounding));
      if (fx != 2) v = sse2::Average(v, fx == 1 ? first : next, oddMask);
      sse2::StoreRow<16>(out, v);
    }
  }
}

}  // namespace

void InterpolateQuarterPelSsse3(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                                int height, int32_t fx, int32_t fy, int32_t rc) {
  if (width == 16) return InterpolateRows<16, HorizontalPass<16>>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  if (width == 8) return InterpolateRows<8, HorizontalPass<8>>(dst, dstPitch, src, srcPitch, height, fx, fy, rc);
  // Widths other than 8 and 16 have no shuffle tables here and take the plain path.
  InterpolateQuarterPelPlain(dst, dstPitch, src, srcPitch, width, height, fx, fy, rc);
}

void InterpolateQuarterPelTilesSsse3(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                     int32_t fy, int32_t rc) {
  InterpolateQuarterPelTilesWith(InterpolateQuarterPelSsse3, dst, src, srcPitch, height, fx, fy, rc);
}

void PredictQuarterPelSsse3(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                            const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictQuarterPelWith(InterpolateQuarterPelSsse3, dst, refOrigin, size, qx, qy, rc, bounds, stride);
}

}  // namespace mpeg4dec
