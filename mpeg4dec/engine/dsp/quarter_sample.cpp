#include "mpeg4dec/engine/dsp/quarter_sample.h"

#include <algorithm>

namespace mpeg4dec {

namespace {

constexpr int kMaxSide = 16;

// Index i of a line of n + 1 samples (0..n), mirrored beyond both ends.
constexpr int Mirror(int i, int n) { return i < 0 ? -1 - i : i > n ? 2 * n + 1 - i : i; }

// The half-sample value between line[j] and line[j + 1].
inline int HalfSample(const int* line, int j, int n, int rc) {
  auto at = [&](int i) { return line[Mirror(i, n)]; };
  const int sum = 20 * (at(j) + at(j + 1)) - 6 * (at(j - 1) + at(j + 2)) + 3 * (at(j - 2) + at(j + 3)) -
                  (at(j - 3) + at(j + 4));
  return std::clamp((sum + 16 - rc) >> 5, 0, 255);
}

// n outputs at fraction f from a line of n + 1 samples.
void FilterLine(int* out, const int* line, int n, int32_t f, int rc) {
  for (int j = 0; j < n; ++j) {
    switch (f) {
      case 0: out[j] = line[j]; break;
      case 2: out[j] = HalfSample(line, j, n, rc); break;
      default: out[j] = (HalfSample(line, j, n, rc) + line[f == 1 ? j : j + 1] + 1 - rc) >> 1;
    }
  }
}

}  // namespace

void InterpolateQuarterPelPlain(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width,
                                int height, int32_t fx, int32_t fy, int32_t rc) {
  // Rows first: height + 1 rows of width outputs, kept in int for the
  // column pass.
  int rows[kMaxSide + 1][kMaxSide];
  int line[kMaxSide + 1];
  for (int y = 0; y <= height; ++y) {
    const uint8_t* s = src + y * srcPitch;
    for (int x = 0; x <= width; ++x) line[x] = s[x];
    FilterLine(rows[y], line, width, fx, rc);
  }
  int column[kMaxSide + 1], out[kMaxSide];
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y <= height; ++y) column[y] = rows[y][x];
    FilterLine(out, column, height, fy, rc);
    for (int y = 0; y < height; ++y) dst[y * dstPitch + x] = static_cast<uint8_t>(out[y]);
  }
}

void InterpolateQuarterPelTilesPlain(uint8_t* dst, const uint8_t* src, ptrdiff_t srcPitch, int height, int32_t fx,
                                     int32_t fy, int32_t rc) {
  InterpolateQuarterPelTilesWith(InterpolateQuarterPelPlain, dst, src, srcPitch, height, fx, fy, rc);
}

void PredictQuarterPelPlain(uint8_t* dst, const uint8_t* refOrigin, int32_t size, int32_t qx, int32_t qy, int32_t rc,
                            const ReferenceBounds* bounds, ptrdiff_t stride) {
  PredictQuarterPelWith(InterpolateQuarterPelPlain, dst, refOrigin, size, qx, qy, rc, bounds, stride);
}

}  // namespace mpeg4dec
