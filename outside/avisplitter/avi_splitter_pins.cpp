#include "outside/avisplitter/avi_splitter_pins.h"

#include <algorithm>

#include "outside/avisplitter/avi_splitter_filter.h"
#include "platform/dshow/errors.h"

namespace avisplitter {

// ---- input ------------------------------------------------------------------

CAviSplitterInputPin::CAviSplitterInputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("CAviSplitterInputPin", filter, lock, phr, u"input pin"), filter_(filter) {}

HRESULT CAviSplitterInputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  // A file source offers a byte stream, typed or not; the bytes decide.
  if (mt->majortype == MEDIATYPE_Stream || mt->majortype == GUID_NULL) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAviSplitterInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  ComPtr<IAsyncReader> reader;
  if (FAILED(pin->QueryInterface(IAsyncReader::iid, reader.ReleaseAndGetVoidAddress())) || !reader)
    return E_NOINTERFACE;
  hr = filter_->CheckFile(reader.Get());
  if (FAILED(hr)) return hr;
  reader_ = std::move(reader);
  return S_OK;
}

HRESULT CAviSplitterInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  if (!reader_) return E_UNEXPECTED;
  return filter_->CompleteInput();
}

HRESULT CAviSplitterInputPin::BreakConnect() {
  filter_->ReleaseOutputs();
  reader_.Reset();
  return CBaseInputPin::BreakConnect();
}

HRESULT CAviSplitterInputPin::Inactive() {
  CBaseInputPin::Inactive();
  return S_OK;
}

// ---- output -----------------------------------------------------------------

namespace {
// Buffers of each output: enough to keep a decoder busy, few enough that a
// stalled consumer holds the reading soon.
constexpr long kVideoBuffers = 8;
constexpr long kAudioBuffers = 16;
// A larger chunk goes out in pieces.
constexpr uint32_t kMaxBufferBytes = 8 << 20;
}  // namespace

CAviSplitterOutputPin::CAviSplitterOutputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr,
                                             const char16_t* name, const CMediaType& type, bool video,
                                             uint32_t largest)
    : CBaseOutputPin("CAviSplitterOutputPin", filter, lock, phr, name),
      filter_(filter),
      type_(type),
      video_(video),
      largest_(std::clamp<uint32_t>(largest, 1, kMaxBufferBytes)) {}

CAviSplitterOutputPin::~CAviSplitterOutputPin() { queue_.reset(); }

HRESULT CAviSplitterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(filter_->Seeking()), ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAviSplitterOutputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (mt->majortype != type_.majortype || mt->subtype != type_.subtype || mt->formattype != type_.formattype)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CAviSplitterOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(type_);
}

HRESULT CAviSplitterOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  if (!allocator || !props) return E_POINTER;
  props->cBuffers = std::max<long>(props->cBuffers, video_ ? kVideoBuffers : kAudioBuffers);
  props->cbBuffer = std::max<long>(props->cbBuffer, long(largest_));
  if (props->cbAlign <= 0) props->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(props, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer > 0 && actual.cBuffers > 0 ? S_OK : E_FAIL;
}

HRESULT CAviSplitterOutputPin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr) || !IsConnected()) return hr;
  hr = S_OK;
  queue_ = std::make_unique<COutputQueue>(GetConnected(), &hr);
  if (FAILED(hr)) queue_.reset();
  return hr;
}

void CAviSplitterOutputPin::ReleaseQueue() { queue_.reset(); }
HRESULT CAviSplitterOutputPin::Decommit() { return m_pAllocator ? m_pAllocator->Decommit() : S_OK; }
HRESULT CAviSplitterOutputPin::Commit() { return m_pAllocator ? m_pAllocator->Commit() : S_OK; }

HRESULT CAviSplitterOutputPin::DeliverChunk(const ChunkReader& read, uint32_t size, const SampleTimes& times) {
  if (!Wants()) return S_FALSE;
  bool first = true;
  uint32_t from = 0;
  while (first || size > 0) {
    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) return S_FALSE;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    const uint32_t n = std::min<uint32_t>(size, uint32_t(std::max<LONG>(sample->GetSize(), 0)));
    if (n && !read(from, n, buffer)) return E_FAIL;
    sample->SetActualDataLength(LONG(n));
    REFERENCE_TIME start = times.start, stop = times.stop;
    if (first) sample->SetTime(&start, &stop);
    sample->SetSyncPoint(first && times.sync);
    sample->SetPreroll(times.preroll);
    sample->SetDiscontinuity(first && times.discontinuity);
    hr = queue_->Receive(sample.Get());
    if (hr != S_OK) return S_FALSE;
    from += n;
    size -= n;
    first = false;
    if (n == 0) break;
  }
  return S_OK;
}

void CAviSplitterOutputPin::QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (queue_) queue_->NewSegment(start, stop, rate);
}
void CAviSplitterOutputPin::QueueEndOfStream() {
  if (queue_) queue_->EOS();
}
void CAviSplitterOutputPin::QueueBeginFlush() {
  if (queue_) queue_->BeginFlush();
}
void CAviSplitterOutputPin::QueueEndFlush() {
  if (queue_) queue_->EndFlush();
}

}  // namespace avisplitter
