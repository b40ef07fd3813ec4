/*
 * Implements the connection handshake between pins and the flow of samples from an output pin to
 * an input pin. Connect picks candidate types and hands each to AttemptConnection, which calls the
 * virtual hooks CheckConnect, CheckMediaType, SetMediaType and CompleteConnect; the peer's
 * ReceiveConnection runs the same hooks in the same order. BreakConnect undoes what the hooks
 * acquired and must cope with a handshake that stopped at any step. On the output side,
 * CompleteConnect also settles the allocator, which Active commits and Inactive decommits. While
 * streaming, Deliver calls the peer's Receive, which first asks CheckStreaming whether samples are
 * welcome.
 */
#include "platform/dshow/pins.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/com/task_mem.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/enums.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filter.h"

namespace {

// What a refused type becomes for the caller of a connection.
HRESULT TypeRefusal(HRESULT hr) {
  // A hook may refuse with S_FALSE, which counts as success and would make a failed connection
  // look made. S_FALSE, E_FAIL and E_INVALIDARG therefore become VFW_E_TYPE_NOT_ACCEPTED, while a
  // specific error such as E_OUTOFMEMORY passes through.
  if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) return VFW_E_TYPE_NOT_ACCEPTED;
  return hr;
}

}  // namespace

// ---- CBasePin ------------------------------------------------------------------

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                   PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr),
      m_pName(name ? name : u""),
      m_dir(dir),
      m_pLock(lock),
      m_pFilter(filter) {
  (void)phr;
}

CBasePin::~CBasePin() = default;

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
  if (riid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin has no reference count of its own: references to it are counted on the filter, so holding
// a pin keeps its whole filter alive.
ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

bool CBasePin::IsStopped() { return m_pFilter->IsStopped(); }

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
  if (!receivePin) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (mt) {
      partial = *mt;
      if (!partial.IsValid()) return E_OUTOFMEMORY;
    }
    // A fully specified type is the caller's demand, so it is tried alone and its result returned.
    // A type with any GUID_NULL in it only filters the candidates below.
    if (mt && !partial.IsPartiallySpecified()) return AttemptConnection(receivePin, &partial);

    // Candidates: the receiver's types first, then our own.
    bool tried = false;
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int round = 0; round < 2; ++round) {
      ComPtr<IEnumMediaTypes> types;
      HRESULT hr = round == 0 ? receivePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())
                              : EnumMediaTypes(types.ReleaseAndGetAddressOf());
      // A pin that cannot enumerate its types is no error; the other pin's list may still contain
      // a match.
      if (FAILED(hr) || !types) continue;
      hr = TryMediaTypes(receivePin, mt ? &partial : nullptr, types.Get(), &tried);
      if (SUCCEEDED(hr)) return hr;
      if (tried) last = hr;
    }
    return last;
  });
}

