#include "qualitycmp/graph/sablemere_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dshow/errors.h"
#include "qualitycmp/core/picture_shift.h"

namespace {

int FormatOf(const GUID& subtype) {
  if (subtype == MEDIASUBTYPE_YV12) return CVideoFrame::kYv12;
  if (subtype == MEDIASUBTYPE_UYVY) return CVideoFrame::kUyvy;
  return CVideoFrame::kNone;
}

}  // namespace

CSablemereRenderer* CSablemereRenderer::Create(ISourceFrameSink* sink, int sourceNumber, HRESULT* phr) {
  auto* renderer = new CSablemereRenderer(sink, sourceNumber, phr);
  renderer->NonDelegatingAddRef();
  return renderer;
}

CSablemereRenderer::CSablemereRenderer(ISourceFrameSink* sink, int sourceNumber, HRESULT* phr)
    : CBaseRenderer(CLSID_SablemereRenderer, "Sablemere Renderer", nullptr, phr),
      sink_(sink),
      sourceNumber_(sourceNumber) {}

void CSablemereRenderer::SetSubtype(const GUID& subtype) { subtype_ = subtype; }

HRESULT CSablemereRenderer::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  // Only the plain video header: its layout is the one the copy reads.
  if (mt->majortype != MEDIATYPE_Video || mt->subtype != subtype_ || mt->formattype != FORMAT_VideoInfo)
    return E_INVALIDARG;
  if (!mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
  const int64_t w = info->bmiHeader.biWidth, h = std::abs(int64_t{info->bmiHeader.biHeight});
  // 4:2:0 and 4:2:2 need even widths (and heights for 4:2:0) the shift and
  // the metrics can split in half.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || (w & 1) || (FormatOf(subtype_) == CVideoFrame::kYv12 && (h & 1)))
    return E_INVALIDARG;
  return S_OK;
}

HRESULT CSablemereRenderer::SetMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (!mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return E_UNEXPECTED;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
  const int stride = info->bmiHeader.biWidth;
  // YUV pictures are stored top-down whatever the sign says.
  const int rows = static_cast<int>(std::abs(int64_t{info->bmiHeader.biHeight}));
  int left = 0, top = 0, w = stride, h = rows;
  const RECT& r = info->rcSource;
  // The visible window, when one is given and lies inside the buffer.
  if (r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0 && r.right <= stride && r.bottom <= rows) {
    left = r.left & ~1;
    top = r.top & ~1;
    w = (r.right - left) & ~1;
    h = r.bottom - top;
    if (FormatOf(mt->subtype) == CVideoFrame::kYv12) h &= ~1;
  }
  const int format = FormatOf(mt->subtype);
  std::lock_guard<std::mutex> hold(pictureLock_);
  if (format == CVideoFrame::kNone || !picture_.SetType(format, w, h)) return E_UNEXPECTED;
  stride_ = stride;
  bufferRows_ = rows;
  left_ = left;
  top_ = top;
  format_ = format;
  if (w != width_ || h != height_) hasPicture_ = false;
  width_ = w;
  height_ = h;
  if (sink_) sink_->SetSize(w, h);
  return S_OK;
}

void CSablemereRenderer::ReleasePicture() {
  std::unique_lock<std::mutex> hold(endLock_);
  if (ended_) {
    hold.unlock();
    if (sink_) sink_->OnEndOfStream();
    return;
  }
  ++releases_;
  hold.unlock();
  Wake();
}

void CSablemereRenderer::SetBypass(bool bypass) {
  bypass_ = bypass;
  Wake();
}

void CSablemereRenderer::ResetReleases() {
  {
    std::lock_guard<std::mutex> hold(endLock_);
    releases_ = 0;
    ended_ = false;
  }
  // Stop does not wait for a streaming thread already past its wait.
  std::lock_guard<std::mutex> hold(pictureLock_);
  ++generation_;
}

uint64_t CSablemereRenderer::Generation() {
  std::lock_guard<std::mutex> hold(pictureLock_);
  return generation_;
}

bool CSablemereRenderer::TakeRelease() {
  int n = releases_.load();
  while (n > 0)
    if (releases_.compare_exchange_weak(n, n - 1)) return true;
  return false;
}

HRESULT CSablemereRenderer::DoRenderSample(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    if (firstShown_ == sample) {
      // Delivered while paused; running it again is not a new picture.
      firstShown_ = nullptr;
      return S_OK;
    }
    firstShown_ = nullptr;
  }
  if (bypass_ || flushing_) return S_OK;
  const uint64_t generation = Generation();
  // No lock is held while waiting: Stop, a flush, the bypass and a release
  // each end the wait.
  if (WaitUntil([this] { return releases_.load() > 0 || bypass_.load() || flushing_.load(); }) != S_OK)
    return S_OK;
  if (bypass_ || flushing_ || !TakeRelease()) return S_OK;
  Deliver(sample, generation);
  return S_OK;
}

