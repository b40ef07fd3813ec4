/*
 * Turns the demultiplexer's deliveries into media samples and feeds them to a COutputQueue, which
 * sends them downstream. Bytes in the input ring are wrapped by the CSubAllocator agreed on at
 * connection; bytes that live only during the call, or that cannot be wrapped, are copied. Both
 * ways end in Queue, which stamps the sample and opens segments. Active builds the queue and the
 * allocator for copies, and Inactive takes them away again. streamLock_ guards both, while the
 * flushing flag has a lock of its own so that it can be raised without waiting for a delivery.
 */
#include "mp4demux/output/mp4_output_pin.h"

#include <cstring>
#include <new>
#include <string>

#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/output/mp4_sub_allocator.h"
#include "mp4demux/seek/mp4_seek_manager.h"
#include "mp4demux/seek/mp4_stream_info.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filter.h"

namespace mp4demux {
namespace {

// Pin names are ASCII ("Video Output 0").
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// An active pin asks for 100 * 65,536 = 6,553,600 bytes of buffers for its copies.
constexpr LONG kOwnBuffers = 100;
constexpr LONG kOwnBufferSize = 65'536;

}  // namespace

CSplitterOutputPin::CSplitterOutputPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* phr,
                                       const MP4OutputTrack& track, IMP4RingSamples* ring, CSeekManager* seek)
    : CDynamicOutputPin("CSplitterOutputPin", filter, filterLock, phr, Wide(track.name).c_str()),
      track_(track),
      ring_(ring),
      seek_(seek) {
  if (track.video)
    stream_ = std::make_unique<CStreamInfoVideo>(track, this);
  else
    stream_ = std::make_unique<CStreamInfoAudio>(track, this);
  m_mt = track.mediaType;
}

CSplitterOutputPin::~CSplitterOutputPin() {
  std::lock_guard lock(streamLock_);
  queue_.reset();
  if (ownAllocator_) ownAllocator_->Decommit();
}

HRESULT CSplitterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Seeking is answered by the filter's seek manager, not by the pin; with a null seek_ the
  // request falls through to the base class.
  if ((riid == IID_IMediaSeeking || riid == IID_IMediaPosition) && seek_) return seek_->QueryInterface(riid, ppv);
  return CDynamicOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Compares the three type GUIDs only, so a differing format block is still accepted. A mismatch
// gives S_FALSE, which is a success code: callers have to compare with S_OK.
HRESULT CSplitterOutputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  const CMediaType& own = track_.mediaType;
  return mt->majortype == own.majortype && mt->subtype == own.subtype && mt->formattype == own.formattype ? S_OK
                                                                                                         : S_FALSE;
}

HRESULT CSplitterOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  // Sound pins list their one type once per alternative subtype their
  // format has; only the track's own type is offered.
  int count = 1;
  if (!track_.video) {
    if (track_.tag == FourCC("aac ")) count = 2;
    else if (track_.tag == FourCC("amr ")) count = 3;
  }
  // For an 'aac ' track, positions 0 and 1 return the same type and position 2 ends the list.
  if (position >= count) return VFW_S_NO_MORE_ITEMS;
  *mt = track_.mediaType;
  return S_OK;
}

HRESULT CSplitterOutputPin::InitAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = nullptr;
  HRESULT hr = S_OK;
  auto* sub = new (std::nothrow) CSubAllocator(ring_, &hr);
  if (!sub) return E_OUTOFMEMORY;
  // The new allocator has no reference yet, so a failure deletes it outright; on success the
  // AddRef below is the caller's reference.
  if (FAILED(hr)) {
    delete sub;
    return hr;
  }
  *allocator = static_cast<IMemAllocator*>(sub);
  (*allocator)->AddRef();
  return S_OK;
}

// Settles on the pin's own allocator without asking downstream for one. DeliverInPlace depends on
// this: it casts the connection's allocator to CSubAllocator.
HRESULT CSplitterOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (!pin || !allocator) return E_POINTER;
  *allocator = nullptr;
  HRESULT hr = InitAllocator(allocator);
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES props{};
  hr = DecideBufferSize(*allocator, &props);
  // TRUE declares the samples read-only: they point into the input ring, whose bytes downstream
  // must not change.
  if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, TRUE);
  if (FAILED(hr)) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  return hr;
}

HRESULT CSplitterOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  if (!allocator || !props) return E_POINTER;
  // 200 buffers of 0xA0000 = 655,360 bytes are figures for the negotiation only, as CSubAllocator
  // allocates nothing for them.
  ALLOCATOR_PROPERTIES wanted{200, 0xA0000, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(&wanted, &actual);
}

