/*
 * Connects a splitter to its file and carries what it reads to the decoders. The input pin finds
 * the source's IAsyncReader, has the host check the file and then lets it make the output pins.
 * Each output pin offers the one type it was made with and, from Active to ReleaseQueue, owns a
 * queue through which samples, segments, flushes and end of stream pass downstream. The reading
 * thread uses that queue without a lock, so the filter must join the thread before it releases the
 * queue.
 */
#include "outside/common/pull_splitter_pins.h"

#include <algorithm>
#include <cstring>

#include "outside/common/decoder_input_padding.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filter.h"

namespace outside {

// ---- input ------------------------------------------------------------------

CPullInputPin::CPullInputPin(const char* objectName, CBaseFilter* filter, PullSplitterHost* host, CCritSec* lock,
                             HRESULT* phr, const char16_t* name)
    : CBaseInputPin(objectName, filter, lock, phr, name), host_(host) {}

HRESULT CPullInputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  // A file source offers a byte stream, typed or not; the bytes decide.
  if (mt->majortype == MEDIATYPE_Stream || mt->majortype == GUID_NULL) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

// The reader is kept only once the host has accepted the file, and CompleteConnect relies on it
// being there.
HRESULT CPullInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  ComPtr<IAsyncReader> reader;
  if (FAILED(pin->QueryInterface(IAsyncReader::iid, reader.ReleaseAndGetVoidAddress())) || !reader)
    return E_NOINTERFACE;
  hr = host_->CheckFile(reader.Get());
  if (FAILED(hr)) return hr;
  reader_ = std::move(reader);
  return S_OK;
}

HRESULT CPullInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  if (!reader_) return E_UNEXPECTED;
  hr = host_->CompleteInput(reader_.Get());
  if (FAILED(hr)) return hr;
  // The graph and the application learn of every output pin made.
  for (int n = m_pFilter->GetPinCount() - 1; n > 0; --n) {
    // Pin 0 is the input, so the loop runs once for each output: two outputs give two notices.
    m_pFilter->IncrementPinVersion();
    m_pFilter->NotifyEvent(EC_GRAPH_CHANGED, 0, 0);
  }
  return hr;
}

HRESULT CPullInputPin::BreakConnect() {
  // The outputs go first, while the reader they were made from is still held.
  host_->ReleaseOutputs();
  reader_.Reset();
  return CBaseInputPin::BreakConnect();
}

// The base's result is not passed on, so whatever it reports cannot make stopping fail.
HRESULT CPullInputPin::Inactive() {
  CBaseInputPin::Inactive();
  return S_OK;
}

// ---- output -----------------------------------------------------------------

namespace {
// Buffers of each output: enough to keep a decoder busy, few enough that a
// stalled consumer holds the reading soon.
constexpr long kVideoBuffers = 8;
constexpr long kAudioBuffers = 16;
}  // namespace

CPullOutputPin::CPullOutputPin(const char* objectName, CBaseFilter* filter, IMediaSeeking* seeking, CCritSec* lock,
                               HRESULT* phr, const char16_t* name, const CMediaType& type, bool video,
                               long bufferBytes)
    : CBaseOutputPin(objectName, filter, lock, phr, name),
      seeking_(seeking),
      type_(type),
      video_(video),
      bufferBytes_(std::max<long>(bufferBytes, 1)) {}

CPullOutputPin::~CPullOutputPin() { queue_.reset(); }

// Seeking asked of an output pin is answered by the object given at construction; without one the
// base decides.
HRESULT CPullOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking && seeking_) return GetInterface(seeking_, ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Only the three GUIDs are compared; a type whose format block differs is still accepted.
HRESULT CPullOutputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (mt->majortype != type_.majortype || mt->subtype != type_.subtype || mt->formattype != type_.formattype)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CPullOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return mt->Set(type_);
}