// Tries the enumerated types in order until one connects. With none left it returns the last
// attempt's error, or VFW_E_NO_ACCEPTABLE_TYPES if no candidate matched partial. A null partial
// lets every valid candidate through.
HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types, bool* tried) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* candidate = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &candidate, &fetched) != S_OK || fetched != 1 || !candidate) break;
    // The enumerator hands over ownership of the structure. Copying it and deleting it at once
    // means that none of the exits below has to free it.
    CMediaType type(*candidate);
    DeleteMediaType(candidate);
    if (!type.IsValid() || !MatchMediaType(partial, &type)) continue;
    *tried = true;
    last = AttemptConnection(receivePin, &type);
    if (SUCCEEDED(last)) return last;
  }
  return last;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* mt) {
  // Each step is guarded on its own, so a hook or peer that throws still
  // leaves both pins unconnected.
  HRESULT hr = GuardedCall([&] { return CheckConnect(receivePin); });
  if (FAILED(hr)) {
    // CheckConnect may have acquired something before failing, as CBaseOutputPin's does with the
    // peer's IMemInputPin, so BreakConnect runs even this early.
    GuardedCall([&] { return BreakConnect(); });
    return hr;
  }
  hr = GuardedCall([&] { return CheckMediaType(mt); });
  if (hr != S_OK) {
    GuardedCall([&] { return BreakConnect(); });
    return TypeRefusal(hr);
  }
  // Set before the remaining hooks and the peer's ReceiveConnection run, so that they already find
  // this pin connected. Each failure from here on must clear it again.
  m_Connected = receivePin;
  hr = GuardedCall([&] { return SetMediaType(mt); });
  if (SUCCEEDED(hr)) {
    hr = GuardedCall([&] { return receivePin->ReceiveConnection(this, mt); });
    if (SUCCEEDED(hr)) {
      hr = GuardedCall([&] { return CompleteConnect(receivePin); });
      if (SUCCEEDED(hr)) return S_OK;
      // The peer took the connection: undo it there too.
      GuardedCall([&] { return receivePin->Disconnect(); });
    }
  }
  GuardedCall([&] { return BreakConnect(); });
  m_Connected = nullptr;
  // SetMediaType may have stored the type already, and an unconnected pin must not keep it.
  m_mt.InitMediaType();
  return hr;
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // These two refusals return directly and not through refuse, which would tear down the
    // connection that already exists.
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    // Puts the pin back to unconnected and passes the error on. BreakConnect is guarded, so a
    // throwing hook cannot replace the error being reported.
    auto refuse = [&](HRESULT hr) {
      m_Connected = nullptr;
      m_mt.InitMediaType();
      GuardedCall([&] { return BreakConnect(); });
      return hr;
    };
    HRESULT hr = GuardedCall([&] { return CheckConnect(connector); });
    if (FAILED(hr)) return refuse(hr);
    CMediaType type(*mt);
    if (!type.IsValid()) return refuse(E_OUTOFMEMORY);
    hr = GuardedCall([&] { return CheckMediaType(&type); });
    // Only S_OK accepts a type. S_FALSE counts as a refusal, and TypeRefusal turns it into a
    // failure the connecting pin will notice.
    if (hr != S_OK) return refuse(TypeRefusal(hr));
    m_Connected = connector;
    hr = GuardedCall([&] { return SetMediaType(&type); });
    if (SUCCEEDED(hr)) hr = GuardedCall([&] { return CompleteConnect(connector); });
    if (SUCCEEDED(hr)) return S_OK;
    return refuse(hr);
  });
}

HRESULT CBasePin::Disconnect() {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
  });
}

// Releases this side only; the peer needs its own Disconnect. An unconnected pin answers S_FALSE,
// and if BreakConnect fails the connection and its type stay in place.
HRESULT CBasePin::DisconnectInternal() {
  if (!m_Connected) return S_FALSE;
  HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  m_Connected = nullptr;
  m_mt.InitMediaType();
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = nullptr;
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  // The caller receives a reference of its own and must release it.
  return m_Connected.CopyTo(pin);
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  CAutoLock lock(m_pLock);
  *mt = AM_MEDIA_TYPE();
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  // The structure was emptied above because CopyMediaType needs a destination without a format
  // block, and so that an unconnected pin hands back an empty type. The caller frees the copy with
  // FreeMediaType.
  return CopyMediaType(mt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  *info = PIN_INFO();
  info->pFilter = m_pFilter;
  // The caller owns this reference and must release info->pFilter.
  m_pFilter->AddRef();
  info->dir = m_dir;
  // Longer names are cut to leave room for the terminator, which comes from the cleared structure,
  // as copy_n writes none.
  size_t n = std::min(m_pName.size(), size_t(MAX_PIN_NAME - 1));
  std::copy_n(m_pName.data(), n, info->achName);
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* dir) {
  if (!dir) return E_POINTER;
  *dir = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryId(char16_t** id) {
  if (!id) return E_POINTER;
  // Counts the terminator: a two-character name takes (2 + 1) * 2 = 6 bytes. The caller frees the
  // string with CoTaskMemFree.
  size_t bytes = (m_pName.size() + 1) * sizeof(char16_t);
  *id = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, m_pName.c_str(), bytes);
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CMediaType type(*mt);
    if (!type.IsValid()) return S_FALSE;
    // The question is yes or no, so errors from the hook also come back as S_FALSE.
    return CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
  });
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  return GuardedCall([&]() -> HRESULT {
    // The callback below can run after this call has returned. The captured reference keeps the
    // pin, and with it the filter, alive for as long as the enumerator holds the callback.
    ComPtr<IPin> self(this);
    return CreateMediaTypeEnumerator(
        [self, this] {
          std::vector<CMediaType> list;
          CAutoLock lock(m_pLock);
          for (int i = 0;; ++i) {
            CMediaType mt;
            // Positions count up from 0 until the first answer other than S_OK, so an override of
            // GetMediaType must end its list that way or this loop never finishes.
            if (GetMediaType(i, &mt) != S_OK) break;
            list.push_back(mt);
          }
          return list;
        },
        types);
  });
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  m_tStart = tStart;
  m_tStop = tStop;
  m_dRate = rate;
  return S_OK;
}

