#pragma once
// The filter graph: holds the filters, connects them (directly or through
// registered filters), changes their state downstream-first, gathers their
// events and seeks through the first connected renderer.
//
// No thread of its own. Application threads make every call but Notify;
// streaming threads only raise events (Notify, never blocking) and may ask
// IGraphConfig::Reconnect, which refuses them at once.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/critsec.h"
#include "platform/com/event.h"
#include "platform/com/cunknown.h"
#include "platform/com/persist.h"
#include "platform/dshow/interfaces.h"

class CFilterGraph : public CUnknown,
                     public IGraphBuilder,
                     public IMediaControl,
                     public IMediaFilter,
                     public IMediaSeeking,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public IGraphConfig,
                     public IPersistStream {
 public:
  // For the built-in class table.
  static HRESULT CreateInstance(REFIID riid, void** ppv);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IDispatch, shared by IMediaControl and IMediaEventEx: no late binding.
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t, LCID, void** typeInfo) override;
  HRESULT GetIDsOfNames(REFIID, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, void*, void*, void*, uint32_t*) override { return E_NOTIMPL; }

  // IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) override;
  HRESULT RemoveFilter(IBaseFilter* filter) override;
  HRESULT EnumFilters(IEnumFilters** filters) override;
  HRESULT FindFilterByName(const char16_t* name, IBaseFilter** filter) override;
  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override;
  HRESULT Reconnect(IPin* pin) override;
  HRESULT Disconnect(IPin* pin) override;
  HRESULT SetDefaultSyncSource() override;

  // IGraphBuilder
  HRESULT Connect(IPin* out, IPin* in) override;
  HRESULT Render(IPin* out) override;
  HRESULT RenderFile(const char16_t*, const char16_t*) override { return E_NOTIMPL; }
  HRESULT AddSourceFilter(const char16_t* fileName, const char16_t* filterName, IBaseFilter** filter) override;
  HRESULT SetLogFile(uintptr_t) override { return E_NOTIMPL; }
  HRESULT Abort() override { return E_NOTIMPL; }
  HRESULT ShouldOperationContinue() override { return S_OK; }

  // IMediaControl and IMediaFilter
  HRESULT Run() override;
  HRESULT Run(REFERENCE_TIME tStart) override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(LONG msTimeout, OAFilterState* state) override;
  HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) override;
  HRESULT RenderFile(char16_t*) override { return E_NOTIMPL; }
  HRESULT AddSourceFilter(char16_t*, IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
  HRESULT StopWhenReady() override { return E_NOTIMPL; }
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;

  // IMediaSeeking, through the first connected renderer.
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

  // IMediaEvent(Ex)
  // The handle is the address of an Event, owned by the graph, that stays
  // set while events wait to be taken.
  HRESULT GetEventHandle(OAEVENT* handle) override;
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override;
  HRESULT WaitForCompletion(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT CancelDefaultHandling(LONG) override { return E_NOTIMPL; }
  HRESULT RestoreDefaultHandling(LONG) override { return E_NOTIMPL; }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
  HRESULT SetNotifyWindow(uintptr_t, LONG, LONG_PTR) override { return E_NOTIMPL; }
  HRESULT SetNotifyFlags(LONG) override { return E_NOTIMPL; }
  HRESULT GetNotifyFlags(LONG*) override { return E_NOTIMPL; }

  // IMediaEventSink: from any thread; takes only the event queue's lock.
  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

  // IGraphConfig: a stopped graph only; refused at once (no wait for the
  // graph lock) while the graph is busy or streaming.
  HRESULT Reconnect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt, IBaseFilter* filter, Event* abort,
                    DWORD flags) override;

  // IPersistStream: the graph's image (graphfile.h); Load adds to a
  // stopped graph.
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

 private:
  friend class GraphOperation;
  friend class ConnectSearch;
  struct Member {
    ComPtr<IBaseFilter> filter;
    std::u16string name;
  };
  struct QueuedEvent {
    LONG code;
    LONG_PTR param1, param2;
  };

  CFilterGraph();
  ~CFilterGraph() override;

  // Under the graph lock.
  std::vector<IBaseFilter*> DownstreamFirst();
  std::set<IBaseFilter*> ConnectedRenderers();
  HRESULT PauseLocked();
  // From the graph's clock unless `start` is given (IMediaFilter::Run).
  HRESULT RunLocked(std::optional<REFERENCE_TIME> start);
  HRESULT StopLocked();
  void DistributeClock();
  HRESULT RemoveFilterLocked(IBaseFilter* filter);
  HRESULT ReconnectNow(IPin* pin, const AM_MEDIA_TYPE* mt);
  bool IsMember(IBaseFilter* filter);
  // The IMediaSeeking of the first connected renderer that answers it.
  ComPtr<IMediaSeeking> RendererSeeking();
  // Clears the EC_COMPLETE count (Stop, seek) and, at Run, names the
  // renderers that must each report before the graph does.
  void ResetCompletion();
  void ExpectCompletion(std::set<IBaseFilter*> renderers);
  void Post(LONG code, LONG_PTR param1, LONG_PTR param2);

  CCritSec graphLock_;
  std::vector<Member> filters_;  // in AddFilter order
  FILTER_STATE state_ = State_Stopped;
  ComPtr<IReferenceClock> clock_;
  bool clockChosen_ = false;  // by the application, or taken at the first Pause
  REFERENCE_TIME runStart_ = 0;
  REFERENCE_TIME streamTimeAtPause_ = 0;
  GUID timeFormat_;
  LONGLONG seekBase_ = 0;  // the position last sought, in timeFormat_
  // Reconnections asked for inside a graph operation, done after it.
  int operationDepth_ = 0;
  std::vector<ComPtr<IPin>> deferred_;

  std::mutex eventLock_;
  std::condition_variable eventArrived_;
  std::deque<QueuedEvent> events_;
  Event eventsWaiting_{true, false};  // set exactly while events_ holds any
  std::set<IBaseFilter*> expectedComplete_;
  std::set<IBaseFilter*> receivedComplete_;
  bool counting_ = false;
  bool completeSent_ = false;
};

// Scope of one graph-building call under the graph lock: the outermost one
// runs, on leaving, the reconnections deferred meanwhile.
class GraphOperation {
 public:
  explicit GraphOperation(CFilterGraph* graph);
  ~GraphOperation();
  GraphOperation(const GraphOperation&) = delete;
  GraphOperation& operator=(const GraphOperation&) = delete;

 private:
  CFilterGraph* graph_;
};
