// The exact integer IDCT: rows with 11 fractional bits kept, columns with
// 20, all arithmetic in 32 bits. Inputs far beyond what valid streams
// produce wrap in 32 bits exactly as the reference implementation's int
// arithmetic does, so even such blocks give the same samples.
#include "mpeg4dec/engine/dsp/idct.h"

namespace mpeg4dec {

namespace {

constexpr int32_t W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16383, W5 = 12873, W6 = 8867, W7 = 4520;

// Wrapping 32-bit arithmetic on int32 values.
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// The odd and even halves of one 8-point transform; `terms4to7` lets the
// row pass skip inputs 4..7 together and the column pass one by one.
struct Butterfly {
  int32_t a0, a1, a2, a3, b0, b1, b2, b3;

  Butterfly(const int32_t x[8], int32_t dcRounding) {
    a0 = Add(Mul(W4, x[0]), dcRounding);
    a1 = Add(a0, Mul(W6, x[2]));
    a2 = Sub(a0, Mul(W6, x[2]));
    a3 = Sub(a0, Mul(W2, x[2]));
    a0 = Add(a0, Mul(W2, x[2]));
    b0 = Add(Mul(W1, x[1]), Mul(W3, x[3]));
    b1 = Sub(Mul(W3, x[1]), Mul(W7, x[3]));
    b2 = Sub(Mul(W5, x[1]), Mul(W1, x[3]));
    b3 = Sub(Mul(W7, x[1]), Mul(W5, x[3]));
  }
  void AddX4(int32_t x4) {
    a0 = Add(a0, Mul(W4, x4)), a1 = Sub(a1, Mul(W4, x4)), a2 = Sub(a2, Mul(W4, x4)), a3 = Add(a3, Mul(W4, x4));
  }
  void AddX5(int32_t x5) {
    b0 = Add(b0, Mul(W5, x5)), b1 = Sub(b1, Mul(W1, x5)), b2 = Add(b2, Mul(W7, x5)), b3 = Add(b3, Mul(W3, x5));
  }
  void AddX6(int32_t x6) {
    a0 = Add(a0, Mul(W6, x6)), a1 = Sub(a1, Mul(W2, x6)), a2 = Add(a2, Mul(W2, x6)), a3 = Sub(a3, Mul(W6, x6));
  }
  void AddX7(int32_t x7) {
    b0 = Add(b0, Mul(W7, x7)), b1 = Sub(b1, Mul(W5, x7)), b2 = Add(b2, Mul(W3, x7)), b3 = Sub(b3, Mul(W1, x7));
  }
  // Outputs 0..7 shifted right by `shift`.
  void Outputs(int shift, int32_t y[8]) const {
    y[0] = Add(a0, b0) >> shift, y[7] = Sub(a0, b0) >> shift;
    y[1] = Add(a1, b1) >> shift, y[6] = Sub(a1, b1) >> shift;
    y[2] = Add(a2, b2) >> shift, y[5] = Sub(a2, b2) >> shift;
    y[3] = Add(a3, b3) >> shift, y[4] = Sub(a3, b3) >> shift;
  }
};

void RowPass(int16_t* row) {
  int32_t x[8];
  for (int i = 0; i < 8; ++i) x[i] = row[i];
  if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
    // A flat row keeps the DC times 8, which is not always what the general
    // formula gives (2047 gives 16376, not 16375).
    const auto flat = static_cast<int16_t>(static_cast<uint32_t>(x[0]) << 3);
    for (int i = 0; i < 8; ++i) row[i] = flat;
    return;
  }
  Butterfly b(x, 1 << 10);
  if ((x[4] | x[5] | x[6] | x[7]) != 0) b.AddX4(x[4]), b.AddX5(x[5]), b.AddX6(x[6]), b.AddX7(x[7]);
  int32_t y[8];
  b.Outputs(11, y);
  for (int i = 0; i < 8; ++i) row[i] = static_cast<int16_t>(y[i]);
}

// Column `c` of a row-transformed block, in 20 fractional bits; the DC
// carries the rounding as W4 * 32.
void ColumnPass(const int16_t* block, int c, int32_t y[8]) {
  int32_t x[8];
  for (int i = 0; i < 8; ++i) x[i] = block[8 * i + c];
  Butterfly b(x, W4 * 32);
  if (x[4]) b.AddX4(x[4]);
  if (x[5]) b.AddX5(x[5]);
  if (x[6]) b.AddX6(x[6]);
  if (x[7]) b.AddX7(x[7]);
  b.Outputs(20, y);
}

}  // namespace

void IdctRowPassExact(int16_t* block) {
  for (int r = 0; r < 8; ++r) RowPass(block + 8 * r);
}

void IdctRowPassExact4x4(int16_t* block) {
  // Rows 4-7 are zero, and the flat-row rule leaves them so.
  for (int r = 0; r < 4; ++r) RowPass(block + 8 * r);
}

namespace {

// A predicted sample plus its residual, clamped to a byte.
inline uint8_t AddClamped(uint8_t prediction, int16_t residual) {
  const int32_t v = prediction + residual;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Every sample of a DC-only block: the flat row 0 (the DC times eight, kept
// to 16 bits) down every column, with the column pass's rounding.
int32_t DcSample(const int16_t* block) {
  const auto flat = static_cast<int16_t>(static_cast<uint32_t>(block[0]) << 3);
  return Add(Mul(W4, flat), W4 * 32) >> 20;
}

}  // namespace

void IdctDcStoreClampedExact(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  const int32_t v = DcSample(block);
  const auto sample = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = sample;
}

void IdctDcStoreInt16Exact(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  const auto sample = static_cast<int16_t>(DcSample(block));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * strideElements + c] = sample;
}

void IdctStoreClampedExact(const int16_t* block, uint8_t* dst, ptrdiff_t stride) {
  for (int c = 0; c < 8; ++c) {
    int32_t y[8];
    ColumnPass(block, c, y);
    for (int r = 0; r < 8; ++r) dst[r * stride + c] = static_cast<uint8_t>(y[r] < 0 ? 0 : y[r] > 255 ? 255 : y[r]);
  }
}

void IdctStoreInt16Exact(const int16_t* block, int16_t* dst, ptrdiff_t strideElements) {
  for (int c = 0; c < 8; ++c) {
    int32_t y[8];
    ColumnPass(block, c, y);
    for (int r = 0; r < 8; ++r) dst[r * strideElements + c] = static_cast<int16_t>(y[r]);
  }
}

void IdctStoreAddExact(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride) {
  for (int c = 0; c < 8; ++c) {
    int32_t y[8];
    ColumnPass(block, c, y);
    for (int r = 0; r < 8; ++r) dst[r * stride + c] = AddClamped(pred[r * predStride + c], static_cast<int16_t>(y[r]));
  }
}

void IdctDcStoreAddExact(const int16_t* block, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                         ptrdiff_t stride) {
  const auto residual = static_cast<int16_t>(DcSample(block));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = AddClamped(pred[r * predStride + c], residual);
}

}  // namespace mpeg4dec
