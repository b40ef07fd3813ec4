/*
 * Answers seek, rate and position requests at both ends of a filter graph. A source keeps its
 * start, stop and rate in fields guarded by a lock it shares; a setter writes the field, lets go
 * of the lock and then calls the derived class's Change hook, whose failure reaches the caller. A
 * pass-through keeps no positions of its own: it asks its input pin for the connected peer at each
 * call and hands the request on. The renderer's kind works out the current position itself, from
 * the start time registered for the latest timed sample.
 */
#include "platform/dshow/seeking.h"

#include <cmath>

#include "platform/com/com_ptr.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

// ---- CSourceSeeking ------------------------------------------------------------------------

CSourceSeeking::CSourceSeeking(const char* name, IUnknown* outer, HRESULT* phr, CCritSec* lock)
    : CUnknown(name, outer), m_pLock(lock) {
  if (phr) *phr = S_OK;
}

HRESULT CSourceSeeking::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSourceSeeking::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = m_dwSeekingCaps;
  return S_OK;
}

// The mask is both input and output: on return it holds only the asked bits that are supported.
// Asking 0x9 of a source with 0x7 leaves 0x1 and gives S_FALSE; asking 0x8 leaves 0 and gives
// E_FAIL. An empty request compares equal and gives S_OK.
HRESULT CSourceSeeking::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  DWORD asked = *capabilities;
  *capabilities &= m_dwSeekingCaps;
  if (*capabilities == asked) return S_OK;
  return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT CSourceSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CSourceSeeking::QueryPreferredFormat(GUID* format) { return GetTimeFormat(format); }

HRESULT CSourceSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CSourceSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

// Media time is the one format accepted, so there is nothing to store. Another format is an error
// here, whereas the two queries above answer S_FALSE for it.
HRESULT CSourceSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CSourceSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(m_pLock);
  *duration = m_rtDuration;
  return S_OK;
}

HRESULT CSourceSeeking::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  CAutoLock lock(m_pLock);
  *stop = m_rtStop;
  return S_OK;
}

// No arithmetic is done: the two formats must match, and the value is then copied through. A null
// on one side still has to match the other, so null to TIME_FORMAT_FRAME gives E_INVALIDARG.
HRESULT CSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                          const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  // A null format means the one in use: media time.
  const GUID& to = targetFormat ? *targetFormat : TIME_FORMAT_MEDIA_TIME;
  const GUID& from = sourceFormat ? *sourceFormat : TIME_FORMAT_MEDIA_TIME;
  if (to != from) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

// Stores the new positions first, then tells the derived source through its hooks. A pointer may
// be null only when its flags neither set a position nor ask for the time back.
HRESULT CSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD currentBits = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
  if ((currentBits || (currentFlags & AM_SEEKING_ReturnTime)) && !current) return E_POINTER;
  if ((stopBits || (stopFlags & AM_SEEKING_ReturnTime)) && !stop) return E_POINTER;
  if (currentBits == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;  // only a stop is incremental
  {
    // Start is updated before stop because an incremental stop counts from the new start: with
    // start 0 and stop 100, an absolute current of 50 and an incremental stop of 30 give 50 and
    // 80. A relative stop moves the old stop instead, so 30 would give 130. Both are in place
    // before either hook runs.
    CAutoLock lock(m_pLock);
    if (currentBits == AM_SEEKING_AbsolutePositioning) m_rtStart = *current;
    else if (currentBits == AM_SEEKING_RelativePositioning) m_rtStart += *current;
    if (stopBits == AM_SEEKING_AbsolutePositioning) m_rtStop = *stop;
    else if (stopBits == AM_SEEKING_IncrementalPositioning) m_rtStop = m_rtStart + *stop;
    else if (stopBits == AM_SEEKING_RelativePositioning) m_rtStop += *stop;
  }
  HRESULT hr = S_OK;
  // The hooks run after the block above has released its lock. The stop goes first, and if
  // ChangeStop fails, ChangeStart is not called and no times are returned.
  if (stopBits) hr = ChangeStop();
  if (SUCCEEDED(hr) && currentBits) hr = ChangeStart();
  if (FAILED(hr)) return hr;
  // The fields are read again under the lock, so the caller gets the values as they stand after
  // the hooks, including a change a hook made to them.
  CAutoLock lock(m_pLock);
  if (currentFlags & AM_SEEKING_ReturnTime) *current = m_rtStart;
  if (stopFlags & AM_SEEKING_ReturnTime) *stop = m_rtStop;
  return S_OK;
}

HRESULT CSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  CAutoLock lock(m_pLock);
  if (current) *current = m_rtStart;
  if (stop) *stop = m_rtStop;
  return S_OK;
}

