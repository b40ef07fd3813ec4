/*
 * Presents samples at their time on the run's clock. The input pin forwards upstream calls to the
 * renderer, whose Receive blocks the streaming thread while paused or until the sample is due.
 * m_InterfaceLock orders state changes; m_RendererLock guards the held sample, the end-of-stream
 * flags, the run clock and the generation count. Stop and flush raise the generation and signal
 * m_Changed, which releases blocked threads. Completion is reported by Run or by the end of
 * stream, whichever comes second.
 */
#include "platform/dshow/renderer.h"

#include <chrono>

#include "platform/dshow/errors.h"

// ---- input pin ------------------------------------------------------------------------

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, HRESULT* phr, const char16_t* name)
    : CBaseInputPin("CRendererInputPin", renderer, &renderer->m_InterfaceLock, phr, name), renderer_(renderer) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* mt) { return renderer_->CheckMediaType(mt); }

HRESULT CRendererInputPin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = CBaseInputPin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  return renderer_->SetMediaType(mt);
}

// The renderer goes first and can refuse, in which case the base is not called. CompleteConnect
// runs in the opposite order.
HRESULT CRendererInputPin::BreakConnect() {
  HRESULT hr = renderer_->BreakConnect();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::BreakConnect();
}

HRESULT CRendererInputPin::CompleteConnect(IPin* pin) {
  HRESULT hr = CBaseInputPin::CompleteConnect(pin);
  if (FAILED(hr)) return hr;
  return renderer_->CompleteConnect(pin);
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample) {
  return GuardedCall([&] { return renderer_->Receive(sample); });
}

HRESULT CRendererInputPin::EndOfStream() {
  return GuardedCall([&] { return renderer_->ReceiveEndOfStream(); });
}

HRESULT CRendererInputPin::BeginFlush() {
  CBaseInputPin::BeginFlush();
  renderer_->ReceiveBeginFlush();
  return GuardedCall([&] { return renderer_->BeginFlush(); });
}

// The reverse of BeginFlush: the renderer finishes before the base pin ends its flush. The base is
// called even if the renderer failed.
HRESULT CRendererInputPin::EndFlush() {
  HRESULT hr = GuardedCall([&] { return renderer_->EndFlush(); });
  CBaseInputPin::EndFlush();
  return hr;
}

HRESULT CRendererInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  CBaseInputPin::NewSegment(tStart, tStop, rate);
  renderer_->ClearEndOfStream();
  return S_OK;
}

// ---- renderer -----------------------------------------------------------------------------

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr)
    : CBaseRenderer(clsid, name, outer, phr, [](CBaseRenderer* r, HRESULT* hr) {
        return std::make_unique<CRendererInputPin>(r, hr, u"In");
      }) {}

// makePin runs before any derived renderer is constructed, so it may store the pointer but must
// not count on derived overrides.
CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* phr,
                             const PinFactory& makePin)
    : CBaseFilter(name, outer, &m_InterfaceLock, clsid), m_OwnedPin(makePin(this, phr)), m_InputPin(*m_OwnedPin) {
  HRESULT hr = S_OK;
  m_pPosition = new CRendererPosPassThru("CRendererPosPassThru", GetOwner(), &hr, &m_InputPin);
  m_pPositionUnknown = m_pPosition->NonDelegatingUnknown();
  if (FAILED(hr) && phr) *phr = hr;
}

CBaseRenderer::~CBaseRenderer() = default;

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // The position object has the filter's owner as its outer unknown, so its non-delegating query
  // is used; the delegating one would lead back here.
  if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition)
    return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseRenderer::Stop() {
  CAutoLock lock(&m_InterfaceLock);
  const bool wasActive = IsActive();
  HRESULT hr = CBaseFilter::Stop();
  // Declared outside the block so that the sample is released after m_RendererLock is dropped.
  ComPtr<IMediaSample> released;
  {
    std::lock_guard lk(m_RendererLock);
    ++m_Generation;
    released = std::move(m_pMediaSample);
    m_bEOS = false;
    m_bEOSDelivered = false;
    m_RunClock = nullptr;
    m_Changed.notify_all();
  }
  m_pPosition->ResetMediaTime();
  if (wasActive) OnStopStreaming();
  return hr;
}