void CSablemereRenderer::OnReceiveFirstSample(IMediaSample* sample) {
  // The paused picture is shown only when it was already asked for; it
  // never waits here, so pausing the graph always completes.
  if (!sample || bypass_ || flushing_) return;
  const uint64_t generation = Generation();
  if (!TakeRelease()) return;
  {
    std::lock_guard<std::mutex> hold(pictureLock_);
    firstShown_ = sample;
  }
  Deliver(sample, generation);
}

void CSablemereRenderer::Deliver(IMediaSample* sample, uint64_t generation) {
  BYTE* bytes = nullptr;
  if (FAILED(sample->GetPointer(&bytes)) || !bytes) {
    if (sink_) sink_->OnPictureError("a picture without a buffer");
    return;
  }
  const int64_t length = sample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  const HRESULT timed = sample->GetTime(&start, &stop);
  const std::optional<int64_t> time = timed == S_OK || timed == VFW_S_NO_STOP_TIME ? std::optional<int64_t>(start)
                                                                                    : std::nullopt;
  std::unique_lock<std::mutex> hold(pictureLock_);
  // Released before the source was stopped: the picture belongs to a run
  // that is over.
  if (generation != generation_) return;
  const int64_t needed = CVideoFrame::ByteSize(format_, stride_, bufferRows_);
  if (needed == 0 || length < needed) {
    hold.unlock();
    if (sink_)
      sink_->OnPictureError("a picture of " + std::to_string(length) + " bytes, " + std::to_string(needed) +
                            " expected");
    return;
  }
  const int w = width_, h = height_;
  picture_.WithMutable([&](uint8_t* out, int64_t, int, int, int format) {
    if (format == CVideoFrame::kUyvy) {
      for (int r = 0; r < h; ++r)
        std::memcpy(out + int64_t{2} * w * r, bytes + int64_t{2} * (int64_t{stride_} * (top_ + r) + left_),
                    size_t(2) * w);
      return 0;
    }
    for (int r = 0; r < h; ++r)
      std::memcpy(out + int64_t{w} * r, bytes + int64_t{stride_} * (top_ + r) + left_, size_t(w));
    // V then U, each a quarter of the buffer.
    const int64_t lumaIn = int64_t{stride_} * bufferRows_, lumaOut = int64_t{w} * h;
    for (int plane = 0; plane < 2; ++plane) {
      const uint8_t* in = bytes + lumaIn + plane * (lumaIn / 4);
      uint8_t* o = out + lumaOut + plane * (lumaOut / 4);
      for (int r = 0; r < h / 2; ++r)
        std::memcpy(o + int64_t{w / 2} * r, in + int64_t{stride_ / 2} * (top_ / 2 + r) + left_ / 2, size_t(w / 2));
    }
    return 0;
  });
  hasPicture_ = true;
  if (bypass_) return;
  ShiftAndDeliverLocked();
  // Called with the picture lock held (never a graph lock), so a new offset
  // cannot change the copy while the source takes it. A refused picture
  // is reported by the source itself.
  if (sink_) sink_->OnFrame(&work_, time);
}

void CSablemereRenderer::ShiftAndDeliverLocked() {
  work_.Assign(picture_);
  if (offsetRows_ == 0 && offsetColumns_ == 0) return;
  picture_.With([&](const uint8_t* in, int64_t, int w, int h, int format) {
    work_.WithMutable([&](uint8_t* out, int64_t, int, int, int) {
      ShiftPicture(format, w, h, in, out, offsetRows_, offsetColumns_);
      return 0;
    });
    return 0;
  });
}

void CSablemereRenderer::SetOffset(int rows, int columns) {
  std::lock_guard<std::mutex> hold(pictureLock_);
  offsetRows_ = rows;
  offsetColumns_ = columns;
  if (!hasPicture_) return;
  ShiftAndDeliverLocked();
  if (sink_) sink_->OnPictureMoved(&work_);
}

HRESULT CSablemereRenderer::OnStopStreaming() {
  std::lock_guard<std::mutex> hold(pictureLock_);
  firstShown_ = nullptr;
  return S_OK;
}

HRESULT CSablemereRenderer::EndOfStream() {
  int pending = 0;
  {
    std::lock_guard<std::mutex> hold(endLock_);
    ended_ = true;
    pending = releases_.exchange(0);
  }
  // A release that came before the end asks for a picture there is not.
  if (pending > 0 && sink_) sink_->OnEndOfStream();
  return S_OK;
}

HRESULT CSablemereRenderer::BeginFlush() {
  flushing_ = true;
  std::lock_guard<std::mutex> hold(pictureLock_);
  firstShown_ = nullptr;
  return S_OK;
}

HRESULT CSablemereRenderer::EndFlush() {
  flushing_ = false;
  std::lock_guard<std::mutex> hold(endLock_);
  ended_ = false;
  return S_OK;
}