// The whole duration counts as available, from 0 to m_rtDuration. Either pointer may be null when
// the caller does not want that end.
HRESULT CSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  CAutoLock lock(m_pLock);
  if (earliest) *earliest = 0;
  if (latest) *latest = m_rtDuration;
  return S_OK;
}

// The rate is stored as given, with no range check here; a derived source that supports only some
// rates has to refuse the others in ChangeRate.
HRESULT CSourceSeeking::SetRate(double rate) {
  {
    CAutoLock lock(m_pLock);
    m_dRateSeeking = rate;
  }
  return ChangeRate();
}

HRESULT CSourceSeeking::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  CAutoLock lock(m_pLock);
  *rate = m_dRateSeeking;
  return S_OK;
}

HRESULT CSourceSeeking::GetPreroll(LONGLONG* preroll) {
  if (!preroll) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

// ---- CSourcePosition -----------------------------------------------------------------------

namespace {
// Rounds to the nearest unit rather than cutting off, so a product that lands just under a whole
// number in floating point does not lose a unit. With UNITS at 10,000,000 per second, 1.5 s
// becomes 15,000,000.
REFERENCE_TIME FromSeconds(REFTIME t) { return static_cast<REFERENCE_TIME>(std::llround(t * double(UNITS))); }
REFTIME ToSeconds(REFERENCE_TIME t) { return double(t) / double(UNITS); }
// Automation booleans use -1, all bits set, for true; a plain 1 would fail a caller that compares
// with that value.
constexpr LONG OATRUE = -1;
}  // namespace

CSourcePosition::CSourcePosition(const char* name, IUnknown* outer, HRESULT* phr, CCritSec* lock)
    : CUnknown(name, outer), m_pLock(lock) {
  if (phr) *phr = S_OK;
}

HRESULT CSourcePosition::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // IMediaPosition derives from IDispatch, so the same pointer serves both requests.
  if (riid == IID_IMediaPosition || riid == IID_IDispatch)
    return GetInterface(static_cast<IMediaPosition*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSourcePosition::get_Duration(REFTIME* length) {
  if (!length) return E_POINTER;
  CAutoLock lock(m_pLock);
  *length = ToSeconds(m_Duration);
  return S_OK;
}

// Takes seconds but stores media time, the unit ChangeStart finds in m_Start. The inner block ends
// the lock before the hook is called.
HRESULT CSourcePosition::put_CurrentPosition(REFTIME time) {
  {
    CAutoLock lock(m_pLock);
    m_Start = FromSeconds(time);
  }
  return ChangeStart();
}

HRESULT CSourcePosition::get_StopTime(REFTIME* time) {
  if (!time) return E_POINTER;
  CAutoLock lock(m_pLock);
  *time = ToSeconds(m_Stop);
  return S_OK;
}

HRESULT CSourcePosition::put_StopTime(REFTIME time) {
  {
    CAutoLock lock(m_pLock);
    m_Stop = FromSeconds(time);
  }
  return ChangeStop();
}

HRESULT CSourcePosition::put_Rate(double rate) {
  {
    CAutoLock lock(m_pLock);
    m_Rate = rate;
  }
  return ChangeRate();
}

HRESULT CSourcePosition::get_Rate(double* rate) {
  if (!rate) return E_POINTER;
  CAutoLock lock(m_pLock);
  *rate = m_Rate;
  return S_OK;
}

HRESULT CSourcePosition::CanSeekForward(LONG* can) {
  if (!can) return E_POINTER;
  *can = OATRUE;
  return S_OK;
}

HRESULT CSourcePosition::CanSeekBackward(LONG* can) {
  if (!can) return E_POINTER;
  *can = OATRUE;
  return S_OK;
}

// ---- CPosPassThru ----------------------------------------------------------------------------

CPosPassThru::CPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* inputPin)
    : CUnknown(name, outer), inputPin_(inputPin) {
  // A null pin is reported but the object still exists; its peer lookups then answer
  // VFW_E_NOT_CONNECTED.
  if (phr) *phr = inputPin ? S_OK : E_POINTER;
}

HRESULT CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  if (riid == IID_IMediaPosition || riid == IID_IDispatch) return GetInterface(static_cast<IMediaPosition*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Finds the pin at the other end of the connection and asks it for IMediaSeeking. On success the
// caller owns the reference in *seeking; the reference to the pin itself is dropped on return.
// Clearing *seeking first lets the null test below catch a peer that reports success without
// giving an interface.
HRESULT CPosPassThru::PeerSeeking(IMediaSeeking** seeking) {
  *seeking = nullptr;
  ComPtr<IPin> peer;
  if (!inputPin_ || FAILED(inputPin_->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer)
    return VFW_E_NOT_CONNECTED;
  if (FAILED(peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking))) || !*seeking)
    return E_NOTIMPL;
  return S_OK;
}

HRESULT CPosPassThru::PeerPosition(IMediaPosition** position) {
  *position = nullptr;
  ComPtr<IPin> peer;
  if (!inputPin_ || FAILED(inputPin_->ConnectedTo(peer.ReleaseAndGetAddressOf())) || !peer)
    return VFW_E_NOT_CONNECTED;
  if (FAILED(peer->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(position))) || !*position)
    return E_NOTIMPL;
  return S_OK;
}

