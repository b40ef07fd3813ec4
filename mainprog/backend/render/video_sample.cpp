/*
 * Keeps one picture in a tightly packed buffer, cut out of the larger picture that upstream
 * delivers. SetType must succeed first: it reads the geometry from the media type and allocates
 * the buffer. SetData then copies the visible part of each sample, or TakeBuffer swaps buffers
 * when the two layouts are identical. CopyFrom and TakeFrom move pictures between two such
 * objects. `lock_` guards the buffer together with its geometry and times, so the two-object
 * methods need both locks.
 */
#include "mainprog/backend/render/video_sample.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/dshow/guids.h"

namespace {

// Strides and offsets are in pixels, not bytes; SetData scales them for the format.
struct Geometry {
  PictureFormat format = PictureFormat::kNone;
  int stride = 0, fullHeight = 0;   // the upstream picture
  int left = 0, top = 0, width = 0, height = 0;  // the visible part
};

// The BITMAPINFOHEADER and source rectangle of a whole format block, or
// null for any other block.
template <class Header>
const Header* WholeBlock(const AM_MEDIA_TYPE& mt) {
  if (!mt.pbFormat || mt.cbFormat < sizeof(Header)) return nullptr;
  return reinterpret_cast<const Header*>(mt.pbFormat);
}

HRESULT ReadGeometry(const AM_MEDIA_TYPE& mt, Geometry* g) {
  if (mt.subtype == MEDIASUBTYPE_YV12) {
    g->format = PictureFormat::kYv12;
  } else if (mt.subtype == MEDIASUBTYPE_UYVY) {
    g->format = PictureFormat::kUyvy;
  } else {
    return E_FAIL;
  }
  const BITMAPINFOHEADER* bih = nullptr;
  const RECT* source = nullptr;
  if (mt.formattype == FORMAT_VideoInfo) {
    if (auto* v = WholeBlock<VIDEOINFOHEADER>(mt)) bih = &v->bmiHeader, source = &v->rcSource;
  } else if (mt.formattype == FORMAT_VideoInfo2) {
    if (auto* v = WholeBlock<VIDEOINFOHEADER2>(mt)) bih = &v->bmiHeader, source = &v->rcSource;
  }
  if (!bih) return E_FAIL;
  // Widened before the absolute value is taken, so even the smallest 32-bit number does not
  // overflow. A negative height, as in a top-down bitmap, counts by its size alone: -1080 gives
  // 1080.
  const int64_t stride = std::llabs(int64_t(bih->biWidth));
  const int64_t fullHeight = std::llabs(int64_t(bih->biHeight));
  if (stride < 1 || fullHeight < 1 || stride > kMaxPictureSide || fullHeight > kMaxPictureSide) return E_FAIL;
  // Both layouts pair pixels (UYVY groups, YV12 chroma), so the upstream
  // picture has an even stride; YV12 also has whole chroma rows.
  if (stride % 2 != 0 || (g->format == PictureFormat::kYv12 && fullHeight % 2 != 0)) return E_FAIL;
  g->stride = int(stride);
  g->fullHeight = int(fullHeight);
  g->width = g->stride;
  g->height = g->fullHeight;
  // An empty rectangle, such as all zeros, means the whole picture. With a 1920 × 1088 picture and
  // a source of (0, 0, 1920, 1080), the height becomes 1080 and the last eight rows are left out.
  if (source->right > source->left && source->bottom > source->top) {
    // The visible part, which must lie inside the picture and start on a
    // chroma sample.
    if (source->left < 0 || source->top < 0 || source->right > stride || source->bottom > fullHeight) return E_FAIL;
    if (source->left % 2 != 0 || (g->format == PictureFormat::kYv12 && source->top % 2 != 0)) return E_FAIL;
    g->left = source->left;
    g->top = source->top;
    g->width = source->right - source->left;
    g->height = source->bottom - source->top;
  }
  return S_OK;
}

}  // namespace

// Computed in 64 bits for the packed visible picture, without upstream padding; an unknown format
// gives 0.
int64_t CQuorvelVideoSample::ByteSizeOf(PictureFormat format, int width, int height) {
  const int64_t w = width, h = height;
  switch (format) {
    case PictureFormat::kYv12:
      return w * h + 2 * int64_t(ChromaWidth(width)) * ChromaHeight(height);
    case PictureFormat::kUyvy:
      return int64_t(ChromaWidth(width)) * 4 * h;
    default:
      return 0;
  }
}

// The caller must hold `lock_`. An unchanged format and size keep the buffer and its pixels.
HRESULT CQuorvelVideoSample::Allocate(PictureFormat format, int width, int height) {
  const int64_t size = ByteSizeOf(format, width, height);
  if (format == format_ && width == width_ && height == height_ && buffer_) return S_OK;
  // The old buffer goes first, so the two need not fit in memory together. If the new one cannot
  // be had, the object is left empty rather than with its former picture.
  buffer_.reset();
  format_ = PictureFormat::kNone;
  width_ = height_ = 0;
  byteSize_ = 0;
  buffer_.reset(new (std::nothrow) uint8_t[size_t(size)]);
  if (!buffer_) return E_OUTOFMEMORY;
  format_ = format;
  width_ = width;
  height_ = height;
  byteSize_ = size;
  return S_OK;
}

HRESULT CQuorvelVideoSample::SetType(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  Geometry g;
  // Read into a local before the lock, so a refused type leaves the current picture and geometry
  // untouched.
  HRESULT hr = ReadGeometry(*mt, &g);
  if (FAILED(hr)) return hr;
  std::lock_guard lock(lock_);
  hr = Allocate(g.format, g.width, g.height);
  if (FAILED(hr)) return hr;
  stride_ = g.stride;
  fullHeight_ = g.fullHeight;
  left_ = g.left;
  top_ = g.top;
  return S_OK;
}