HRESULT CBasePin::Notify(IBaseFilter* self, Quality q) {
  // Quality messages come upstream from a streaming thread that may hold
  // locks of the filters below; the filter lock here could close a cycle
  // with a Stop going downstream, so only the sink's own leaf lock is taken.
  ComPtr<IQualityControl> sink;
  {
    std::lock_guard lock(m_QSinkLock);
    // Taking a copy lets the sink be called after the lock is released, so a sink that calls
    // SetSink from within Notify does not block on it.
    sink = m_pQSink;
  }
  if (!sink) return E_FAIL;
  return sink->Notify(self, q);
}

// A null sink is allowed and makes Notify answer E_FAIL.
HRESULT CBasePin::SetSink(IQualityControl* sink) {
  std::lock_guard lock(m_QSinkLock);
  m_pQSink = sink;
  return S_OK;
}

// Offers no types by default. Neither answer is S_OK, so EnumMediaTypes produces an empty list.
HRESULT CBasePin::GetMediaType(int position, CMediaType*) {
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// If the copy fails, Set leaves m_mt in its initial state, and the returned error makes the
// handshake undo itself.
HRESULT CBasePin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = m_mt.Set(*mt);
  return hr;
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION dir;
  HRESULT hr = pin->QueryDirection(&dir);
  if (FAILED(hr)) return hr;
  // A connection needs opposite directions: an input pin offered another input pin answers
  // VFW_E_INVALID_DIRECTION.
  return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// ---- CBaseInputPin ---------------------------------------------------------------

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                             const char16_t* name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() = default;

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // When OffersMemInputPin says no, the interface is withheld here, and an output pin that asks
  // for it in CheckConnect refuses the connection.
  if (riid == IID_IMemInputPin && OffersMemInputPin()) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Created on first request and then kept, so repeated calls hand out the same allocator until
  // NotifyAllocator replaces it or BreakConnect drops it.
  if (!m_pAllocator) {
    HRESULT hr = CMemAllocator::Create(m_pAllocator.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
  }
  return m_pAllocator.CopyTo(allocator);
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (!allocator) return E_POINTER;
  CAutoLock lock(m_pLock);
  m_pAllocator = allocator;
  m_bReadOnly = readOnly != 0;
  return S_OK;
}

// S_OK alone means that samples may flow. Flushing is tested before the run-time error, so during
// a flush the upstream pin sees S_FALSE, a quiet stop, even if the stream has failed.
HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    AM_MEDIA_TYPE* attached = nullptr;
    // A sample carries a type only when the format changes. An accepted type is only checked here,
    // not stored: m_mt still holds the type from the connection.
    if (sample->GetMediaType(&attached) == S_OK && attached) {
      CMediaType type(*attached);
      DeleteMediaType(attached);
      if (!type.IsValid() || CheckMediaType(&type) != S_OK) {
        // A type the pin cannot take ends the stream with an error.
        m_bRunTimeError = true;
        // The error flag is already set, so further samples get VFW_E_RUNTIME_ERROR from
        // CheckStreaming until EndFlush or Inactive clears it.
        EndOfStream();
        m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
        return VFW_E_INVALIDMEDIATYPE;
      }
    }
    return S_OK;
  });
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    // Stops at the first sample not answered with S_OK and does not count it: if the third of five
    // gets S_FALSE, processed is 2 and S_FALSE is returned.
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

