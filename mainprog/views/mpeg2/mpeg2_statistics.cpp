/*
 * Walks the copied macroblocks once, gathering sums and extremes, then narrows the sums to 32 bits
 * and derives the percentages from the narrowed values.
 */
#include "mainprog/views/mpeg2/mpeg2_statistics.h"

#include <algorithm>
#include <cstdint>

#include "mainprog/views/mv_extremes.h"

using namespace mpeg2_records;

void FillMpeg2Statistics(const Mpeg2PictureCopy& picture, FrameStatistics& s) {
  s.mbCount = static_cast<int32_t>(int64_t{picture.width} * picture.rows);
  // Sums in 64 bits: a hostile record's sizes cannot wrap them.
  int64_t size = 0, coefficients = 0, mv = 0;
  const int count = picture.width * picture.height;
  for (int a = 0; a < count; ++a) {
    const Mpeg2MbInfo& mb = picture.mbs[static_cast<size_t>(a)];
    if (!(mb.modes & kMpeg2MbIntra))
      for (const int32_t* v : {mb.forward, mb.forward_bottom, mb.backward, mb.backward_bottom})
        UpdateMvExtremes(s, v[0], v[1], a);
    if (mb.size_bits > s.maxMbBits) s.maxMbBits = mb.size_bits, s.maxMbBitsAddress = a;
    if (mb.quantiser > s.maxQp) s.maxQp = mb.quantiser, s.maxQpAddress = a;
    // Ties differ on purpose of the comparison: with quantiser 5 at addresses 0 and 1, the maximum
    // keeps address 0 while the minimum moves to 1.
    if (mb.quantiser <= s.minQp) s.minQp = mb.quantiser, s.minQpAddress = a;
    size += mb.size_bits;
    coefficients += mb.residual_bits;
    mv += mb.mv_bits;
  }
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  s.pictureBits = clamp32(size);
  s.coefficientBits = clamp32(coefficients);
  s.mvBits = clamp32(mv);
  s.intraPredBits = 0;
  // The test for zero picture bits prevents a division by zero. For example, 250 of 1000 bits
  // gives 250 / 10, or 25 percent.
  auto share = [&](int32_t bits) { return bits != 0 && s.pictureBits != 0 ? bits / (s.pictureBits * 0.01f) : 0.0f; };
  s.coefficientPercent = share(s.coefficientBits);
  s.mvPercent = share(s.mvBits);
}
