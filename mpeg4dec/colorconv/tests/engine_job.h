#pragma once
// Jobs as the decoding engine builds them for its contiguous output buffer:
// planar outputs get the Y plane, then the plane receiving srcV, then the
// one receiving srcU (YV12, or I420 with the source chroma swapped); packed
// and RGB outputs get rows of width × bytes per pixel, bottom-up on request.

#include <cstdint>
#include <vector>

#include "mpeg4dec/colorconv/color_convert_job.h"
#include "mpeg4dec/colorconv/kernels/yuv_to_rgb_pixel.h"

namespace colorconv_test {

struct Planes420 {
  int width = 0, height = 0;
  std::vector<uint8_t> y, u, v;  // strides width and width / 2
};

// Picture `index` of a raw yuv420p file of width × height pictures.
inline Planes420 PictureOfRawFile(const std::vector<uint8_t>& file, int width, int height, int index) {
  Planes420 p;
  p.width = width, p.height = height;
  const size_t luma = static_cast<size_t>(width) * height, chroma = luma / 4, picture = luma + 2 * chroma;
  if (file.size() < (static_cast<size_t>(index) + 1) * picture) return p;
  const auto* start = file.data() + static_cast<size_t>(index) * picture;
  p.y.assign(start, start + luma);
  p.u.assign(start + luma, start + luma + chroma);
  p.v.assign(start + luma + chroma, start + picture);
  return p;
}

inline bool IsPlanarType(ConverterOutputType t) { return t == ConverterOutputType::Yv12 || t == ConverterOutputType::I420; }

inline size_t OutputSize(ConverterOutputType t, int width, int height) {
  if (IsPlanarType(t)) return static_cast<size_t>(width) * height + 2 * static_cast<size_t>(width / 2) * (height / 2);
  return static_cast<size_t>(width) * height * BytesPerPixel(t);
}

inline ColorConvertJob EngineJob(const Planes420& p, ConverterOutputType t, uint8_t* buffer, bool bottomUp) {
  ColorConvertJob job;
  const bool i420 = t == ConverterOutputType::I420;
  job.srcY = p.y.data();
  job.srcU = i420 ? p.v.data() : p.u.data();
  job.srcV = i420 ? p.u.data() : p.v.data();
  job.width = p.width, job.height = p.height;
  job.srcYStride = p.width, job.srcUStride = job.srcVStride = p.width / 2;
  if (IsPlanarType(t)) {
    const size_t luma = static_cast<size_t>(p.width) * p.height;
    job.dst = buffer;
    job.dstV = buffer + luma;
    job.dstU = buffer + luma + static_cast<size_t>(p.width / 2) * (p.height / 2);
    job.dstStride = p.width;
    job.dstUStride = job.dstVStride = p.width / 2;
    job.bytesPerPixel = 1;
  } else {
    const ptrdiff_t row = ptrdiff_t{p.width} * BytesPerPixel(t);
    job.dst = bottomUp ? buffer + (p.height - 1) * row : buffer;
    job.dstStride = bottomUp ? -row : row;
    job.bytesPerPixel = BytesPerPixel(t);
  }
  return job;
}

}  // namespace colorconv_test