HRESULT CBaseRenderer::Pause() {
  CAutoLock lock(&m_InterfaceLock);
  // Only a start from stopped clears the end-of-stream flags; pausing a running filter keeps them,
  // so a finished stream does not report completion twice. If OnStartStreaming fails, the base is
  // never paused.
  if (IsStopped()) {
    {
      std::lock_guard lk(m_RendererLock);
      m_bEOS = false;
      m_bEOSDelivered = false;
    }
    HRESULT hr = OnStartStreaming();
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = CBaseFilter::Pause();
  std::lock_guard lk(m_RendererLock);
  m_Changed.notify_all();
  return hr;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME tStart) {
  CAutoLock lock(&m_InterfaceLock);
  if (IsStopped()) {
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  {
    // Set before the base switches to running, because Receive reads both as soon as it sees that
    // state.
    std::lock_guard lk(m_RendererLock);
    m_RunClock = m_pClock;
    m_RunStart = tStart;
  }
  HRESULT hr = CBaseFilter::Run(tStart);
  if (FAILED(hr)) return hr;
  bool complete = false;
  {
    std::lock_guard lk(m_RendererLock);
    // The stream ended while paused, when ReceiveEndOfStream could not report it. The event is
    // sent after the lock is dropped.
    if (m_bEOS && !m_bEOSDelivered) complete = m_bEOSDelivered = true;
    m_Changed.notify_all();
  }
  if (complete) NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  return hr;
}

// The caller holds m_RendererLock. An unconnected pin counts as cued because no sample will come.
bool CBaseRenderer::IsCuedLocked() { return m_pMediaSample || m_bEOS || !m_InputPin.IsConnected(); }

bool CBaseRenderer::IsCued() {
  std::lock_guard lk(m_RendererLock);
  return IsCuedLocked();
}

bool CBaseRenderer::IsEndOfStream() {
  std::lock_guard lk(m_RendererLock);
  return m_bEOS;
}

HRESULT CBaseRenderer::GetState(DWORD msTimeout, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = State();
  if (*state != State_Paused) return S_OK;
  std::unique_lock lk(m_RendererLock);
  // Leaving the paused state also ends the wait, but without a cue the answer is still
  // VFW_S_STATE_INTERMEDIATE. A timeout of 0 just polls.
  auto settled = [&] { return IsCuedLocked() || State() != State_Paused; };
  if (msTimeout == INFINITE) m_Changed.wait(lk, settled);
  else m_Changed.wait_for(lk, std::chrono::milliseconds(msTimeout), settled);
  return IsCuedLocked() ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  // The qualified call picks the base version; the pin's own override would come straight back
  // here.
  HRESULT hr = m_InputPin.CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;

  ComPtr<IMediaSample> keep(sample);
  std::unique_lock lk(m_RendererLock);
  // Comparing generations catches a Stop or flush even if the filter is running again by the time
  // this thread gets the lock.
  const uint64_t generation = m_Generation;
  auto interrupted = [&] { return m_Generation != generation || State() == State_Stopped; };
  for (;;) {
    if (interrupted()) {
      if (m_pMediaSample.Get() == sample) m_pMediaSample = nullptr;
      return S_FALSE;
    }
    if (State() == State_Paused) {
      if (!m_pMediaSample) {
        // The paused picture: shown once, held until Run, Stop or a flush.
        // The renderer counts as cued only once it is shown, so a caller
        // waiting for the paused state finds the picture on screen.
        lk.unlock();
        m_pPosition->RegisterMediaTime(sample);
        OnReceiveFirstSample(sample);
        lk.lock();
        // The lock was open while the picture was drawn, so the state is judged afresh before the
        // sample is held.
        if (interrupted() || State() != State_Paused) continue;
        m_pMediaSample = sample;
        m_Changed.notify_all();
      }
      m_Changed.wait(lk, [&] { return interrupted() || State() != State_Paused; });
      continue;
    }

    // Running: a timed sample waits for its time on the run's clock.
    REFERENCE_TIME start = 0, stop = 0, late = 0;
    ComPtr<IReferenceClock> clock = m_RunClock;
    const bool timed = clock && SUCCEEDED(sample->GetTime(&start, &stop));
    bool due = true;
    if (timed) {
      // Times are in 100 ns units. With m_RunStart 50000000 and start 400000 the sample is due at
      // 50400000; at 50430000 it is 30000, or 3 ms, late.
      const REFERENCE_TIME dueAt = m_RunStart + start;
      for (;;) {
        REFERENCE_TIME now = 0;
        clock->GetTime(&now);
        if (now >= dueAt) {
          late = now - dueAt;
          break;
        }
        // Rounded up to whole microseconds, so 1 unit left waits 1 and not 0. The loop then
        // rereads the clock, which may not keep pace with the wait's own timer.
        auto wait = std::chrono::microseconds((dueAt - now + 9) / 10);
        if (m_Changed.wait_for(lk, wait, [&] { return interrupted() || State() != State_Running; })) {
          due = false;
          break;
        }
      }
    }
    if (!due) continue;  // paused, stopped or flushed while waiting

    // Rendering runs unlocked so that Stop and flush are not held up by it.
    lk.unlock();
    if (timed) SendQuality(late, start);
    m_pPosition->RegisterMediaTime(sample);
    hr = DoRenderSample(sample);
    lk.lock();
    if (m_pMediaSample.Get() == sample) m_pMediaSample = nullptr;
    return FAILED(hr) ? hr : S_OK;
  }
}

void CBaseRenderer::SendQuality(REFERENCE_TIME late, REFERENCE_TIME timeStamp) {
  IPin* upstream = m_InputPin.GetConnected();
  if (!upstream) return;
  ComPtr<IQualityControl> qc;
  if (FAILED(upstream->QueryInterface(IID_IQualityControl, qc.ReleaseAndGetVoidAddress())) || !qc) return;
  Quality q;
  // Receive passes a lateness of zero or more, so Flood here means exactly on time.
  q.Type = late > 0 ? Famine : Flood;
  q.Proportion = 1000;
  q.Late = late;
  q.TimeStamp = timeStamp;
  qc->Notify(this, q);
}

HRESULT CBaseRenderer::ReceiveEndOfStream() {
  HRESULT hr = m_InputPin.CheckStreaming();
  if (hr != S_OK) return hr;
  bool complete = false;
  {
    std::lock_guard lk(m_RendererLock);
    m_bEOS = true;
    if (State() == State_Running && !m_bEOSDelivered) complete = m_bEOSDelivered = true;
    m_Changed.notify_all();
  }
  if (complete) NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  return EndOfStream();
}

void CBaseRenderer::ReceiveBeginFlush() {
  ComPtr<IMediaSample> released;  // goes back to its allocator after the lock
  std::lock_guard lk(m_RendererLock);
  // A flush leaves the filter state alone, so only this change tells a blocked Receive to give up
  // its sample.
  ++m_Generation;
  released = std::move(m_pMediaSample);
  m_bEOS = false;
  m_bEOSDelivered = false;
  m_Changed.notify_all();
  m_pPosition->ResetMediaTime();
}

// Unlike a flush, this keeps the held sample and the generation, so a blocked Receive carries on.
void CBaseRenderer::ClearEndOfStream() {
  {
    std::lock_guard lk(m_RendererLock);
    m_bEOS = false;
    m_bEOSDelivered = false;
  }
  m_pPosition->ResetMediaTime();
}

// pred runs with m_RendererLock held, so it must not call IsCued, IsEndOfStream or Wake, which
// take it. An interruption wins even if pred is true.
HRESULT CBaseRenderer::WaitUntil(const std::function<bool()>& pred) {
  std::unique_lock lk(m_RendererLock);
  const uint64_t generation = m_Generation;
  auto interrupted = [&] { return m_Generation != generation || State() == State_Stopped; };
  m_Changed.wait(lk, [&] { return interrupted() || pred(); });
  return interrupted() ? VFW_E_STATE_CHANGED : S_OK;
}

void CBaseRenderer::Wake() {
  // Taking the lock keeps the signal from falling between a waiter's test and its sleep.
  std::lock_guard lk(m_RendererLock);
  m_Changed.notify_all();
}
