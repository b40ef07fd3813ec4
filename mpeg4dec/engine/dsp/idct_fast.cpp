// The fast IDCT computed lane by lane as its SSE2 member does: rows as
// 16x16-bit products summed in 32 bits, columns in saturating 16-bit
// arithmetic with high-half multiplies.
#include <cstring>

#include "mpeg4dec/engine/dsp/idct.h"
#include "mpeg4dec/engine/dsp/idct_fast_constants.h"

namespace mpeg4dec {

namespace {

using namespace fast_idct;

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
// Values outside the int16 range stick at its limits: 40000 becomes 32767, where a plain cast
// would wrap it to -25536.
inline int16_t Sat(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
inline int16_t Adds(int16_t a, int16_t b) { return Sat(int32_t{a} + b); }
inline int16_t Subs(int16_t a, int16_t b) { return Sat(int32_t{a} - b); }
// The shift rounds toward minus infinity, not zero: MulHi(-1, kTan1) is -13036 >> 16, which gives
// -1.
inline int16_t MulHi(int16_t a, int16_t k) { return static_cast<int16_t>((int32_t{a} * k) >> 16); }
// 32-bit sums wrap as the vector lanes do.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Splits the row into sums of even coefficients (e0..e3) and odd ones (o0..o3). Outputs k and 7 -
// k share both sums and differ only in the sign of the odd one. The row is overwritten, so all
// eight inputs are copied out first.
void RowPass(int16_t* row, const int16_t* set) {
  const int32_t c4 = set[0], c2 = set[1], c6 = set[2], c1 = set[3], c3 = set[4], c5 = set[5], c7 = set[6];
  const int32_t x0 = row[0], x1 = row[1], x2 = row[2], x3 = row[3], x4 = row[4], x5 = row[5], x6 = row[6], x7 = row[7];
  // Each pair of products is one 32-bit lane sum; wrapping is associative,
  // so the order of the sums does not matter.
  const int32_t e0 = Wrap(int64_t{c4} * x0 + c2 * x2 + c4 * x4 + c6 * x6 + kRowRounding);
  // The int64_t first factor makes the whole sum 64-bit, so nothing overflows before Wrap cuts it
  // to 32 bits.
  const int32_t e1 = Wrap(int64_t{c4} * x0 + c6 * x2 - c4 * x4 - c2 * x6 + kRowRounding);
  const int32_t e2 = Wrap(int64_t{c4} * x0 - c6 * x2 - c4 * x4 + c2 * x6 + kRowRounding);
  const int32_t e3 = Wrap(int64_t{c4} * x0 - c2 * x2 + c4 * x4 - c6 * x6 + kRowRounding);
  const int32_t o0 = Wrap(int64_t{c1} * x1 + c3 * x3 + c5 * x5 + c7 * x7);
  const int32_t o1 = Wrap(int64_t{c3} * x1 - c7 * x3 - c1 * x5 - c5 * x7);
  const int32_t o2 = Wrap(int64_t{c5} * x1 - c1 * x3 + c7 * x5 + c3 * x7);
  const int32_t o3 = Wrap(int64_t{c7} * x1 - c5 * x3 + c3 * x5 - c1 * x7);
  // A 32-bit sum shifted by 12 can still reach about 524287, so Sat must bring it into 16 bits.
  // With only x0 = 64 and set 0, e0 is 64 * 16384 + 2048 and all eight outputs become 256.
  row[0] = Sat(Wrap(int64_t{e0} + o0) >> kRowShift), row[7] = Sat(Wrap(int64_t{e0} - o0) >> kRowShift);
  row[1] = Sat(Wrap(int64_t{e1} + o1) >> kRowShift), row[6] = Sat(Wrap(int64_t{e1} - o1) >> kRowShift);
  row[2] = Sat(Wrap(int64_t{e2} + o2) >> kRowShift), row[5] = Sat(Wrap(int64_t{e2} - o2) >> kRowShift);
  row[3] = Sat(Wrap(int64_t{e3} + o3) >> kRowShift), row[4] = Sat(Wrap(int64_t{e3} - o3) >> kRowShift);
}

// One column x (rows 0..7) into y.
void ColumnValues(const int16_t x[8], int16_t out[8]) {
  const int16_t tp17 = Adds(x[1], MulHi(x[7], kTan1));
  const int16_t tm17 = Subs(MulHi(x[1], kTan1), x[7]);
  // The tangent of 3pi/16 is about 43790 in 16 fractional bits, too large for int16, so the
  // constant holds it less one and adding x[5] back makes up the difference.
  const int16_t tp35 = Adds(Adds(MulHi(x[5], kTan3Minus1), x[5]), x[3]);
  const int16_t tm35 = Subs(Adds(MulHi(x[3], kTan3Minus1), x[3]), x[5]);
  const int16_t b0 = Adds(Adds(tp17, tp35), 1);
  const int16_t t1 = Subs(tp17, tp35);
  const int16_t t2 = Adds(Adds(tm17, tm35), 1);
  const int16_t b3 = Subs(tm17, tm35);
  const int16_t s = Adds(t1, t2), d = Subs(t1, t2);
  // Multiplies by cos(pi/4) as s + s * (cos - 1), then forces the lowest bit on. For s = 100 MulHi
  // gives -30, the sum is 70 and b1 becomes 71.
  const int16_t b1 = static_cast<int16_t>(Adds(s, MulHi(s, kCos4Minus1)) | 1);
  const int16_t b2 = static_cast<int16_t>(Adds(d, MulHi(d, kCos4Minus1)) | 1);
  const int16_t tp26 = Adds(MulHi(x[6], kTan2), x[2]);
  const int16_t tm26 = Subs(MulHi(x[2], kTan2), x[6]);
  const int16_t tp04 = Adds(x[0], x[4]), tm04 = Subs(x[0], x[4]);
  const int16_t a0 = Adds(Adds(tp04, tp26), 16);
  // Saturating steps cannot be regrouped freely: with tp04 = 32760 and tp26 = 100, adding 15 first
  // clips to 32767 and gives 32667, while subtracting first would give 32675.
  const int16_t a3 = Subs(Adds(tp04, 15), tp26);
  const int16_t a1 = Adds(Adds(tm26, tm04), 16);
  const int16_t a2 = Adds(Subs(tm04, tm26), 15);
  const int16_t y[8] = {Adds(a0, b0), Adds(a1, b1), Adds(a2, b2), Adds(a3, b3),
                        Subs(a3, b3), Subs(a2, b2), Subs(a1, b1), Subs(a0, b0)};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<int16_t>(y[i] >> kColumnShift);
}

void ColumnPass(int16_t* block, int c) {
  int16_t x[8], y[8];
  for (int i = 0; i < 8; ++i) x[i] = block[8 * i + c];
  ColumnValues(x, y);
  for (int i = 0; i < 8; ++i) block[8 * i + c] = y[i];
}

// The rows of a DC-only block: row 0 is flat after the row pass and the
// other rows zero (their rounding stays below the shift), so every column
// is the same and each output row holds one value.
void DcRows(const int16_t* block, int16_t rows[8]) {
  // Only block[0] is read and the block itself stays unchanged. A value of 64 becomes 256 in the
  // row pass and 8 in each output row.
  int16_t row0[8] = {block[0]};
  RowPass(row0, kRowSets[kSetOfRow[0]]);
  const int16_t column[8] = {row0[0]};
  ColumnValues(column, rows);
}

}  // namespace

// The row pass must come first: its coefficient sets depend on the row, and the two passes round
// and saturate differently.
void IdctTransformFastPlain(int16_t* block) {
  for (int r = 0; r < 8; ++r) RowPass(block + 8 * r, kRowSets[kSetOfRow[r]]);
  for (int c = 0; c < 8; ++c) ColumnPass(block, c);
}

// Rows 4..7 skip the row pass but still enter the columns as they stand, so the result equals the
// full transform only if they are zero.
void IdctTransformFast4x4Plain(int16_t* block) {
  for (int r = 0; r < 4; ++r) RowPass(block + 8 * r, kRowSets[kSetOfRow[r]]);
  for (int c = 0; c < 8; ++c) ColumnPass(block, c);
}

// Takes the untransformed block and does transform and store in one call, unlike
// IdctStoreClampedFastPlain, which expects finished samples.
void IdctDcStoreClampedFast(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  int16_t rows[8];
  DcRows(block, rows);
  for (int r = 0; r < 8; ++r) {
    const int v = rows[r];
    std::memset(dst + r * stride, v < 0 ? 0 : v > 255 ? 255 : v, 8);
  }
}

void IdctDcStoreInt16Fast(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  int16_t rows[8];
  DcRows(block, rows);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * strideElements + c] = rows[r];
}

void IdctDcStoreAddFast(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  int16_t rows[8];
  DcRows(block, rows);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = ClampByte(pred[r * predStride + c] + rows[r]);
}

void IdctStoreClampedFastPlain(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const int v = block[8 * r + c];
      dst[r * stride + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// Each prediction sample is read before the same position is written, which is what lets pred be
// dst with an equal stride.
void IdctStoreAddFastPlain(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                           ptrdiff_t stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = ClampByte(pred[r * predStride + c] + block[8 * r + c]);
}

// Values keep their sign and are not clamped to bytes.
void IdctStoreInt16FastPlain(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  for (int r = 0; r < 8; ++r) std::memcpy(dst + r * strideElements, block + 8 * r, 8 * sizeof(int16_t));
}

}  // namespace mpeg4dec
