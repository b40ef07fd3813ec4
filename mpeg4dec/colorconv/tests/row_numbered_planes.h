#pragma once
// Planes for the planar driver tests: every source row holds its own row
// number in every byte (luma), or 100 + it (U plane) and 200 + it (V
// plane), so a destination row tells which source row it came from; the
// destination planes start out as 0xEE.

#include <cstdint>
#include <vector>

#include "mpeg4dec/colorconv/color_convert_job.h"

namespace colorconv_test {

struct RowNumberedPlanes {
  int stride, rows;
  std::vector<uint8_t> y, u, v, dy, du, dv;

  RowNumberedPlanes(int stride, int rows)
      : stride(stride), rows(rows), y(static_cast<size_t>(stride) * rows), u(y.size()), v(y.size()),
        dy(y.size(), 0xEE), du(y.size(), 0xEE), dv(y.size(), 0xEE) {
    for (int r = 0; r < rows; ++r)
      for (int x = 0; x < stride; ++x) {
        const size_t i = static_cast<size_t>(r) * stride + x;
        y[i] = static_cast<uint8_t>(r), u[i] = static_cast<uint8_t>(100 + r), v[i] = static_cast<uint8_t>(200 + r);
      }
  }

  ColorConvertJob Job(int width, int height) {
    ColorConvertJob job;
    job.srcY = y.data(), job.srcU = u.data(), job.srcV = v.data();
    job.dst = dy.data(), job.dstU = du.data(), job.dstV = dv.data();
    job.width = width, job.height = height;
    job.srcYStride = job.srcUStride = job.srcVStride = stride;
    job.dstStride = job.dstUStride = job.dstVStride = stride;
    return job;
  }
};

}  // namespace colorconv_test