HRESULT CPullOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  if (!allocator || !props) return E_POINTER;
  // A request from downstream can raise the numbers but not lower them: 4 video buffers become 8,
  // and 20 stay 20.
  props->cBuffers = std::max<long>(props->cBuffers, video_ ? kVideoBuffers : kAudioBuffers);
  props->cbBuffer = std::max<long>(props->cbBuffer, bufferBytes_);
  if (props->cbAlign <= 0) props->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(props, &actual);
  if (FAILED(hr)) return hr;
  // The allocator may grant less than was asked. Smaller buffers are accepted, since DeliverChunk
  // splits a chunk over several samples.
  return actual.cbBuffer > 0 && actual.cBuffers > 0 ? S_OK : E_FAIL;
}

// Makes a fresh queue for each run, and only for a connected pin. This has to come before the
// reading starts, because StartReading sends its new segment through the queue.
HRESULT CPullOutputPin::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr) || !IsConnected()) return hr;
  hr = S_OK;
  queue_ = std::make_unique<COutputQueue>(GetConnected(), &hr);
  if (FAILED(hr)) queue_.reset();
  return hr;
}

void CPullOutputPin::ReleaseQueue() { queue_.reset(); }
// Makes a GetDeliveryBuffer that is waiting on the reading thread fail, so DeliverChunk returns
// and the thread can be joined. Commit must follow before the next pass can get buffers.
HRESULT CPullOutputPin::Decommit() { return m_pAllocator ? m_pAllocator->Decommit() : S_OK; }
HRESULT CPullOutputPin::Commit() { return m_pAllocator ? m_pAllocator->Commit() : S_OK; }

// Splits a chunk over as many samples as its size needs: 100000 bytes in buffers of 40000 go out
// as 40000, 40000 and 20000, read from offsets 0, 40000 and 80000. S_FALSE means that this pin
// takes no more, E_FAIL that the data could not be read.
HRESULT CPullOutputPin::DeliverChunk(const ChunkReader& read, uint32_t size, const SampleTimes& times) {
  if (!Wants()) return S_FALSE;
  bool first = true;
  uint32_t from = 0;
  // `first` lets a chunk of size 0 through once, as an empty sample.
  while (first || size > 0) {
    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) return S_FALSE;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    const uint32_t n = std::min<uint32_t>(size, uint32_t(std::max<LONG>(sample->GetSize(), 0)));
    if (n && !read(from, n, buffer)) return E_FAIL;
    // Zeroed room after the data lets a decoder parse the sample in place.
    if (uint32_t(std::max<LONG>(sample->GetSize(), 0)) - n >= kDecoderInputPadding)
      std::memset(buffer + n, 0, kDecoderInputPadding);
    // The zeroed padding is not counted in the length.
    sample->SetActualDataLength(LONG(n));
    REFERENCE_TIME start = times.start.value_or(0), stop = times.stop.value_or(0);
    // Time, sync point and discontinuity belong to the start of the chunk, so only its first
    // sample has them; preroll holds for every piece. A stop time without a start is not passed
    // on.
    if (first && times.start) sample->SetTime(&start, times.stop ? &stop : nullptr);
    sample->SetSyncPoint(first && times.sync);
    sample->SetPreroll(times.preroll);
    sample->SetDiscontinuity(first && times.discontinuity);
    hr = queue_->Receive(sample.Get());
    if (hr != S_OK) return S_FALSE;
    from += n;
    size -= n;
    first = false;
    // A buffer without room would leave `size` unchanged and the loop without an end.
    if (n == 0) break;
  }
  return S_OK;
}

// The bytes are copied before the call returns, so `data` need not outlive it.
HRESULT CPullOutputPin::DeliverBytes(const uint8_t* data, uint32_t size, const SampleTimes& times) {
  return DeliverChunk(
      [data](uint32_t from, uint32_t n, BYTE* to) {
        std::memcpy(to, data + from, n);
        return true;
      },
      size, times);
}

// This and the three calls below do nothing on a pin without a queue, so the filter can loop over
// its outputs whether connected or not.
void CPullOutputPin::QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (queue_) queue_->NewSegment(start, stop, rate);
}
void CPullOutputPin::QueueEndOfStream() {
  // Sent through the queue so that it arrives after the samples already waiting there.
  if (queue_) queue_->EOS();
}
void CPullOutputPin::QueueBeginFlush() {
  if (queue_) queue_->BeginFlush();
}
void CPullOutputPin::QueueEndFlush() {
  if (queue_) queue_->EndFlush();
}

}  // namespace outside