HRESULT CQuorvelVideoSample::SetData(const uint8_t* bytes, int64_t length) {
  std::lock_guard lock(lock_);
  if (!bytes || !buffer_) return E_POINTER;
  const int64_t stride = stride_, full = fullHeight_;
  // Measured on the full upstream picture, not the visible part. For 1920 × 1088, YV12 needs
  // 3,133,440 bytes and UYVY 4,177,920.
  const int64_t needed = format_ == PictureFormat::kYv12 ? stride * full * 3 / 2 : stride * 2 * full;
  if (length < needed) {
    // A short sample is counted and the previous picture stays whole, since nothing has been
    // written yet.
    ++dropped_;
    return E_INVALIDARG;
  }
  uint8_t* out = buffer_.get();
  // Each call continues at `out` where the last one ended, so the order of the calls fixes the
  // order of the planes in the buffer.
  auto copyRows = [&](const uint8_t* plane, int64_t planeStride, int64_t left, int64_t top, int64_t rowBytes,
                      int rows) {
    if (left == 0 && planeStride == rowBytes) {
      // Whole rows follow each other: one copy, faster than one per row.
      std::memcpy(out, plane + top * planeStride, size_t(rowBytes * rows));
      out += rowBytes * rows;
      return;
    }
    for (int r = 0; r < rows; ++r) {
      std::memcpy(out, plane + (top + r) * planeStride + left, size_t(rowBytes));
      out += rowBytes;
    }
  };
  if (format_ == PictureFormat::kYv12) {
    const int cw = ChromaWidth(width_), ch = ChromaHeight(height_);
    // YV12 stores V ahead of U, each plane with half the stride and half the rows.
    const uint8_t* v = bytes + stride * full;
    const uint8_t* u = v + (stride / 2) * (full / 2);
    copyRows(bytes, stride, left_, top_, width_, height_);
    // Chroma offsets are halved with the planes. For stride 1920, left 8 and top 4, luma starts at
    // byte 4 × 1920 + 8 = 7688 and V at 2 × 960 + 4 = 1924 of its plane.
    copyRows(v, stride / 2, left_ / 2, top_ / 2, cw, ch);
    copyRows(u, stride / 2, left_ / 2, top_ / 2, cw, ch);
  } else {
    // UYVY takes two bytes a pixel, so stride and left offset double; an even left lands on the
    // start of a four-byte group.
    copyRows(bytes, stride * 2, int64_t(left_) * 2, top_, int64_t(ChromaWidth(width_)) * 4, height_);
  }
  return S_OK;
}

bool CQuorvelVideoSample::TakeBuffer(std::unique_ptr<uint8_t[]>& bytes, int64_t size, int64_t length) {
  std::lock_guard lock(lock_);
  // The size must match exactly because the buffer becomes this object's own, and later copies
  // rely on `byteSize_`; `length` only has to show that the picture is complete.
  if (!bytes || !buffer_ || size != byteSize_ || length < byteSize_) return false;
  // Then SetData would copy the upstream bytes as they are.
  if (left_ != 0 || top_ != 0 || stride_ != width_ || fullHeight_ != height_) return false;
  // The caller gets the old buffer back, equal in size but holding older pixels.
  std::swap(buffer_, bytes);
  return true;
}

HRESULT CQuorvelVideoSample::SetTimes(IMediaSample* sample, int64_t base) {
  if (!sample) return E_POINTER;
  REFERENCE_TIME start = 0, stop = 0;
  HRESULT hr = sample->GetTime(&start, &stop);
  if (base != 0) {
    start -= base;
    stop -= base;
  }
  std::lock_guard lock(lock_);
  start_ = start;
  stop_ = stop;
  base_ = base;
  // The times are stored even when GetTime fails; `timed_` tells whether they mean anything.
  timed_ = SUCCEEDED(hr);
  return hr;
}

HRESULT CQuorvelVideoSample::CopyFrom(const CQuorvelVideoSample& other) {
  if (&other == this) return S_OK;
  // Both mutexes are taken together without deadlock, even if another thread copies the opposite
  // way. The return above keeps one mutex from being locked twice.
  std::scoped_lock lock(lock_, other.lock_);
  if (!other.buffer_) return E_POINTER;
  HRESULT hr = Allocate(other.format_, other.width_, other.height_);
  if (FAILED(hr)) return hr;
  // Allocate has just made both sizes equal. Pixels and geometry are taken over, while this
  // object's times stay as they were.
  std::memcpy(buffer_.get(), other.buffer_.get(), size_t(byteSize_));
  stride_ = other.stride_;
  fullHeight_ = other.fullHeight_;
  left_ = other.left_;
  top_ = other.top_;
  return S_OK;
}

HRESULT CQuorvelVideoSample::TakeFrom(CQuorvelVideoSample& other) {
  if (&other == this) return S_OK;
  {
    std::scoped_lock lock(lock_, other.lock_);
    if (other.buffer_ && buffer_ && format_ == other.format_ && width_ == other.width_ &&
        height_ == other.height_) {
      // `other` keeps a buffer of the right size, but with this object's former pixels, so it must
      // be filled again before it is read as a new picture.
      std::swap(buffer_, other.buffer_);
      stride_ = other.stride_;
      fullHeight_ = other.fullHeight_;
      left_ = other.left_;
      top_ = other.top_;
      return S_OK;
    }
  }
  // Reached when the formats or sizes differ or a buffer is absent. The block above has released
  // both locks by now, which CopyFrom takes again.
  return CopyFrom(other);
}
