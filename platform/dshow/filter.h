#pragma once
// The base of every filter: state, clock, graph membership and its pins.
//
// The filter keeps weak pointers to its graph and the graph's event sink
// (the graph holds the filter), and a strong one to its clock.

#include <atomic>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/critsec.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
 public:
  // `lock` is the filter's state lock, which its pins share.
  CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
  ~CBaseFilter() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // The pins, in the order EnumPins walks them.
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME tStart) override;
  HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(const char16_t* id, IPin** pin) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) override;
  HRESULT QueryVendorInfo(char16_t** vendorInfo) override;
  HRESULT Register() override { return E_NOTIMPL; }
  HRESULT Unregister() override { return E_NOTIMPL; }

  // Sends an event to the graph this filter joined; E_NOTIMPL outside one.
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  // The version of the pin set, which a filter that adds pins while it
  // connects moves on with each one (starts at 1).
  LONG GetPinVersion() const { return m_PinVersion; }
  void IncrementPinVersion() { ++m_PinVersion; }
  // The stream time: the clock's time minus the start given to Run.
  HRESULT StreamTime(REFERENCE_TIME& time);

  bool IsActive();
  bool IsStopped();
  FILTER_STATE State();
  IFilterGraph* GetFilterGraph() const { return m_pGraph; }
  IMediaEventSink* GetEventSink() const { return m_pSink.load(); }
  CCritSec* FilterLock() const { return m_pLock; }
  const std::u16string& FilterName() const { return m_pName; }

 protected:
  // Read without the lock by streaming threads (Receive's checks).
  std::atomic<FILTER_STATE> m_State{State_Stopped};
  ComPtr<IReferenceClock> m_pClock;
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  CCritSec* m_pLock;
  std::u16string m_pName;
  IFilterGraph* m_pGraph = nullptr;     // weak: the graph holds us
  std::atomic<IMediaEventSink*> m_pSink{nullptr};  // weak, the graph's; read by streaming threads
  std::atomic<LONG> m_PinVersion{1};
};
