#include "qualitycmp/core/result_picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "qualitycmp/core/video_frame.h"
#include "yuv2rgb/yuv2rgb.h"

void DifferencePicture(const uint8_t* first, const uint8_t* second, uint8_t* difference, size_t size) {
  // Written on bytes, without widening, so the compiler runs it on vectors.
  for (size_t i = 0; i < size; ++i) {
    const uint8_t a = first[i], b = second[i];
    difference[i] = static_cast<uint8_t>(a > b ? a - b : b - a);
  }
}

namespace {

// Grey pixels from samples `step` bytes apart; each sample covers `repeat`
// (1 or 2) neighbouring pixels. The fourth byte is 0, as the colour
// conversion writes it.
void GreyRow(const uint8_t* samples, int step, int repeat, uint8_t* out, int width) {
  const int shift = repeat == 2 ? 1 : 0;
  for (int x = 0; x < width; ++x) {
    const uint32_t pixel = samples[(x >> shift) * step] * 0x010101u;
    std::memcpy(out + 4 * x, &pixel, 4);
  }
}

}  // namespace

HRESULT ConvertToRgb32(int format, int width, int height, const uint8_t* picture, uint8_t* bits, ptrdiff_t pitch,
                       int channel) {
  if (width <= 0 || height <= 0) return E_FAIL;
  if (!bits || !picture) return E_POINTER;
  if (format != CVideoFrame::kYv12 && format != CVideoFrame::kUyvy) return E_NOTIMPL;
  if (channel < kChannelYuv || channel > kChannelV) return E_FAIL;
  const ptrdiff_t w = width, h = height;
  if (format == CVideoFrame::kYv12) {
    const uint8_t* second = picture + w * h;        // V
    const uint8_t* third = second + (w / 2) * (h / 2);  // U
    if (channel == kChannelYuv) {
      Yv12ToRgb32(picture, bits, second, third, width, height, pitch, w, 0);
      return S_OK;
    }
    for (ptrdiff_t r = 0; r < h; ++r) {
      uint8_t* out = bits + r * pitch;
      if (channel == kChannelY) GreyRow(picture + r * w, 1, 1, out, width);
      if (channel == kChannelU) GreyRow(second + (r / 2) * (w / 2), 1, 2, out, width);
      if (channel == kChannelV) GreyRow(third + (r / 2) * (w / 2), 1, 2, out, width);
    }
    return S_OK;
  }
  if (channel == kChannelYuv) {
    UyvyToRgb32(picture, bits, nullptr, nullptr, width, height, pitch - 4 * w, 0);
    return S_OK;
  }
  for (ptrdiff_t r = 0; r < h; ++r) {
    const uint8_t* row = picture + r * 2 * w;
    uint8_t* out = bits + r * pitch;
    if (channel == kChannelY) GreyRow(row + 1, 2, 1, out, width);
    if (channel == kChannelU) GreyRow(row + 2, 4, 2, out, width);
    if (channel == kChannelV) GreyRow(row, 4, 2, out, width);
  }
  return S_OK;
}

void ComparisonColour(int g, uint8_t* bgr) { ComparisonBandColour(((g - 135) * 1280) / 120, bgr); }

void ComparisonBandColour(int f, uint8_t* bgr) {
  // A difference darker than identical pictures would give a negative band
  // value and wrap into random colours; it is shown as identical.
  f = std::clamp(f, 0, 1280);
  const auto low8 = [](int x) { return static_cast<uint8_t>(x & 0xFF); };
  // Later bands override earlier ones where their ranges meet.
  if (f < 255) bgr[0] = low8(f), bgr[1] = 0, bgr[2] = 0;
  if (f >= 255 && f < 512) bgr[0] = 255, bgr[1] = low8(f + 1), bgr[2] = 0;
  if (f >= 512 && f <= 767) bgr[0] = static_cast<uint8_t>(255 - low8(f)), bgr[1] = 255, bgr[2] = 0;
  if (f >= 767 && f <= 1025) bgr[0] = 0, bgr[1] = 255, bgr[2] = low8(f + 1);
  if (f >= 1024 && f <= 1280) bgr[0] = 0, bgr[1] = static_cast<uint8_t>(255 - low8(f)), bgr[2] = 255;
}

void ComparisonBands(uint8_t* bits, ptrdiff_t pitch, int width, int height) {
  // The colour depends on the green byte alone: one table lookup a pixel,
  // each entry a whole pixel with the fourth byte 0, as the conversion
  // leaves it.
  static const auto kPixels = [] {
    std::array<uint32_t, 256> pixels{};
    for (int g = 0; g < 256; ++g) {
      uint8_t bgr0[4] = {0, 0, 0, 0};
      ComparisonColour(g, bgr0);
      std::memcpy(&pixels[static_cast<size_t>(g)], bgr0, 4);
    }
    return pixels;
  }();
  for (int r = 0; r < height; ++r) {
    uint8_t* p = bits + r * pitch;
    for (int x = 0; x < width; ++x, p += 4) std::memcpy(p, &kPixels[p[1]], 4);
  }
}

