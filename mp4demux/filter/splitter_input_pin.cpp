/*
 * Ties the pull reader to the filter. Buffers read by CImplPullPin go to the filter's Deliver,
 * while its end of stream and flush calls pass through the pin. CheckConnect creates the ring and
 * connects the reader with it before the file is examined, and BreakConnect undoes this, outputs
 * first. Delivery, end of stream and the end of a flush share the filter's receive lock; the start
 * of a flush takes the pin's lock instead.
 */
#include "mp4demux/filter/splitter_input_pin.h"

#include <limits>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "platform/dshow/errors.h"

namespace mp4demux {

// ---- CImplPullPin ---------------------------------------------------------

CImplPullPin::~CImplPullPin() { Inactive(); }

HRESULT CImplPullPin::DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props) {
  // 8 MiB of ring: the longest sample the delivery can cut out whole.
  ALLOCATOR_PROPERTIES wanted{128, 65536, 0, 0};
  // The default applies only when the caller passes no properties: 128 buffers of 65536 bytes are
  // 8388608 bytes.
  return CAdaptivePullPin::DecideAllocator(preferred, props ? props : &wanted);
}

HRESULT CImplPullPin::Receive(IMediaSample* sample, LONGLONG start) {
  CMP4SplitterFilter* filter = pin_->SplitterFilter();
  HRESULT hr;
  {
    // Held only for the state check and the delivery, so this scope has let go of it before
    // NotifyEvent and EndOfStream are called below.
    CAutoLock lock(filter->ReceiveLock());
    hr = pin_->CheckStreaming();
    if (hr != S_OK) return hr;
    hr = filter->Deliver(sample, start);
  }
  if (hr == S_OK) return S_OK;
  // Both results from Deliver become a plain S_FALSE, with no abort event and no end of stream.
  if (hr == S_FALSE || hr == VFW_E_WRONG_STATE) return S_FALSE;
  // A failure raises the abort event and then still ends the streams; a success code other than
  // S_OK and S_FALSE only ends them.
  if (FAILED(hr)) filter->NotifyEvent(EC_ERRORABORT, hr, 0);
  pin_->EndOfStream();
  return hr;
}

HRESULT CImplPullPin::EndOfStream() { return pin_->EndOfStream(); }

void CImplPullPin::OnError(HRESULT hr) {
  if (hr == VFW_E_WRONG_STATE) return;
  if (FAILED(hr)) pin_->SplitterFilter()->NotifyEvent(EC_ERRORABORT, hr, 0);
  pin_->EndOfStream();
}

HRESULT CImplPullPin::BeginFlush() { return pin_->BeginFlush(); }
HRESULT CImplPullPin::EndFlush() { return pin_->EndFlush(); }
void CImplPullPin::OnSeek() { pin_->SplitterFilter()->OnSeek(); }

// ---- CSplitterInputPin ----------------------------------------------------

CSplitterInputPin::CSplitterInputPin(CMP4SplitterFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("CSplitterInputPin", filter, lock, phr, u"Input"), filter_(filter) {}

CSplitterInputPin::~CSplitterInputPin() {
  // The reader was given the ring in CheckConnect, so it disconnects before the pin drops its own
  // reference.
  pull_.Disconnect();
  ReleaseRing();
}

void CSplitterInputPin::ReleaseRing() {
  if (ring_) {
    ring_->NonDelegatingRelease();
    ring_ = nullptr;
  }
}

HRESULT CSplitterInputPin::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  return filter_->CheckInputType(&mt->majortype);
}

HRESULT CSplitterInputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  // A ring left by an earlier attempt goes first; overwriting the pointer would leak its
  // reference.
  ReleaseRing();
  ring_ = CSequentialAllocator::Create();
  if (!ring_) return E_OUTOFMEMORY;
  hr = pull_.Connect(pin, ring_, TRUE);
  if (FAILED(hr)) return hr;
  // Comes last because the filter receives this pin, whose Reader() and Ring() are set up by now.
  return filter_->CheckFileType(this);
}

HRESULT CSplitterInputPin::CompleteConnect(IPin* pin) { return filter_->ParseOnConnect(pin, this); }

HRESULT CSplitterInputPin::BreakConnect() {
  filter_->ReleaseOutputs();
  pull_.Disconnect();
  ReleaseRing();
  return CBaseInputPin::BreakConnect();
}

HRESULT CSplitterInputPin::Active() {
  // No stop at today's length: the pass asks the source for its length
  // after every buffer, so a file still being written is read on.
  pull_.Seek(start_, std::numeric_limits<LONGLONG>::max(), TRUE);
  const HRESULT hr = pull_.Active();
  // Success codes such as S_FALSE are folded into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CSplitterInputPin::Inactive() {
  pull_.Inactive();
  return CBaseInputPin::Inactive();
}

HRESULT CSplitterInputPin::EndOfStream() {
  CAutoLock lock(filter_->ReceiveLock());
  const HRESULT hr = CheckStreaming();
  // While the pin is flushing or stopped, the end of stream is dropped and not sent downstream.
  if (hr != S_OK) return hr;
  return filter_->DeliverEndOfStream();
}

HRESULT CSplitterInputPin::BeginFlush() {
  // Not the receive lock: a delivery blocked downstream holds that one, and the flush is what has
  // to unblock it.
  CAutoLock lock(m_pLock);
  CBaseInputPin::BeginFlush();
  return filter_->DeliverBeginFlush();
}

HRESULT CSplitterInputPin::EndFlush() {
  // Waits for a delivery in progress to leave, so the ring is not emptied nor the streams reset
  // under it.
  CAutoLock lock(filter_->ReceiveLock());
  CBaseInputPin::EndFlush();
  if (ring_) ring_->ConsumeAll();
  filter_->ResetStreams();
  return S_OK;
}

HRESULT CSplitterInputPin::SetStartPosition(REFERENCE_TIME start, BOOL lock) {
  // The filter lock comes before the pull reader's: a restart flushes the
  // pin, which takes it, while holding the reader's lock.
  CAutoLock filter(m_pLock);
  // Kept as well as passed on, because Active() seeks to start_ again.
  start_ = start;
  return pull_.Seek(start, std::numeric_limits<LONGLONG>::max(), lock);
}

HRESULT CSplitterInputPin::SetEndReached() {
  CAutoLock lock(filter_->ReceiveLock());
  const HRESULT hr = CheckStreaming();
  // Only failures return here; with S_FALSE the stop flag is still set.
  if (FAILED(hr)) return hr;
  pull_.SetStopFlag();
  return S_OK;
}

}  // namespace mp4demux
