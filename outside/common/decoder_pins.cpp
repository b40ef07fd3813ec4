/*
 * Joins the filter to its neighbours in the graph: the input pin hands samples and stream events
 * to the filter, and the output pin settles the type and buffers of the pictures. Decoding state
 * stays in the filter. Where a call goes to both the base class and the filter, their order
 * matters, above all around a flush. The input connects first, because the output's types come
 * from its headers.
 */
#include "outside/common/decoder_pins.h"

#include <algorithm>

#include "outside/common/outside_decoder.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/seeking.h"

namespace outside {

CDecoderInputPin::CDecoderInputPin(COutsideDecoder* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("CDecoderInputPin", filter, lock, phr, u"Input"), decoder_(filter) {}

HRESULT CDecoderInputPin::CheckMediaType(const CMediaType* mt) { return decoder_->CheckInputType(*mt); }

HRESULT CDecoderInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  return FAILED(hr) ? hr : decoder_->StartStream(m_mt);
}

HRESULT CDecoderInputPin::BreakConnect() {
  decoder_->EndStreamSetup();
  return CBaseInputPin::BreakConnect();
}

// The base class answers S_FALSE during a flush, so the test is for S_OK and not just for failure.
HRESULT CDecoderInputPin::Receive(IMediaSample* sample) {
  HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return decoder_->Decode(sample);
}

HRESULT CDecoderInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return decoder_->EndOfStream();
}

// The base class marks the pin as flushing first, so new samples are refused by the time the
// filter empties the decoder.
HRESULT CDecoderInputPin::BeginFlush() {
  CBaseInputPin::BeginFlush();
  return decoder_->BeginFlush();
}

// The reverse order of BeginFlush: the pin still refuses samples while the filter clears its
// delivery result and passes the end of the flush on.
HRESULT CDecoderInputPin::EndFlush() {
  HRESULT hr = decoder_->EndFlush();
  CBaseInputPin::EndFlush();
  return hr;
}

HRESULT CDecoderInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  CBaseInputPin::NewSegment(tStart, tStop, rate);
  return decoder_->NewSegment(tStart, tStop, rate);
}

CDecoderOutputPin::CDecoderOutputPin(COutsideDecoder* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin("CDecoderOutputPin", filter, lock, phr, u"Output"), decoder_(filter) {}

CDecoderOutputPin::~CDecoderOutputPin() = default;

HRESULT CDecoderOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
    if (!passThru_) {
      IUnknown* inner = nullptr;
      HRESULT hr = CreatePosPassThru(static_cast<IPin*>(this), FALSE, decoder_->Input(), &inner);
      if (FAILED(hr)) return hr;
      // Takes over the reference that the creation returned; later requests reuse the object.
      passThru_.Attach(inner);
    }
    return passThru_->QueryInterface(riid, ppv);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CDecoderOutputPin::CheckMediaType(const CMediaType* mt) { return decoder_->CheckOutputType(*mt); }
HRESULT CDecoderOutputPin::GetMediaType(int position, CMediaType* mt) { return decoder_->GetOutputType(position, mt); }

HRESULT CDecoderOutputPin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = CBaseOutputPin::SetMediaType(mt);
  if (SUCCEEDED(hr)) decoder_->OutputTypeChosen(*mt);
  return hr;
}

HRESULT CDecoderOutputPin::CheckConnect(IPin* pin) {
  if (!decoder_->Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CDecoderOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  if (!decoder_->Input()->IsConnected()) return E_UNEXPECTED;
  ALLOCATOR_PROPERTIES want = *props, actual;
  // Two pictures: one with the sink while the next is being written.
  want.cBuffers = want.cBuffers > 2 ? want.cBuffers : 2;
  want.cbBuffer = std::max(LONG(m_mt.lSampleSize), want.cbBuffer);
  if (want.cbAlign < 1) want.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  // SetProperties may succeed with less than was asked. A single buffer is enough to go on, but
  // one smaller than a picture is not.
  return actual.cBuffers < 1 || actual.cbBuffer < want.cbBuffer ? E_FAIL : S_OK;
}

HRESULT CDecoderOutputPin::ChangeMediaType(const CMediaType& mt) {
  if (!IsConnected() || !m_pAllocator) return VFW_E_NOT_CONNECTED;
  ALLOCATOR_PROPERTIES now;
  HRESULT hr = m_pAllocator->GetProperties(&now);
  if (FAILED(hr)) return hr;
  if (LONG(mt.lSampleSize) > now.cbBuffer) {
    // Buffers still out keep the old size until they come back; the
    // allocator frees them then.
    m_pAllocator->Decommit();
    ALLOCATOR_PROPERTIES want = now, actual;
    want.cbBuffer = LONG(mt.lSampleSize);
    hr = m_pAllocator->SetProperties(&want, &actual);
    // Committed again even when SetProperties failed, so that a refused size does not leave the
    // allocator decommitted.
    HRESULT committed = m_pAllocator->Commit();
    if (FAILED(hr)) return hr;
    if (FAILED(committed)) return committed;
    if (actual.cbBuffer < want.cbBuffer) return E_FAIL;
  }
  // Calls the base class directly, past this class's SetMediaType, so OutputTypeChosen does not
  // run; the filter updates its layout itself once this succeeds.
  return CBaseOutputPin::SetMediaType(&mt);
}

}  // namespace outside
