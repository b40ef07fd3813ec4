#include "outside/quellmar/quellmar_pins.h"

#include <algorithm>
#include <cstring>

#include "outside/quellmar/quellmar_filter.h"
#include "platform/dshow/errors.h"

namespace quellmar {

// ---- input ------------------------------------------------------------------

CQuellmarInputPin::CQuellmarInputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("CQuellmarInputPin", filter, lock, phr, u"Input"), filter_(filter) {}

HRESULT CQuellmarInputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  // A file source offers a byte stream, typed or not.
  if (mt->majortype == MEDIATYPE_Stream || mt->majortype == GUID_NULL) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CQuellmarInputPin::CheckConnect(IPin* pin) {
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

HRESULT CQuellmarInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  if (!reader_) return E_UNEXPECTED;
  return filter_->CompleteInput(reader_.Get());
}

HRESULT CQuellmarInputPin::BreakConnect() {
  filter_->ReleaseOutputs();
  reader_.Reset();
  return CBaseInputPin::BreakConnect();
}

HRESULT CQuellmarInputPin::Inactive() {
  CBaseInputPin::Inactive();
  return S_OK;
}

// ---- output -----------------------------------------------------------------

namespace {
// Buffers of each output: enough to keep a decoder busy, few enough that a
// stalled consumer holds the reading soon.
constexpr long kVideoBuffers = 8;
constexpr long kVideoBufferBytes = 2 << 20;
constexpr long kAudioBuffers = 16;
constexpr long kAudioBufferBytes = 256 << 10;
}  // namespace

CQuellmarOutputPin::CQuellmarOutputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                                       const CMediaType& type, bool video)
    : CBaseOutputPin("CQuellmarOutputPin", filter, lock, phr, name), filter_(filter), type_(type), video_(video) {}

CQuellmarOutputPin::~CQuellmarOutputPin() { queue_.reset(); }

HRESULT CQuellmarOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(filter_->Seeking()), ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CQuellmarOutputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (mt->majortype != type_.majortype || mt->subtype != type_.subtype || mt->formattype != type_.formattype)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CQuellmarOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(type_);
}

HRESULT CQuellmarOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  if (!allocator || !props) return E_POINTER;
  props->cBuffers = std::max<long>(props->cBuffers, video_ ? kVideoBuffers : kAudioBuffers);
  props->cbBuffer = std::max<long>(props->cbBuffer, video_ ? kVideoBufferBytes : kAudioBufferBytes);
  if (props->cbAlign <= 0) props->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(props, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer > 0 && actual.cBuffers > 0 ? S_OK : E_FAIL;
}

HRESULT CQuellmarOutputPin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr) || !IsConnected()) return hr;
  hr = S_OK;
  queue_ = std::make_unique<COutputQueue>(GetConnected(), &hr);
  if (FAILED(hr)) queue_.reset();
  return hr;
}

HRESULT CQuellmarOutputPin::Inactive() {
  // The allocator first: a reading thread waiting for a buffer wakes with
  // an error and gives up.
  const HRESULT hr = CBaseOutputPin::Inactive();
  return hr;
}

void CQuellmarOutputPin::ReleaseQueue() { queue_.reset(); }

HRESULT CQuellmarOutputPin::Decommit() { return m_pAllocator ? m_pAllocator->Decommit() : S_OK; }
HRESULT CQuellmarOutputPin::Commit() { return m_pAllocator ? m_pAllocator->Commit() : S_OK; }

HRESULT CQuellmarOutputPin::DeliverBytes(const uint8_t* data, size_t size, const REFERENCE_TIME* start,
                                         const REFERENCE_TIME* stop, bool sync, bool preroll, bool discontinuity) {
  if (!IsConnected() || !queue_) return S_OK;
  bool first = true;
  // A unit longer than a buffer goes out in consecutive samples, the first
  // carrying the times and flags.
  while (first || size > 0) {
    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) return S_FALSE;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    const size_t n = std::min(size, static_cast<size_t>(std::max<LONG>(sample->GetSize(), 0)));
    if (n) std::memcpy(buffer, data, n);
    sample->SetActualDataLength(static_cast<LONG>(n));
    REFERENCE_TIME s = start ? *start : 0, e = stop ? *stop : 0;
    if (first && start) sample->SetTime(&s, stop ? &e : nullptr);
    sample->SetSyncPoint(first && sync);
    sample->SetPreroll(preroll);
    sample->SetDiscontinuity(first && discontinuity);
    hr = queue_->Receive(sample.Get());
    if (hr != S_OK) return S_FALSE;
    data += n;
    size -= n;
    first = false;
    if (n == 0) break;
  }
  return S_OK;
}

void CQuellmarOutputPin::QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (queue_) queue_->NewSegment(start, stop, rate);
}
void CQuellmarOutputPin::QueueEndOfStream() {
  if (queue_) queue_->EOS();
}
void CQuellmarOutputPin::QueueBeginFlush() {
  if (queue_) queue_->BeginFlush();
}
void CQuellmarOutputPin::QueueEndFlush() {
  if (queue_) queue_->EndFlush();
}

}  // namespace quellmar
