/*
 * Expands one planar frame into 32-bit pixels. Convert locates the U and V planes from the picture
 * size, then either spreads one plane as grey or passes the frame to a yuv2rgb kernel. The 4:2:2
 * kernel wants packed samples, so those frames are interleaved first, in a buffer reused between
 * calls.
 */
#include "rawplayer/shell/rgb_converter.h"

#include <cstring>

#include "rawplayer/model/picture_format.h"
#include "yuv2rgb/yuv2rgb.h"

namespace {

void GreyFromLuma(const uint8_t* luma, uint8_t* dst, ptrdiff_t pitch, int w, int h) {
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = luma + int64_t{r} * w;
    uint8_t* d = dst + r * pitch;
    for (int x = 0; x < w; ++x, d += 4) d[0] = d[1] = d[2] = s[x];
  }
}

// Each chroma sample fills two pixels; `rowShift` 1 gives chroma row r / 2
// to picture row r (4:2:0), 0 gives chroma row r (4:2:2).
void GreyFromChroma(const uint8_t* plane, uint8_t* dst, ptrdiff_t pitch, int w, int h, int rowShift) {
  const int cw = w / 2;
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = plane + int64_t{r >> rowShift} * cw;
    uint8_t* d = dst + r * pitch;
    for (int x = 0; x < cw * 2; ++x, d += 4) d[0] = d[1] = d[2] = s[x / 2];
  }
}

// Pictures the kernels refuse (narrower than their smallest row) show black.
void Black(uint8_t* dst, ptrdiff_t pitch, int w, int h) {
  for (int r = 0; r < h; ++r) std::memset(dst + r * pitch, 0, static_cast<size_t>(w) * 4);
}

}  // namespace

void CRgbConverter::Convert(int format, const uint8_t* picture, uint8_t* dst, ptrdiff_t pitch, int w, int h) {
  if (!picture || !dst || w <= 0 || h <= 0) return;
  const int64_t luma = int64_t{w} * h;
  const bool is420 = IsChroma420(format);
  // Other formats leave the destination untouched, even in the grey modes.
  if (!is420 && format != kFormatYv16 && format != kFormatUyvy) return;
  const uint8_t* u = picture + luma;
  // For 176 by 144 the luma takes 25344 bytes, so U starts there and V at 31680 in 4:2:0 or at
  // 38016 in 4:2:2.
  const uint8_t* v = picture + luma + (is420 ? luma / 4 : luma / 2);
  switch (visualMode) {
    case kVisualY: GreyFromLuma(picture, dst, pitch, w, h); return;
    case kVisualU: GreyFromChroma(u, dst, pitch, w, h, is420 ? 1 : 0); return;
    case kVisualV: GreyFromChroma(v, dst, pitch, w, h, is420 ? 1 : 0); return;
    default: break;
  }
  if (is420) {
    // The kernel takes V before U, the reverse of their order in memory.
    if (yuv2rgb::checked::Yv12ToRgb32(picture, dst, v, u, w, h, pitch, w, 0) != yuv2rgb::Status::kOk)
      Black(dst, pitch, w, h);
    return;
  }
  packed_.resize(static_cast<size_t>(luma * 2));
  uint8_t* p = packed_.data();
  for (int r = 0; r < h; ++r) {
    const uint8_t* yRow = picture + int64_t{r} * w;
    const uint8_t* uRow = u + int64_t{r} * (w / 2);
    const uint8_t* vRow = v + int64_t{r} * (w / 2);
    // Each pair of pixels shares one U and one V: luma 10, 11 with U 100 and V 200 is packed as
    // 100, 10, 200, 11.
    for (int j = 0; j < w / 2; ++j, p += 4) {
      p[0] = uRow[j];
      p[1] = yRow[2 * j];
      p[2] = vRow[j];
      p[3] = yRow[2 * j + 1];
    }
  }
  // This kernel is given the gap after each row, not the pitch: 704 bytes for 176 pixels leaves a
  // gap of 0.
  if (yuv2rgb::checked::UyvyToRgb32(packed_.data(), dst, nullptr, nullptr, w, h, pitch - 4 * int64_t{w}, 0) !=
      yuv2rgb::Status::kOk)
    Black(dst, pitch, w, h);
}
