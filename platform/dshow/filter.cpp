/*
 * Carries the state, clock, graph link and pin lookup that filters share. Pause, Run and Stop
 * drive the connected pins through Active, Run and Inactive, finding them with GetPinCount and
 * GetPin, and then record the new state; a stopped filter that is told to run passes through Pause
 * first. The lock is supplied at construction and must be one the same thread can take again,
 * because Run calls Pause while holding it.
 */
#include "platform/dshow/filter.h"

#include <algorithm>
#include <vector>

#include "platform/dshow/enums.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/pins.h"

CBaseFilter::CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() = default;

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // IBaseFilter extends the other two, so one pointer serves all three.
  if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
    return GetInterface(static_cast<IBaseFilter*>(this), ppv);
  if (riid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
      for (int i = 0, n = GetPinCount(); i < n; ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->IsConnected()) {
          HRESULT hr = pin->Inactive();
          // A failing pin does not keep the others from being deactivated; the first failure is
          // returned, and the filter counts as stopped either way.
          if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
      }
    }
    m_State = State_Stopped;
    return result;
  });
}

HRESULT CBaseFilter::Pause() {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // Coming from running, no pin is called; only the state changes.
    if (m_State == State_Stopped) {
      for (int i = 0, n = GetPinCount(); i < n; ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->IsConnected()) {
          HRESULT hr = pin->Active();
          if (FAILED(hr)) return hr;
        }
      }
    }
    m_State = State_Paused;
    return S_OK;
  });
}

HRESULT CBaseFilter::Run(REFERENCE_TIME tStart) {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // Stored before the pins start, since StreamTime subtracts it. A Run on a running filter only
    // replaces this value.
    m_tStart = tStart;
    if (m_State == State_Stopped) {
      HRESULT hr = Pause();
      if (FAILED(hr)) return hr;
    }
    if (m_State != State_Running) {
      for (int i = 0, n = GetPinCount(); i < n; ++i) {
        CBasePin* pin = GetPin(i);
        if (pin && pin->IsConnected()) {
          HRESULT hr = pin->Run(tStart);
          if (FAILED(hr)) return hr;
        }
      }
    }
    m_State = State_Running;
    return S_OK;
  });
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  CAutoLock lock(m_pLock);
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_pLock);
  // A null clock is accepted and makes StreamTime fail with VFW_E_NO_CLOCK.
  m_pClock = clock;
  return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(m_pLock);
  return m_pClock.CopyTo(clock);
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
  return GuardedCall([&]() -> HRESULT {
    // The enumerator keeps the filter alive while it may ask for pins.
    ComPtr<IBaseFilter> self(this);
    // The lambda runs when the enumerator is made, cloned or reset, and takes the filter lock anew
    // each time.
    return CreatePinEnumerator(
        [self, this] {
          std::vector<ComPtr<IPin>> list;
          CAutoLock lock(m_pLock);
          for (int i = 0, n = GetPinCount(); i < n; ++i)
            if (CBasePin* pin = GetPin(i)) list.emplace_back(static_cast<IPin*>(pin));
          return list;
        },
        pins);
  });
}

HRESULT CBaseFilter::FindPin(const char16_t* id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  *pin = nullptr;
  CAutoLock lock(m_pLock);
  for (int i = 0, n = GetPinCount(); i < n; ++i) {
    CBasePin* p = GetPin(i);
    if (p && p->Name() == id) {
      *pin = p;
      p->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CAutoLock lock(m_pLock);
  *info = FILTER_INFO();
  // Longer names are cut to leave the last unit for the terminator.
  size_t n = std::min(m_pName.size(), size_t(MAX_FILTER_NAME - 1));
  std::copy_n(m_pName.data(), n, info->achName);
  info->pGraph = m_pGraph;
  // The caller gets its own reference to the graph and must release it.
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, const char16_t* name) {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    m_pGraph = graph;
    // Cleared first, so that leaving the graph, or joining one without a sink, keeps no old
    // pointer.
    m_pSink = nullptr;
    if (graph) {
      // Held weakly, like the graph itself: the graph outlives its members.
      IMediaEventSink* sink = nullptr;
      if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
        m_pSink = sink;
        sink->Release();
      }
    }
    m_pName = name ? std::u16string(name) : std::u16string();
    return S_OK;
  });
}

HRESULT CBaseFilter::QueryVendorInfo(char16_t** vendorInfo) {
  if (vendorInfo) *vendorInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_pSink;
  // Happens when the filter is in no graph or its graph offers no sink.
  if (!sink) return E_NOTIMPL;
  return sink->Notify(code, param1, param2);
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& time) {
  CAutoLock lock(m_pLock);
  if (!m_pClock) return VFW_E_NO_CLOCK;
  HRESULT hr = m_pClock->GetTime(&time);
  if (FAILED(hr)) return hr;
  // With the clock at 50,000,000 and m_tStart at 30,000,000 the result is 20,000,000, two seconds;
  // before the start time it is negative.
  time -= m_tStart;
  return S_OK;
}

// Paused counts as active.
bool CBaseFilter::IsActive() { return m_State != State_Stopped; }
bool CBaseFilter::IsStopped() { return m_State == State_Stopped; }
FILTER_STATE CBaseFilter::State() { return m_State; }
