// Field motion compensation of P macroblocks: each field of the macroblock
// predicted from the reference field its selector names, the chroma fields
// from vectors derived from the luma positions after they are clamped to
// the reference bounds, so neither plane reads past the stores' margins.
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// TEMPORARY scaffold until the kernel table holds the field kernels: the
// half-sample interpolation of a w x h block on rows srcPitch apart.
void InterpolateScaffold(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int w, int h,
                         int32_t hx, int32_t hy, int32_t rc) {
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint8_t* s = src + r * srcPitch + c;
      const int a = s[0], b = s[hx], cc = s[hy * srcPitch], d = s[hy * srcPitch + hx];
      int v = a;
      if (hx && hy) v = (a + b + cc + d + 2 - rc) >> 2;
      else if (hx || hy) v = (a + (hx ? b : cc) + 1 - rc) >> 1;
      dst[r * dstPitch + c] = static_cast<uint8_t>(v);
    }
}

int32_t Limit(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

}  // namespace

void VopDecoder::PredictFieldMb(const MacroblockMode& mode, const MbVectorSet& vectors, int col, int row) {
  const FrameStore& ref = *reference_;
  const ptrdiff_t ls = ref.Stride(kPlaneY), cs = ref.Stride(kPlaneU);
  const int32_t x = 16 * col, y = 16 * row;
  for (int f = 0; f < 2; ++f) {
    const int32_t field = (f == 0 ? mode.forwardTopFieldRef : mode.forwardBottomFieldRef) & 1;
    const MotionVector& v = vectors[(f == 0 ? kTopFieldVector : kBottomFieldVector) + static_cast<size_t>(field)];
    // Half luma samples across, half field rows down from the field's first row.
    int32_t px = 2 * x + v.x, py = y + v.y / 2;
    px = Limit(px, 2 * bounds_.left, 2 * (bounds_.right - 16));
    py = Limit(py, 2 * (bounds_.top / 2), 2 * (bounds_.bottom / 2 - 8));
    InterpolateScaffold(predictionY_.data() + 16 * f, 32, ref.Origin(kPlaneY) + field * ls + (py >> 1) * 2 * ls + (px >> 1),
                        2 * ls, 16, 8, px & 1, py & 1, rounding_);
    const int32_t cx = x + ChromaFromLuma(px - 2 * x), cy = y / 2 + ChromaFromLuma(py - y);
    for (int plane = kPlaneU; plane <= kPlaneV; ++plane) {
      uint8_t* dst = (plane == kPlaneU ? predictionU_.data() : predictionV_.data()) + 8 * f;
      InterpolateScaffold(dst, 16, ref.Origin(plane) + field * cs + (cy >> 1) * 2 * cs + (cx >> 1), 2 * cs, 8, 4,
                          cx & 1, cy & 1, rounding_);
    }
  }
}

}  // namespace mpeg4dec