namespace {

// Rows of one strip: a few hundred kilobytes of difference and RGB at 1080p.
constexpr int kStripRows = 16;

// Whether the picture converts the same a strip of rows at a time: each
// pair of YV12 rows has a chroma row of its own only for an even height,
// and narrow or odd widths are left to the whole picture.
bool ConvertsByStrips(int format, int width, int height, int channel, size_t size, const uint8_t* bits) {
  if (!bits || width < 8 || width % 2 != 0 || height <= 0 || channel < kChannelYuv || channel > kChannelV) return false;
  if (format == CVideoFrame::kYv12) return height % 2 == 0 && size == size_t(CVideoFrame::ByteSize(format, width, height));
  return format == CVideoFrame::kUyvy && size == size_t(CVideoFrame::ByteSize(format, width, height));
}

}  // namespace

HRESULT DrawDifference(int format, int width, int height, const uint8_t* first, const uint8_t* second, size_t size,
                       uint8_t* bits, ptrdiff_t pitch, const ResultLook& look, int part, int parts,
                       std::vector<uint8_t>* scratch) {
  if (!first || !second || !ConvertsByStrips(format, width, height, look.channel, size, bits)) {
    if (part != 0) return S_OK;
    scratch->resize(size);
    if (first && second) DifferencePicture(first, second, scratch->data(), size);
    const HRESULT hr = ConvertToRgb32(format, width, height, scratch->data(), bits, pitch, look.channel);
    if (bits && look.comparison) ComparisonBands(bits, pitch, width, height);
    if (bits) BlankCrop(bits, pitch, width, height, look.cropMode, look.x1, look.y1, look.x2, look.y2);
    return hr;
  }
  const size_t w = size_t(width);
  // A strip is a picture of its own rows: for YV12 its luma rows, then its
  // V rows, then its U rows.
  scratch->resize(size_t(CVideoFrame::ByteSize(format, width, kStripRows)));
  uint8_t* strip = scratch->data();
  const int step = kStripRows * std::max(parts, 1);
  for (int top = kStripRows * std::max(part, 0); top < height; top += step) {
    const int rows = std::min(kStripRows, height - top);
    if (format == CVideoFrame::kUyvy) {
      const size_t offset = 2 * w * size_t(top);
      DifferencePicture(first + offset, second + offset, strip, 2 * w * size_t(rows));
    } else {
      const size_t luma = w * size_t(height), chromaRow = w / 2, chroma = chromaRow * size_t(height / 2);
      const size_t lumaAt = w * size_t(top), chromaAt = chromaRow * size_t(top / 2);
      const size_t stripLuma = w * size_t(rows), stripChroma = chromaRow * size_t(rows / 2);
      DifferencePicture(first + lumaAt, second + lumaAt, strip, stripLuma);
      for (size_t plane = 0; plane < 2; ++plane) {
        const size_t at = luma + plane * chroma + chromaAt;
        DifferencePicture(first + at, second + at, strip + stripLuma + plane * stripChroma, stripChroma);
      }
    }
    uint8_t* out = bits + ptrdiff_t{top} * pitch;
    ConvertToRgb32(format, width, rows, strip, out, pitch, look.channel);
    if (look.comparison) ComparisonBands(out, pitch, width, rows);
    // The crop's rows counted from the strip's top blank the same pixels.
    BlankCrop(out, pitch, width, rows, look.cropMode, look.x1, look.y1 - top, look.x2, look.y2 - top);
  }
  return S_OK;
}

void BlankCrop(uint8_t* bits, ptrdiff_t pitch, int width, int height, int mode, int x1, int y1, int x2, int y2) {
  if (mode != kCropNormal && mode != kCropInverse) return;
  x1 = std::clamp(x1, 0, width), x2 = std::clamp(x2, 0, width);
  y1 = std::clamp(y1, 0, height), y2 = std::clamp(y2, 0, height);
  const bool anyInside = x1 < x2 && y1 < y2;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = bits + r * pitch;
    const bool rowInside = anyInside && r >= y1 && r < y2;
    if (mode == kCropInverse) {
      if (rowInside) std::memset(row + 4 * ptrdiff_t{x1}, 0, 4 * size_t(x2 - x1));
    } else if (!rowInside) {
      std::memset(row, 0, 4 * size_t(width));
    } else {
      std::memset(row, 0, 4 * size_t(x1));
      std::memset(row + 4 * ptrdiff_t{x2}, 0, 4 * size_t(width - x2));
    }
  }
}
