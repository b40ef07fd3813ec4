/*
 * Blends three half-sample predictions into each sample of an 8x8 block. LocateObmcSource turns a
 * vector's position into one ObmcSource; the block functions take an array of these, indexed by
 * ObmcNeighbour, and pass it to a shared template that fixes the rounding control at compile time.
 */
#include "mpeg4dec/engine/dsp/overlapped_block.h"

#include "mpeg4dec/engine/dsp/half_sample.h"

namespace mpeg4dec {

// clang-format off
const uint8_t kObmcWeightCurrent[64] = {
    4, 5, 5, 5, 5, 5, 5, 4,
    5, 5, 5, 5, 5, 5, 5, 5,
    5, 5, 6, 6, 6, 6, 5, 5,
    5, 5, 6, 6, 6, 6, 5, 5,
    5, 5, 6, 6, 6, 6, 5, 5,
    5, 5, 6, 6, 6, 6, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5,
    4, 5, 5, 5, 5, 5, 5, 4};
// An entry here can change only together with the other two tables, since the three must still
// total 8 at that index: the corner has 4 + 2 + 2.
const uint8_t kObmcWeightVertical[64] = {
    2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 2, 2, 2, 2, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 2, 2, 2, 2, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2};
const uint8_t kObmcWeightHorizontal[64] = {
    2, 1, 1, 1, 1, 1, 1, 2,
    2, 2, 1, 1, 1, 1, 2, 2,
    2, 2, 1, 1, 1, 1, 2, 2,
    2, 2, 1, 1, 1, 1, 2, 2,
    2, 2, 1, 1, 1, 1, 2, 2,
    2, 2, 1, 1, 1, 1, 2, 2,
    2, 2, 1, 1, 1, 1, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 2};
// clang-format on

namespace {

// The half-sample prediction of `s` at (x, y) of the block.
template <int Rc>
inline int Predict(const ObmcSource& s, int x, int y, ptrdiff_t stride) {
  const uint8_t* p = s.sample + y * stride + x;
  // A set flag reads one column or row past the block. For samples 10 and 11, Rc 0 gives 11 and Rc
  // 1 gives 10.
  if (s.hx && s.hy) return (p[0] + p[1] + p[stride] + p[stride + 1] + 2 - Rc) >> 2;
  if (s.hx) return (p[0] + p[1] + 1 - Rc) >> 1;
  if (s.hy) return (p[0] + p[stride] + 1 - Rc) >> 1;
  return p[0];
}

template <int Rc>
void ObmcBlock8x8(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  for (int y = 0; y < 8; ++y, dst += dstPitch) {
    const ObmcSource& vertical = sources[y < 4 ? kObmcAbove : kObmcBelow];
    for (int x = 0; x < 8; ++x) {
      const ObmcSource& horizontal = sources[x < 4 ? kObmcLeft : kObmcRight];
      const int i = 8 * y + x;
      const int sum = kObmcWeightCurrent[i] * Predict<Rc>(sources[kObmcCurrent], x, y, stride) +
                      kObmcWeightVertical[i] * Predict<Rc>(vertical, x, y, stride) +
                      kObmcWeightHorizontal[i] * Predict<Rc>(horizontal, x, y, stride);
      // The sum is at most 8 * 255, so the rounded result fits a byte without clamping.
      dst[x] = static_cast<uint8_t>((sum + 4) >> 3);
    }
  }
}

}  // namespace

ObmcSource LocateObmcSource(const uint8_t* refOrigin, ptrdiff_t stride, int32_t px, int32_t py,
                            const ReferenceBounds* bounds) {
  ClampBlockPositionHalfPel(&px, &py, bounds, 8);
  // Shift and mask agree for negative positions too: px = -3 gives sample -2 plus a half, which is
  // -1.5.
  return {refOrigin + static_cast<ptrdiff_t>(py >> 1) * stride + (px >> 1), px & 1, py & 1};
}

void ObmcBlock8x8Rounding0Plain(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  ObmcBlock8x8<0>(dst, dstPitch, sources, stride);
}
void ObmcBlock8x8Rounding1Plain(uint8_t* dst, ptrdiff_t dstPitch, const ObmcSource* sources, ptrdiff_t stride) {
  ObmcBlock8x8<1>(dst, dstPitch, sources, stride);
}

}  // namespace mpeg4dec