HRESULT CBaseInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = true;
  return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = false;
  // A flush gives the stream a fresh start, so an earlier type error no longer blocks Receive.
  m_bRunTimeError = false;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  m_pAllocator = nullptr;
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  // Both flags are reset before the allocator check, so the next run starts clear even when there
  // is no allocator to decommit.
  m_bRunTimeError = false;
  m_bFlushing = false;
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

// ---- CBaseOutputPin --------------------------------------------------------------

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                               const char16_t* name)
    : CBasePin(objectName, filter, lock, phr, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() = default;

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  // The interface is kept for DecideAllocator and Deliver. It is acquired this early so that a
  // peer without sample transport is refused before any type is tried; BreakConnect releases it.
  hr = pin->QueryInterface(IID_IMemInputPin, m_pInputPin.ReleaseAndGetVoidAddress());
  if (FAILED(hr) || !m_pInputPin) return E_NOINTERFACE;
  return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  return DecideAllocator(m_pInputPin.Get(), m_pAllocator.ReleaseAndGetAddressOf());
}

// Prefers the receiver's allocator and falls back to one of our own if that is missing, cannot be
// sized or is turned down. On failure *allocator stays null; on success the caller owns the
// reference.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  if (!pin || !allocator) return E_POINTER;
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES props;
  pin->GetAllocatorRequirements(&props);
  // Alignment 0 is raised to 1, meaning no constraint, before DecideBufferSize sees the
  // properties.
  if (props.cbAlign == 0) props.cbAlign = 1;

  ComPtr<IMemAllocator> offered;
  HRESULT hr = pin->GetAllocator(offered.ReleaseAndGetAddressOf());
  if (SUCCEEDED(hr) && offered) {
    hr = DecideBufferSize(offered.Get(), &props);
    // The receiver is told only after sizing has succeeded, so it never gets word of an allocator
    // this pin could not configure.
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(offered.Get(), FALSE);
    if (SUCCEEDED(hr)) {
      *allocator = offered.Detach();
      return S_OK;
    }
  }
  ComPtr<IMemAllocator> own;
  hr = InitAllocator(own.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  hr = DecideBufferSize(own.Get(), &props);
  if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(own.Get(), FALSE);
  if (FAILED(hr)) return hr;
  *allocator = own.Detach();
  return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) { return CMemAllocator::Create(allocator); }

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator) {
    // The receiver may hold a reference of its own, so dropping ours need not end the allocator.
    // Decommitting first stops it from handing out buffers.
    m_pAllocator->Decommit();
    m_pAllocator = nullptr;
  }
  m_pInputPin = nullptr;
  return S_OK;
}

HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  // GetBuffer fails on an allocator that is not committed, so this must come before the first
  // GetDeliveryBuffer.
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  // Decommitting also releases a thread waiting in GetBuffer for a free sample, which could
  // otherwise hold up a stop.
  return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
  if (!m_pAllocator) return E_NOINTERFACE;
  return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

// Passes the receiver's answer back unchanged; anything but S_OK, including S_FALSE during a
// flush, tells the caller to stop sending. The filter lock is not taken here.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(sample);
}

// Stream control goes through the connected IPin, while samples use IMemInputPin. Both calls run
// on the caller's thread, so end of stream sent after the last Deliver has returned stays behind
// that sample.
HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(tStart, tStop, rate);
}
