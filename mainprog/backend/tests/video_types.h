#pragma once
// Media types and pictures for the renderer and drawing tests.

#include <cstdint>
#include <vector>

#include "mainprog/backend/render/video_sample.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/mediatype.h"

namespace pelisk_test {

struct VideoTypeParams {
  GUID subtype = MEDIASUBTYPE_YV12;
  int32_t width = 0;  // biWidth: the stride in pixels
  int32_t height = 0;
  RECT source{};      // empty: the whole picture
  GUID formatType = FORMAT_VideoInfo;
  int formatBytes = -1;  // -1: the whole header
};

inline CMediaType MakeVideoType(const VideoTypeParams& s) {
  CMediaType mt(MEDIATYPE_Video);
  mt.SetSubtype(&s.subtype);
  mt.SetFormatType(&s.formatType);
  BITMAPINFOHEADER bih;
  bih.biSize = sizeof(BITMAPINFOHEADER);
  bih.biWidth = s.width;
  bih.biHeight = s.height;
  if (s.formatType == FORMAT_VideoInfo2) {
    VIDEOINFOHEADER2 v;
    v.rcSource = s.source;
    v.bmiHeader = bih;
    mt.SetFormat(reinterpret_cast<const BYTE*>(&v), s.formatBytes < 0 ? sizeof(v) : ULONG(s.formatBytes));
  } else {
    VIDEOINFOHEADER v;
    v.rcSource = s.source;
    v.bmiHeader = bih;
    mt.SetFormat(reinterpret_cast<const BYTE*>(&v), s.formatBytes < 0 ? sizeof(v) : ULONG(s.formatBytes));
  }
  return mt;
}

// A frame buffer of the given format and size holding `bytes` (which must
// be the packed picture of that size).
inline void FillSample(CQuorvelVideoSample& sample, PictureFormat format, int width, int height,
                       const std::vector<uint8_t>& bytes) {
  const int stride = width + width % 2;
  const int rows = format == PictureFormat::kYv12 ? height + height % 2 : height;
  CMediaType mt = MakeVideoType({format == PictureFormat::kYv12 ? MEDIASUBTYPE_YV12 : MEDIASUBTYPE_UYVY, stride, rows,
                                 RECT{0, 0, width, height}});
  sample.SetType(&mt);
  // Spread the packed picture over the upstream layout.
  std::vector<uint8_t> upstream(size_t(format == PictureFormat::kYv12 ? stride * rows * 3 / 2 : stride * 2 * rows));
  const int cw = CQuorvelVideoSample::ChromaWidth(width), ch = CQuorvelVideoSample::ChromaHeight(height);
  const uint8_t* in = bytes.data();
  auto place = [&](size_t planeOffset, int planeStride, int rowBytes, int nRows) {
    for (int r = 0; r < nRows; ++r, in += rowBytes)
      std::copy(in, in + rowBytes, upstream.begin() + ptrdiff_t(planeOffset) + ptrdiff_t(r) * planeStride);
  };
  if (format == PictureFormat::kYv12) {
    place(0, stride, width, height);
    place(size_t(stride) * rows, stride / 2, cw, ch);
    place(size_t(stride) * rows + size_t(stride / 2) * (rows / 2), stride / 2, cw, ch);
  } else {
    place(0, stride * 2, cw * 4, height);
  }
  sample.SetData(upstream.data(), int64_t(upstream.size()));
}

}  // namespace pelisk_test