namespace {

// Common path of the forwarding methods: `get` looks up the peer, and its error is returned
// without making the call. The ComPtr holds the peer's interface until `call` returns, so a
// disconnection meanwhile cannot release the last reference under it. Peer must be named by the
// user of the template, as it cannot be deduced from the lambdas.
template <class Peer, class Get, class F>
HRESULT PassOn(Get get, F call) {
  return GuardedCall([&]() -> HRESULT {
    ComPtr<Peer> peer;
    HRESULT hr = get(peer.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    return call(peer.Get());
  });
}

}  // namespace

// Expands to a whole return statement. `expr` must name the peer's interface `s`, the lambda's
// parameter, and sees the method's own arguments by reference, which is sound because the call
// finishes before the method returns.
#define VELORAN_SEEK_PASS(expr) \
  return PassOn<IMediaSeeking>([this](IMediaSeeking** p) { return PeerSeeking(p); }, [&](IMediaSeeking* s) { return expr; })
#define VELORAN_POSITION_PASS(expr) \
  return PassOn<IMediaPosition>([this](IMediaPosition** p) { return PeerPosition(p); }, [&](IMediaPosition* s) { return expr; })

HRESULT CPosPassThru::GetCapabilities(DWORD* c) { VELORAN_SEEK_PASS(s->GetCapabilities(c)); }
HRESULT CPosPassThru::CheckCapabilities(DWORD* c) { VELORAN_SEEK_PASS(s->CheckCapabilities(c)); }
HRESULT CPosPassThru::IsFormatSupported(const GUID* f) { VELORAN_SEEK_PASS(s->IsFormatSupported(f)); }
HRESULT CPosPassThru::QueryPreferredFormat(GUID* f) { VELORAN_SEEK_PASS(s->QueryPreferredFormat(f)); }
HRESULT CPosPassThru::GetTimeFormat(GUID* f) { VELORAN_SEEK_PASS(s->GetTimeFormat(f)); }
HRESULT CPosPassThru::IsUsingTimeFormat(const GUID* f) { VELORAN_SEEK_PASS(s->IsUsingTimeFormat(f)); }
HRESULT CPosPassThru::SetTimeFormat(const GUID* f) { VELORAN_SEEK_PASS(s->SetTimeFormat(f)); }
HRESULT CPosPassThru::GetDuration(LONGLONG* d) { VELORAN_SEEK_PASS(s->GetDuration(d)); }
HRESULT CPosPassThru::GetStopPosition(LONGLONG* p) { VELORAN_SEEK_PASS(s->GetStopPosition(p)); }
HRESULT CPosPassThru::GetCurrentPosition(LONGLONG* p) { VELORAN_SEEK_PASS(s->GetCurrentPosition(p)); }
HRESULT CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                        const GUID* sourceFormat) {
  VELORAN_SEEK_PASS(s->ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
HRESULT CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  VELORAN_SEEK_PASS(s->SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT CPosPassThru::GetPositions(LONGLONG* c, LONGLONG* p) { VELORAN_SEEK_PASS(s->GetPositions(c, p)); }
HRESULT CPosPassThru::GetAvailable(LONGLONG* e, LONGLONG* l) { VELORAN_SEEK_PASS(s->GetAvailable(e, l)); }
HRESULT CPosPassThru::SetRate(double r) { VELORAN_SEEK_PASS(s->SetRate(r)); }
HRESULT CPosPassThru::GetRate(double* r) { VELORAN_SEEK_PASS(s->GetRate(r)); }
HRESULT CPosPassThru::GetPreroll(LONGLONG* p) { VELORAN_SEEK_PASS(s->GetPreroll(p)); }

HRESULT CPosPassThru::get_Duration(REFTIME* t) { VELORAN_POSITION_PASS(s->get_Duration(t)); }
HRESULT CPosPassThru::put_CurrentPosition(REFTIME t) { VELORAN_POSITION_PASS(s->put_CurrentPosition(t)); }
HRESULT CPosPassThru::get_CurrentPosition(REFTIME* t) { VELORAN_POSITION_PASS(s->get_CurrentPosition(t)); }
HRESULT CPosPassThru::get_StopTime(REFTIME* t) { VELORAN_POSITION_PASS(s->get_StopTime(t)); }
HRESULT CPosPassThru::put_StopTime(REFTIME t) { VELORAN_POSITION_PASS(s->put_StopTime(t)); }
HRESULT CPosPassThru::get_PrerollTime(REFTIME* t) { VELORAN_POSITION_PASS(s->get_PrerollTime(t)); }
HRESULT CPosPassThru::put_PrerollTime(REFTIME t) { VELORAN_POSITION_PASS(s->put_PrerollTime(t)); }
HRESULT CPosPassThru::put_Rate(double r) { VELORAN_POSITION_PASS(s->put_Rate(r)); }
HRESULT CPosPassThru::get_Rate(double* r) { VELORAN_POSITION_PASS(s->get_Rate(r)); }
HRESULT CPosPassThru::CanSeekForward(LONG* c) { VELORAN_POSITION_PASS(s->CanSeekForward(c)); }
HRESULT CPosPassThru::CanSeekBackward(LONG* c) { VELORAN_POSITION_PASS(s->CanSeekBackward(c)); }

#undef VELORAN_SEEK_PASS
#undef VELORAN_POSITION_PASS

// ---- CRendererPosPassThru ------------------------------------------------------------------

CRendererPosPassThru::CRendererPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* inputPin)
    : CPosPassThru(name, outer, phr, inputPin) {}

// Only the start time is kept. A sample with a start but no stop still counts as timed, since
// GetTime then returns a success code.
HRESULT CRendererPosPassThru::RegisterMediaTime(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  REFERENCE_TIME start = 0, stop = 0;
  if (FAILED(sample->GetTime(&start, &stop))) return S_FALSE;  // untimed: the position stays
  std::lock_guard lock(timeLock_);
  haveTime_ = true;
  lastStart_ = start;
  return S_OK;
}

// Makes the position read 0 again until the next timed sample is registered.
HRESULT CRendererPosPassThru::ResetMediaTime() {
  std::lock_guard lock(timeLock_);
  haveTime_ = false;
  lastStart_ = 0;
  return S_OK;
}

// Upstream is asked only for its time format, and for a conversion when that is needed. If there
// is no seeking peer, `format` keeps its initial media time and the position is still answered, so
// an unconnected renderer does not fail here.
HRESULT CRendererPosPassThru::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    ComPtr<IMediaSeeking> upstream;
    HRESULT hr = PeerSeeking(upstream.ReleaseAndGetAddressOf());
    GUID format = TIME_FORMAT_MEDIA_TIME;
    if (SUCCEEDED(hr)) upstream->GetTimeFormat(&format);
    REFERENCE_TIME t;
    {
      // The time is copied out so that timeLock_ is not held during the calls upstream that
      // follow.
      std::lock_guard lock(timeLock_);
      t = haveTime_ ? lastStart_ : 0;
    }
    if (format == TIME_FORMAT_MEDIA_TIME) {
      *current = t;
      return S_OK;
    }
    // From here on `upstream` is set: the format can differ from media time only after the peer
    // was found and asked.
    if (format == TIME_FORMAT_FRAME) {
      LONGLONG frame = 0;
      // Converting one frame to media time gives the length of a frame. Adding half of it before
      // dividing rounds to nearest: with a frame of 333667 and a start of 667333, plain division
      // gives 1, but (667333 + 166833) / 333667 gives 2. Negative times are negated first and the
      // result negated back, since integer division cuts towards zero and the added half would
      // otherwise pull the wrong way.
      hr = upstream->ConvertTimeFormat(&frame, &TIME_FORMAT_MEDIA_TIME, 1, &TIME_FORMAT_FRAME);
      if (FAILED(hr)) return hr;
      // Keeps a zero length out of the division below and a negative one out of the rounding.
      if (frame <= 0) return E_UNEXPECTED;
      *current = t >= 0 ? (t + frame / 2) / frame : -((-t + frame / 2) / frame);
      return S_OK;
    }
    return upstream->GetCurrentPosition(current);
  });
}

// Null arguments are refused before *unk is touched. The non-delegating unknown is handed out
// because the outer object needs to reach this object's own QueryInterface; a delegating one would
// lead back to the outer. The explicit AddRef is the reference the caller must release.
HRESULT CreatePosPassThru(IUnknown* outer, BOOL isRenderer, IPin* inputPin, IUnknown** unk) {
  if (!unk || !inputPin) return E_POINTER;
  *unk = nullptr;
  return GuardedCall([&]() -> HRESULT {
    HRESULT hr = S_OK;
    CPosPassThru* pass = isRenderer ? new CRendererPosPassThru("CRendererPosPassThru", outer, &hr, inputPin)
                                    : new CPosPassThru("CPosPassThru", outer, &hr, inputPin);
    *unk = pass->NonDelegatingUnknown();
    (*unk)->AddRef();
    return hr;
  });
}
