#include "outside/common/picture_writer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace outside {
namespace {

// Pointers and strides of the three planes of a YV12 picture, in the
// order libswscale writes yuv420p: Y, U, V.
struct Yv12Planes {
  uint8_t* plane[3];
  int stride[3];
};

Yv12Planes Yv12(const PictureLayout& layout, uint8_t* out) {
  const size_t luma = size_t(layout.width) * size_t(layout.height);
  const size_t chroma = luma / 4;
  uint8_t* v = out + luma;
  uint8_t* u = v + chroma;
  return {{out, u, v}, {layout.width, layout.width / 2, layout.width / 2}};
}

// Repeats the last written column and row of a plane into the rest of it.
void PadPlane(uint8_t* plane, int stride, int written, int rows, int width, int height) {
  if (written <= 0 || rows <= 0) return;
  for (int y = 0; y < rows && written < width; ++y) {
    uint8_t* row = plane + size_t(y) * size_t(stride);
    std::memset(row + written, row[written - 1], size_t(width - written));
  }
  for (int y = rows; y < height; ++y)
    std::memcpy(plane + size_t(y) * size_t(stride), plane + size_t(rows - 1) * size_t(stride), size_t(width));
}

void CopyPlane(const uint8_t* src, int srcStride, int width, int rows, uint8_t* dst, int dstStride) {
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + size_t(y) * size_t(dstStride), src + ptrdiff_t(y) * srcStride, size_t(width));
}

}  // namespace

size_t PictureBytes(const PictureLayout& layout) {
  if (layout.width <= 0 || layout.height <= 0 || layout.width % 2 || layout.height % 2) return 0;
  const size_t pixels = size_t(layout.width) * size_t(layout.height);
  return layout.uyvy ? pixels * 2 : pixels * 3 / 2;
}

PictureWriter::~PictureWriter() { sws_freeContext(scaler_); }

bool PictureWriter::Write(const AVFrame& picture, const PictureLayout& layout, uint8_t* out, size_t size) {
  const size_t bytes = PictureBytes(layout);
  if (bytes == 0 || size < bytes || picture.width <= 0 || picture.height <= 0) return false;
  // A picture larger than the output (a size change the sink refused) is
  // scaled into it; a smaller one keeps its size and its edges repeat.
  const bool fits = picture.width <= layout.width && picture.height <= layout.height &&
                    (!layout.uyvy || picture.width % 2 == 0);
  const int width = fits ? picture.width : layout.width;
  const int height = fits ? picture.height : layout.height;

  if (!layout.uyvy && picture.format == AV_PIX_FMT_YUV420P && fits) {
    const Yv12Planes dst = Yv12(layout, out);
    CopyPlane(picture.data[0], picture.linesize[0], width, height, dst.plane[0], dst.stride[0]);
    CopyPlane(picture.data[1], picture.linesize[1], (width + 1) / 2, (height + 1) / 2, dst.plane[1], dst.stride[1]);
    CopyPlane(picture.data[2], picture.linesize[2], (width + 1) / 2, (height + 1) / 2, dst.plane[2], dst.stride[2]);
  } else if (!Convert(picture, layout, width, height, out)) {
    return false;
  }
  if (!layout.uyvy && (width < layout.width || height < layout.height)) {
    const Yv12Planes dst = Yv12(layout, out);
    PadPlane(dst.plane[0], dst.stride[0], width, height, layout.width, layout.height);
    for (int p = 1; p < 3; ++p)
      PadPlane(dst.plane[p], dst.stride[p], (width + 1) / 2, (height + 1) / 2, layout.width / 2, layout.height / 2);
  } else if (layout.uyvy && height < layout.height) {
    PadPlane(out, layout.width * 2, layout.width * 2, height, layout.width * 2, layout.height);
  }
  return true;
}

bool PictureWriter::Convert(const AVFrame& picture, const PictureLayout& layout, int width, int height,
                            uint8_t* out) {
  const auto source = static_cast<AVPixelFormat>(picture.format);
  const AVPixelFormat target = layout.uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUV420P;
  // Bicubic, as the ffmpeg tool converts by default, with exact rounding:
  // the faster rounding of the SIMD paths gives other pictures on other
  // machines.
  scaler_ = sws_getCachedContext(scaler_, picture.width, picture.height, source, width, height, target,
                                 SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  if (layout.uyvy) {
    uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
    int strides[4] = {layout.width * 2, 0, 0, 0};
    return sws_scale(scaler_, picture.data, picture.linesize, 0, picture.height, planes, strides) > 0;
  }
  Yv12Planes dst = Yv12(layout, out);
  uint8_t* planes[4] = {dst.plane[0], dst.plane[1], dst.plane[2], nullptr};
  int strides[4] = {dst.stride[0], dst.stride[1], dst.stride[2], 0};
  return sws_scale(scaler_, picture.data, picture.linesize, 0, picture.height, planes, strides) > 0;
}

}  // namespace outside
