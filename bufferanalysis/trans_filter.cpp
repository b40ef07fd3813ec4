#include "bufferanalysis/trans_filter.h"

#include <new>

#include "bufferanalysis/notifier.h"
#include "platform/dshow/errors.h"

namespace vessrin {

CTransFilter* CTransFilter::Create(StreamFeed* feed, HRESULT* phr, size_t bufferCapacity) {
  auto* filter = new (std::nothrow) CTransFilter(feed, phr, bufferCapacity);
  if (!filter) {
    if (phr) *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  filter->AddRef();
  return filter;
}

CTransFilter::CTransFilter(StreamFeed* feed, HRESULT* phr, size_t bufferCapacity)
    : CBaseRenderer(CLSID_VessrinTransFilter, nullptr, nullptr, phr), buffer_(bufferCapacity), feed_(feed) {}

CTransFilter::~CTransFilter() {
  hold_ = true;
  Wake();
}

void CTransFilter::SetFeed(StreamFeed* feed) {
  std::lock_guard lock(feedLock_);
  feed_ = feed;
}

void CTransFilter::SetHold(bool hold) {
  hold_ = hold;
  Wake();
}

size_t CTransFilter::Buffered() {
  std::lock_guard lock(feedLock_);
  return buffer_.Size();
}

HRESULT CTransFilter::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  if (mt->cbFormat == 0 || !mt->pbFormat) return E_UNEXPECTED;
  return S_OK;
}

HRESULT CTransFilter::DoRenderSample(IMediaSample* sample) {
  if (!sample) return E_FAIL;
  // Stop and flushes end this wait; the sample is then dropped.
  if (WaitUntil([this] { return !hold_.load(); }) != S_OK) return S_FALSE;
  if (flushing_) return E_FAIL;
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  const long length = sample->GetActualDataLength();
  if (length <= 0 || !data) return S_OK;
  Feed(data, static_cast<size_t>(length));
  return S_OK;
}

HRESULT CTransFilter::Feed(const uint8_t* data, size_t size) {
  std::lock_guard lock(feedLock_);
  // Every delivered byte counts, so stream offsets stay true even for bytes
  // that cannot be analysed. The count moves on once the bytes are in the
  // buffer: the buffer's first byte is at received - buffered.
  if (!feed_ || feed_->HasFailed()) {
    buffer_.Clear();
    received_ += size;
    return S_OK;
  }
  if (size > buffer_.FreeSpace()) {
    // Back-pressure: parse what is buffered before taking more.
    Drain(true);
  }
  if (!buffer_.Append(data, size)) {
    // The feed cannot drain (one unit larger than the buffer): the bytes
    // are lost to the analysis, which is marked incomplete; what follows
    // keeps its true offsets because the buffer restarts there.
    overflowed_ = true;
    buffer_.Clear();
    received_ += size;
    return E_FAIL;
  }
  received_ += size;
  if (buffer_.Size() > kFeedThreshold) Drain(false);
  return S_OK;
}

void CTransFilter::Drain(bool force) {
  if (!feed_ || buffer_.Size() == 0) return;
  if (!force && buffer_.Size() <= kFeedThreshold) return;
  const int64_t offset = static_cast<int64_t>(received_.load()) - static_cast<int64_t>(buffer_.Size());
  if (!feed_->IsDetected()) {
    if (feed_->HasFailed()) return;
    feed_->Detect(offset, buffer_.Data(), buffer_.Size());
    if (feed_->HasFailed()) {
      // Told once; what follows is only counted.
      Notify(text::kFormatNotSupported, text::kCaptionDetectError);
      buffer_.Free();
      return;
    }
    // The detected bytes are parsed from their start by the next delivery
    // (or at once when the buffer must make room).
    if (!force || !feed_->IsDetected()) return;
  }
  size_t consumed = 0;
  feed_->Feed(offset, buffer_.Data(), buffer_.Size(), &consumed);
  buffer_.Drop(consumed);
}

HRESULT CTransFilter::EndOfStream() {
  {
    std::lock_guard lock(feedLock_);
    // The last bytes are parsed too, and the processor gives up what it
    // still holds, so the last pictures take part in the analysis.
    if (feed_ && feed_->IsDetected()) {
      const int64_t offset = static_cast<int64_t>(received_.load()) - static_cast<int64_t>(buffer_.Size());
      feed_->Flush(offset, buffer_.Data(), buffer_.Size());
    }
    buffer_.Free();
  }
  endSeen_ = true;
  return S_OK;
}

HRESULT CTransFilter::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

HRESULT CTransFilter::EndFlush() {
  flushing_ = false;
  return S_OK;
}

}  // namespace vessrin