HRESULT CSplitterOutputPin::Active() {
  {
    std::lock_guard lock(streamLock_);
    // Set even on an unconnected pin; the first timed sample after a start then carries the
    // discontinuity and opens a segment.
    discontinuity_ = true;
  }
  if (!IsConnected()) return S_OK;
  HRESULT hr = CDynamicOutputPin::Active();
  if (FAILED(hr)) return hr;

  hr = S_OK;
  // FALSE, TRUE: the queue does not probe whether the input can block but always runs its own
  // thread. It batches up to 50 samples, which SendAnyway in Queue releases early.
  std::unique_ptr<COutputQueue> queue(new (std::nothrow)
                                          COutputQueue(GetConnected(), &hr, FALSE, TRUE, 50, FALSE, 512, 0, false));
  if (!queue) return E_OUTOFMEMORY;
  if (FAILED(hr)) return hr;
  {
    // A flush cut short by a stop would otherwise leave the pin refusing deliveries after the
    // restart.
    std::lock_guard lock(flushLock_);
    flushing_ = false;
  }
  ComPtr<IMemAllocator> own;
  if (FAILED(CMemAllocator::Create(own.ReleaseAndGetAddressOf()))) return E_OUTOFMEMORY;
  ALLOCATOR_PROPERTIES wanted{kOwnBuffers, kOwnBufferSize, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  if (FAILED(own->SetProperties(&wanted, &actual))) return E_FAIL;
  own->Commit();  // without buffers, headers go out in samples of their own

  // Both are built before the lock is taken and put in place together, so a failure above leaves
  // the members as they were.
  std::lock_guard lock(streamLock_);
  queue_ = std::move(queue);
  ownAllocator_ = std::move(own);
  return S_OK;
}

HRESULT CSplitterOutputPin::Inactive() {
  HRESULT hr = IsConnected() ? CDynamicOutputPin::Inactive() : S_OK;
  if (FAILED(hr)) return hr;
  // Decommitting first ends a wait for one of the own buffers.
  ComPtr<IMemAllocator> own;
  std::unique_ptr<COutputQueue> queue;
  {
    // The lock covers only the move. Destroying the queue waits for its thread, which may be busy
    // downstream; a delivery that reaches Queue meanwhile finds queue_ null and gets S_FALSE
    // instead of blocking.
    std::lock_guard lock(streamLock_);
    own = std::move(ownAllocator_);
    queue = std::move(queue_);
  }
  if (own && FAILED(own->Decommit())) hr = E_FAIL;
  queue.reset();
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CSplitterOutputPin::BreakConnect() {
  ComPtr<IMemAllocator> own;
  {
    std::lock_guard lock(streamLock_);
    own = std::move(ownAllocator_);
  }
  if (own) own->Decommit();
  return CDynamicOutputPin::BreakConnect();
}

HRESULT CSplitterOutputPin::DeliverEndOfStream() {
  if (!IsConnected()) return S_OK;
  std::lock_guard lock(streamLock_);
  // Sent through the queue, so it arrives after the samples still waiting there.
  if (queue_) queue_->EOS();
  return S_OK;
}

HRESULT CSplitterOutputPin::DeliverBeginFlush() {
  {
    // The flag goes up before streamLock_ is requested: deliveries that start from here on turn
    // back at their entry with S_FALSE.
    std::lock_guard lock(flushLock_);
    flushing_ = true;
  }
  std::lock_guard lock(streamLock_);
  if (queue_) queue_->BeginFlush();
  return S_OK;
}

HRESULT CSplitterOutputPin::DeliverEndFlush() {
  if (!IsConnected()) return S_OK;
  {
    std::lock_guard lock(flushLock_);
    flushing_ = false;
  }
  std::lock_guard lock(streamLock_);
  // The next timed sample after a flush begins a new segment.
  discontinuity_ = true;
  if (queue_) queue_->EndFlush();
  return S_OK;
}

bool CSplitterOutputPin::Flushing() {
  std::lock_guard lock(flushLock_);
  return flushing_;
}

HRESULT CSplitterOutputPin::Deliver(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop,
                                    double rate, MP4Delivery how, bool pastEnd) {
  switch (how) {
    case MP4Delivery::InPlace:
      return DeliverInPlace(data, size, start, stop, rate, pastEnd);
    case MP4Delivery::Header:
      // pastEnd is dropped here: a header shows no picture, and Queue never marks Kind::Header as
      // preroll.
      return DeliverCopy(data, size, start, stop, rate);
    case MP4Delivery::Copy: {
      // A sample rebuilt by the delivery lives only during the call.
      if (Flushing() || !IsConnected()) return S_FALSE;
      ComPtr<IMediaSample> sample;
      const HRESULT hr = CopySample(data, size, sample.ReleaseAndGetAddressOf());
      if (FAILED(hr)) return hr;
      return Queue(sample.Get(), start, stop, rate, pastEnd ? Kind::PastEnd : Kind::Sample);
    }
  }
  return E_INVALIDARG;
}

HRESULT CSplitterOutputPin::DeliverInPlace(const uint8_t* data, uint32_t size, REFERENCE_TIME start,
                                           REFERENCE_TIME stop, double rate, bool pastEnd) {
  if (Flushing() || !IsConnected()) return S_FALSE;
  ComPtr<IMediaSample> sample;
  ComPtr<IMemAllocator> allocator(Allocator());
  // Valid only because DecideAllocator lets no other kind of allocator into the connection.
  auto* sub = static_cast<CSubAllocator*>(allocator.Get());
  // Bytes outside the ring (a reader that hands its own buffers) are copied.
  if (!sub || FAILED(sub->Wrap(data, size, sample.ReleaseAndGetAddressOf()))) {
    const HRESULT hr = CopySample(data, size, sample.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
  }
  return Queue(sample.Get(), start, stop, rate, pastEnd ? Kind::PastEnd : Kind::Sample);
}

HRESULT CSplitterOutputPin::DeliverCopy(const uint8_t* data, uint32_t size, REFERENCE_TIME start,
                                        REFERENCE_TIME stop, double rate) {
  if (Flushing() || !IsConnected()) return S_FALSE;
  {
    std::lock_guard lock(streamLock_);
    // Without the own allocator, before Active or after Inactive, a header is refused with E_FAIL;
    // a rebuilt sample is copied to the heap instead and turned away by Queue.
    if (!ownAllocator_) return E_FAIL;
  }
  ComPtr<IMediaSample> sample;
  const HRESULT hr = CopySample(data, size, sample.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  return Queue(sample.Get(), start, stop, rate, Kind::Header);
}

HRESULT CSplitterOutputPin::CopySample(const uint8_t* data, uint32_t size, IMediaSample** sample) {
  ComPtr<IMemAllocator> own;
  {
    std::lock_guard lock(streamLock_);
    // The reference lets GetBuffer wait without streamLock_. Inactive needs that lock to reach the
    // allocator and decommit it, so waiting under the lock would block the very stop that ends the
    // wait.
    own = ownAllocator_;
  }
  // A sample of 65,536 bytes still fits a buffer; one byte more goes to the heap, where there is
  // no wait for a free buffer.
  if (own && size <= static_cast<uint32_t>(kOwnBufferSize)) {
    // Waits while every buffer is downstream; a stop ends the wait.
    HRESULT hr = own->GetBuffer(sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* buffer = nullptr;
    (*sample)->GetPointer(&buffer);
    // An empty sample may come with null data, which memcpy must not be given even for zero bytes.
    if (size) std::memcpy(buffer, data, size);
    (*sample)->SetActualDataLength(static_cast<LONG>(size));
    return S_OK;
  }
  return CHeapSample::Create(data, size, sample);
}

HRESULT CSplitterOutputPin::Queue(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop, double rate,
                                  Kind kind) {
  std::lock_guard lock(streamLock_);
  if (!queue_) return S_FALSE;
  // The segment enters the queue ahead of this sample, so samples queued earlier keep the old
  // rate.
  if (rate != lastRate_) {
    queue_->NewSegment(kSegmentStart, kSegmentStop, rate);
    lastRate_ = rate;
  }
  // A start of INT64_MAX means no time: the sample goes out unstamped and leaves discontinuity_
  // set for the next timed one.
  const bool timed = start != INT64_MAX;
  if (timed) {
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
  }
  // H.263 decoders show everything they are given: the pictures before a
  // seek target are marked so they are decoded but not shown.
  if (kind == Kind::Sample && start < 0 && track_.tag == FourCC("h263")) sample->SetPreroll(TRUE);
  // Stamped before the start like a seek's preroll, a picture past the
  // edit's end differs in that no later picture brings it to display: a
  // decoder holding it back as a future reference must not show it.
  if (kind == Kind::PastEnd) sample->SetPreroll(TRUE);
  // Whichever timed sample comes first takes the flag, a header included, so the sample behind
  // that header is not marked again.
  if (discontinuity_ && timed) {
    discontinuity_ = false;
    sample->SetDiscontinuity(TRUE);
    queue_->NewSegment(kSegmentStart, kSegmentStop, rate);
  }
  queue_->Receive(sample);
  // Sends at once instead of waiting for a batch to fill.
  queue_->SendAnyway();
  return S_OK;
}

}  // namespace mp4demux
