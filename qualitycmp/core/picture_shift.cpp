#include "qualitycmp/core/picture_shift.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Copies the rows and columns of a w × h plane of `step`-byte samples that
// stay inside it after the shift; a sample is `sample` bytes into its step.
void ShiftPlane(const uint8_t* in, uint8_t* out, int64_t w, int64_t h, int64_t rows, int64_t columns, int step,
                int sample) {
  const int64_t r0 = std::max<int64_t>(-rows, 0), r1 = h - std::max<int64_t>(rows, 0);
  const int64_t c0 = std::max<int64_t>(columns, 0), c1 = w - std::max<int64_t>(-columns, 0);
  for (int64_t r = r0; r < r1; ++r) {
    const uint8_t* from = in + (w * (r + rows) - columns) * step + sample;
    uint8_t* to = out + w * r * step + sample;
    for (int64_t c = c0; c < c1; ++c) to[c * step] = from[c * step];
  }
}

}  // namespace

void ShiftPicture(int format, int width, int height, const uint8_t* in, uint8_t* out, int rows, int columns) {
  const int64_t size = CVideoFrame::ByteSize(format, width, height);
  if (size == 0) return;
  if (rows == 0 && columns == 0) {
    std::memcpy(out, in, static_cast<size_t>(size));
    return;
  }
  std::memset(out, 0, static_cast<size_t>(size));
  const int64_t w = width, h = height;
  const int halfRows = rows / 2, halfColumns = columns / 2;
  if (format == CVideoFrame::kYv12) {
    ShiftPlane(in, out, w, h, rows, columns, 1, 0);
    const int64_t cw = w / 2, ch = h / 2;
    for (const int64_t base : {w * h, w * h + cw * ch})
      ShiftPlane(in + base, out + base, cw, ch, halfRows, halfColumns, 1, 0);
  } else if (format == CVideoFrame::kUyvy) {
    ShiftPlane(in, out, w, h, rows, columns, 2, 1);
    // U and V of each pair of pixels move by whole pairs, rows as luma.
    for (const int k : {0, 2}) ShiftPlane(in, out, w / 2, h, rows, halfColumns, 4, k);
  }
}

void ShiftAndDeliver(const CVideoFrame& picture, CVideoFrame& work, int rows, int columns,
                     const std::function<void(const CVideoFrame&)>& deliver) {
  work.Assign(picture);
  if (rows != 0 || columns != 0) {
    work.WithMutable([&](uint8_t* bytes, int64_t size, int w, int h, int format) {
      std::vector<uint8_t> in(bytes, bytes + size);
      ShiftPicture(format, w, h, in.data(), bytes, rows, columns);
      return 0;
    });
  }
  deliver(work);
}
