/*
 * Holds a set of named filters, connects their pins, moves them together between stopped, paused
 * and running, and queues their events. Building calls run inside a GraphOperation, which takes
 * graphLock_ and counts nesting, so that reconnections asked for meanwhile wait until the
 * outermost call ends. State changes go through PauseLocked, RunLocked and StopLocked, which
 * expect graphLock_ to be held and visit the filters downstream first. Events have a lock of their
 * own, so a streaming thread can call Notify while another thread holds graphLock_ and waits for
 * it to stop.
 */
#include "platform/dshow/graph/filtergraph.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "platform/com/memory_stream.h"
#include "platform/dshow/clock.h"
#include "platform/dshow/enums.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/graphfile.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

using namespace pin_walk;

namespace {

// Run starts the clock this far ahead, so every filter is running before
// the first sample falls due.
constexpr REFERENCE_TIME kRunLead = 10 * 10'000;

// "Dec" with 3 gives "Dec 0003". The buffer fits because AddFilter stops at 9999: a space, four
// digits and the terminator.
std::u16string NumberedName(const std::u16string& base, int n) {
  char digits[8];
  snprintf(digits, sizeof digits, " %04d", n);
  return base + Utf8ToUtf16(digits);
}

}  // namespace

// ---- operations ---------------------------------------------------------------------

GraphOperation::GraphOperation(CFilterGraph* graph) : graph_(graph) {
  graph_->graphLock_.Lock();
  ++graph_->operationDepth_;
}

// The depth stays at 1 while the queue drains. A filter that calls Reconnect from inside
// ReconnectNow raises it to 2, so its request joins the queue and this same loop serves it instead
// of recursing.
GraphOperation::~GraphOperation() {
  if (graph_->operationDepth_ == 1) {
    // Reconnections asked for by the filters while this operation ran
    // (a decoder changing its output in CompleteConnect) happen now.
    while (!graph_->deferred_.empty()) {
      ComPtr<IPin> pin = std::move(graph_->deferred_.front());
      // The entry leaves the queue before the reconnection, which may append to deferred_ and move
      // its elements; the local pointer keeps the pin alive meanwhile.
      graph_->deferred_.erase(graph_->deferred_.begin());
      graph_->ReconnectNow(pin.Get(), nullptr);
    }
  }
  --graph_->operationDepth_;
  graph_->graphLock_.Unlock();
}

// ---- object --------------------------------------------------------------------------

CFilterGraph::CFilterGraph() : CUnknown("CFilterGraph", nullptr), timeFormat_(TIME_FORMAT_MEDIA_TIME) {}

CFilterGraph::~CFilterGraph() {
  CAutoLock lock(&graphLock_);
  // Removal does not check the state, so the filters are stopped first. Each one then leaves
  // through RemoveFilterLocked, which also tells it that it no longer belongs to a graph.
  StopLocked();
  while (!filters_.empty()) RemoveFilterLocked(filters_.back().filter.Get());
}

HRESULT CFilterGraph::CreateInstance(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* graph = new (std::nothrow) CFilterGraph();
  if (!graph) return E_OUTOFMEMORY;
  // This temporary reference covers the query: if the interface is refused, releasing it destroys
  // the object, otherwise the caller's reference remains.
  graph->NonDelegatingAddRef();
  HRESULT hr = graph->NonDelegatingQueryInterface(riid, ppv);
  graph->NonDelegatingRelease();
  return hr;
}

// IDispatch and IPersist are each inherited through more than one interface, so each is tied to
// one fixed base; a cast straight to them would be ambiguous.
HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IGraphBuilder || riid == IID_IFilterGraph) return GetInterface(static_cast<IGraphBuilder*>(this), ppv);
  if (riid == IID_IMediaControl || riid == IID_IDispatch) return GetInterface(static_cast<IMediaControl*>(this), ppv);
  if (riid == IID_IMediaFilter || riid == IID_IPersist) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  if (riid == IID_IMediaEventEx || riid == IID_IMediaEvent) return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
  if (riid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
  if (riid == IID_IGraphConfig) return GetInterface(static_cast<IGraphConfig*>(this), ppv);
  if (riid == IID_IPersistStream) return GetInterface(static_cast<IPersistStream*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CFilterGraph::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CFilterGraph::GetTypeInfo(uint32_t, LCID, void** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CFilterGraph::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_FilterGraph;
  return S_OK;
}

// ---- persistence ---------------------------------------------------------------------

HRESULT CFilterGraph::Load(IStream* stream) { return LoadGraph(static_cast<IGraphBuilder*>(this), stream); }

HRESULT CFilterGraph::Save(IStream* stream, BOOL) { return SaveGraph(static_cast<IGraphBuilder*>(this), stream); }

HRESULT CFilterGraph::GetSizeMax(uint64_t* size) {
  if (!size) return E_POINTER;
  ComPtr<IStream> image;
  HRESULT hr = CreateMemoryStream(image.ReleaseAndGetAddressOf());
  // The size is measured by saving the whole graph to a memory stream, so a call costs as much as
  // a Save and the result is exact for the present graph.
  if (SUCCEEDED(hr)) hr = Save(image.Get(), FALSE);
  if (FAILED(hr)) return hr;
  uint64_t end = 0;
  image->Seek(0, STREAM_SEEK_END, &end);
  *size = end;
  return S_OK;
}

// ---- building ------------------------------------------------------------------------

bool CFilterGraph::IsMember(IBaseFilter* filter) {
  return std::any_of(filters_.begin(), filters_.end(), [&](const Member& m) { return m.filter.Get() == filter; });
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, const char16_t* name) {
  if (!filter) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (IsMember(filter)) return E_INVALIDARG;
    std::u16string base;
    if (name && *name) {
      base = name;
    } else {
      CLSID clsid;
      std::optional<RegisteredFilter> registered;
      // Without a given name the filter takes the one registered for its class, or "Filter" when
      // there is none.
      if (SUCCEEDED(filter->GetClassID(&clsid))) registered = filter_registry::ReadFilter(clsid);
      base = registered && !registered->name.empty() ? Utf8ToUtf16(registered->name) : u"Filter";
    }
    // Leaves room for the five characters NumberedName appends and a terminator, so a numbered
    // name still fits in MAX_FILTER_NAME.
    base = base.substr(0, MAX_FILTER_NAME - 6);
    auto taken = [&](const std::u16string& n) {
      return std::any_of(filters_.begin(), filters_.end(), [&](const Member& m) { return m.name == n; });
    };
    std::u16string unique = base;
    HRESULT result = S_OK;
    // If "Dec" and "Dec 0001" are taken, the filter joins as "Dec 0002". VFW_S_DUPLICATE_NAME is a
    // success code, so the filter is added all the same.
    for (int n = 1; taken(unique); ++n) {
      if (n > 9999) return E_FAIL;
      unique = NumberedName(base, n);
      result = VFW_S_DUPLICATE_NAME;
    }
    // The filter joins before it is listed, so one that refuses leaves filters_ untouched.
    HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(hr)) return hr;
    filters_.push_back({ComPtr<IBaseFilter>(filter), unique});
    // A late arrival gets the clock the others already have. Before a clock is chosen there is
    // nothing to pass on; PauseLocked or a SetSyncSource call distributes it later.
    if (clockChosen_) filter->SetSyncSource(clock_.Get());
    return result;
  });
}

// The caller holds graphLock_ and sees to it that the graph is stopped; RemoveFilter checks the
// state, while the destructor stops the graph itself.
HRESULT CFilterGraph::RemoveFilterLocked(IBaseFilter* filter) {
  auto it = std::find_if(filters_.begin(), filters_.end(), [&](const Member& m) { return m.filter.Get() == filter; });
  if (it == filters_.end()) return VFW_E_NOT_FOUND;
  // Erasing the member drops the graph's reference, and the filter is still called after that.
  ComPtr<IBaseFilter> keep = it->filter;
  for (const ComPtr<IPin>& pin : Pins(filter)) {
    if (ComPtr<IPin> peer = PeerOf(pin.Get())) {
      // Each pin keeps its own side of a connection, so both ends have to be disconnected.
      peer->Disconnect();
      pin->Disconnect();
    }
  }
  filters_.erase(it);
  filter->SetSyncSource(nullptr);
  filter->JoinFilterGraph(nullptr, nullptr);
  return S_OK;
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter) {
  if (!filter) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return RemoveFilterLocked(filter);
  });
}

HRESULT CFilterGraph::EnumFilters(IEnumFilters** out) {
  return GuardedCall([&]() -> HRESULT {
    ComPtr<IFilterGraph> self(static_cast<IGraphBuilder*>(this));  // the enumerator keeps us alive
    return CreateFilterEnumerator(
        [self, this] {
          CAutoLock lock(&graphLock_);
          std::vector<ComPtr<IBaseFilter>> list;
          // The list holds strong pointers copied under the lock, so its filters stay valid even
          // if they are removed from the graph afterwards.
          for (const Member& m : filters_) list.push_back(m.filter);
          return list;
        },
        out);
  });
}

HRESULT CFilterGraph::FindFilterByName(const char16_t* name, IBaseFilter** filter) {
  if (!name || !filter) return E_POINTER;
  *filter = nullptr;
  CAutoLock lock(&graphLock_);
  for (const Member& m : filters_) {
    if (m.name == name) return m.filter.CopyTo(filter);
  }
  return VFW_E_NOT_FOUND;
}

HRESULT CFilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) {
  if (!out || !in) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!IsDirection(out, PINDIR_OUTPUT) || !IsDirection(in, PINDIR_INPUT)) return VFW_E_INVALID_DIRECTION;
    return out->Connect(in, mt);
  });
}

HRESULT CFilterGraph::ReconnectNow(IPin* pin, const AM_MEDIA_TYPE* mt) {
  // The peer is fetched and held before anything is disconnected, since afterwards the pin no
  // longer knows it. Either end may be passed in; the swap makes sure the output does the
  // connecting. If Connect fails, both pins stay unconnected.
  ComPtr<IPin> peer = PeerOf(pin);
  if (!peer) return VFW_E_NOT_CONNECTED;
  ComPtr<IPin> out(pin), in = peer;
  if (IsDirection(pin, PINDIR_INPUT)) std::swap(out, in);
  out->Disconnect();
  in->Disconnect();
  return out->Connect(in.Get(), mt);
}

HRESULT CFilterGraph::Reconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (!PeerOf(pin)) return VFW_E_NOT_CONNECTED;
    // This call's own GraphOperation already counts as 1, so a higher depth means that another
    // graph call is under way.
    if (operationDepth_ > 1) {
      // Inside another graph call on this thread: after it returns.
      deferred_.emplace_back(pin);
      return S_OK;
    }
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return ReconnectNow(pin, nullptr);
  });
}

HRESULT CFilterGraph::Disconnect(IPin* pin) {
  if (!pin) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    GraphOperation op(this);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return pin->Disconnect();
  });
}

HRESULT CFilterGraph::Reconnect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt, IBaseFilter*, Event*, DWORD) {
  if (!out && !in) return E_POINTER;
  // Never waits: a streaming thread asking while the graph changes state
  // would otherwise wait for a Stop that waits for it.
  if (!graphLock_.TryLock()) return VFW_E_WRONG_STATE;
  // Gives back the lock taken by TryLock on every return path. The GraphOperation below locks a
  // second time on the same thread, so it cannot block, and it ends before this object does.
  struct Unlock {
    CCritSec& lock;
    ~Unlock() { lock.Unlock(); }
  } unlock{graphLock_};
  return GuardedCall([&]() -> HRESULT {
    if (state_ != State_Stopped) return VFW_E_WRONG_STATE;
    GraphOperation op(this);
    ComPtr<IPin> o(out), i(in);
    // One of the two pins may be null and is then taken from the other's present connection, which
    // must be read before the Disconnect calls.
    if (!o) o = PeerOf(in);
    if (!i) i = PeerOf(out);
    if (!o || !i) return VFW_E_NOT_CONNECTED;
    o->Disconnect();
    i->Disconnect();
    return o->Connect(i.Get(), mt);
  });
}

// ---- state -------------------------------------------------------------------------------

std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst() {
  // Depth-first over the connections, a filter after all it feeds.
  std::vector<IBaseFilter*> order;
  // Marking a filter before following its outputs ends the recursion on a loop and lists a filter
  // reached by two paths only once. A source feeding a splitter that feeds A and B gives A, B,
  // splitter, source. The pointers are not counted, so they hold only while the graph lock keeps
  // filters_ unchanged.
  std::set<IBaseFilter*> seen;
  std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* f) {
    if (!seen.insert(f).second) return;
    for (const ComPtr<IPin>& pin : Pins(f, PINDIR_OUTPUT)) {
      ComPtr<IPin> peer = PeerOf(pin.Get());
      ComPtr<IBaseFilter> next = peer ? OwnerOf(peer.Get()) : nullptr;
      if (next && IsMember(next.Get())) visit(next.Get());
    }
    order.push_back(f);
  };
  // Starting from every member also brings in filters that are connected to nothing.
  for (const Member& m : filters_) visit(m.filter.Get());
  return order;
}

std::set<IBaseFilter*> CFilterGraph::ConnectedRenderers() {
  std::set<IBaseFilter*> renderers;
  for (const Member& m : filters_)
    if (IsConnectedRenderer(m.filter.Get())) renderers.insert(m.filter.Get());
  return renderers;
}

void CFilterGraph::DistributeClock() {
  for (const Member& m : filters_) m.filter->SetSyncSource(clock_.Get());
}

HRESULT CFilterGraph::PauseLocked() {
  // The system clock is only a default. A null clock set through SetSyncSource also sets
  // clockChosen_, so the graph then runs without a clock and none is made here.
  if (state_ == State_Stopped && !clockChosen_) {
    ComPtr<IReferenceClock> clock;
    if (SUCCEEDED(CSystemClock::Create(clock.ReleaseAndGetAddressOf()))) {
      clock_ = clock;
      clockChosen_ = true;
      DistributeClock();
    }
  }
  if (state_ == State_Running && clock_) {
    REFERENCE_TIME now = 0;
    clock_->GetTime(&now);
    // Remembers how far the stream had come, for RunLocked to resume from. With runStart_
    // 5,000,000 and the clock at 25,000,000 that is 20,000,000, or two seconds in 100 ns units.
    streamTimeAtPause_ = now - runStart_;
  }
  HRESULT result = S_OK;
  // Downstream first, so a filter is ready to receive before the ones that feed it start to
  // deliver. The loop goes on after a failure and keeps the first error; then the whole graph is
  // stopped.
  for (IBaseFilter* f : DownstreamFirst()) {
    HRESULT hr = f->Pause();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (FAILED(result)) {
    StopLocked();
    return result;
  }
  state_ = State_Paused;
  for (const Member& m : filters_) {
    FILTER_STATE s;
    // A zero timeout only asks. S_FALSE tells the caller that some filter is still getting ready,
    // and GetState can be used to wait for it.
    if (m.filter->GetState(0, &s) == VFW_S_STATE_INTERMEDIATE) return S_FALSE;
  }
  return S_OK;
}

HRESULT CFilterGraph::RunLocked(std::optional<REFERENCE_TIME> start) {
  if (state_ == State_Running) return S_OK;
  if (state_ == State_Stopped) {
    // Filters are taken through paused on the way to running. S_FALSE from PauseLocked is a
    // success, so Run does not wait for the cues to finish.
    HRESULT hr = PauseLocked();
    if (FAILED(hr)) return hr;
  }
  if (start) {
    runStart_ = *start;  // the caller's start time instead of the graph's own
  } else {
    REFERENCE_TIME now = 0;
    if (clock_) clock_->GetTime(&now);
    // Shifts the start back by the stream time already played. Paused at 20,000,000 and resumed
    // with the clock at 90,000,000, the start is 70,100,000, so stream time reaches 20,000,000
    // again when the 10 ms lead is over. Without a clock the start is 0.
    runStart_ = clock_ ? now + kRunLead - streamTimeAtPause_ : 0;
  }
  // Must come before the Run calls, since a renderer with nothing left to play may report its end
  // as soon as it runs.
  ExpectCompletion(ConnectedRenderers());
  HRESULT result = S_OK;
  for (IBaseFilter* f : DownstreamFirst()) {
    HRESULT hr = f->Run(runStart_);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (FAILED(result)) {
    StopLocked();
    return result;
  }
  state_ = State_Running;
  return S_OK;
}

HRESULT CFilterGraph::StopLocked() {
  HRESULT result = S_OK;
  for (IBaseFilter* f : DownstreamFirst()) {
    HRESULT hr = f->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  // The graph counts as stopped even if a filter reported an error, and the next Run begins at
  // stream time zero. Events already queued stay in the queue.
  state_ = State_Stopped;
  streamTimeAtPause_ = 0;
  ResetCompletion();
  return result;
}

HRESULT CFilterGraph::Run() {
  return GuardedCall([&] {
    CAutoLock lock(&graphLock_);
    return RunLocked(std::nullopt);
  });
}

HRESULT CFilterGraph::Run(REFERENCE_TIME tStart) {
  return GuardedCall([&] {
    CAutoLock lock(&graphLock_);
    return RunLocked(tStart);
  });
}

HRESULT CFilterGraph::Pause() {
  return GuardedCall([&] {
    CAutoLock lock(&graphLock_);
    return PauseLocked();
  });
}

HRESULT CFilterGraph::Stop() {
  return GuardedCall([&] {
    CAutoLock lock(&graphLock_);
    return StopLocked();
  });
}

HRESULT CFilterGraph::GetState(DWORD msTimeout, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    std::vector<ComPtr<IBaseFilter>> members;
    {
      CAutoLock lock(&graphLock_);
      *state = state_;
      for (const Member& m : filters_) members.push_back(m.filter);
    }
    // The waits for cues run outside the graph lock; they end with the time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
    bool cantCue = false;
    for (const ComPtr<IBaseFilter>& f : members) {
      DWORD left = 0;
      // INFINITE is passed on as it is; counted against the deadline it would become an ordinary,
      // finite time.
      if (msTimeout == INFINITE) {
        left = INFINITE;
      } else {
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // All filters share one deadline: of 500 ms, if the first filter takes 200, the second
        // gets 300. Once the time is used up the rest are only polled.
        left = rest.count() > 0 ? DWORD(rest.count()) : 0;
      }
      FILTER_STATE s;
      HRESULT hr = f->GetState(left, &s);
      if (hr == VFW_S_STATE_INTERMEDIATE) return VFW_S_STATE_INTERMEDIATE;
      // Remembered rather than returned, because a later filter may still be in transition and
      // that answer takes precedence.
      if (hr == VFW_S_CANT_CUE) cantCue = true;
    }
    return cantCue ? VFW_S_CANT_CUE : S_OK;
  });
}

HRESULT CFilterGraph::GetState(LONG msTimeout, OAFilterState* state) {
  if (!state) return E_POINTER;
  FILTER_STATE s = State_Stopped;
  // A negative timeout, such as -1, means to wait without limit.
  HRESULT hr = GetState(msTimeout < 0 ? INFINITE : DWORD(msTimeout), &s);
  *state = s;
  return hr;
}

HRESULT CFilterGraph::SetSyncSource(IReferenceClock* clock) {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(&graphLock_);
    clock_ = clock;
    clockChosen_ = true;
    DistributeClock();
    return S_OK;
  });
}

HRESULT CFilterGraph::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(&graphLock_);
  return clock_.CopyTo(clock);
}

HRESULT CFilterGraph::SetDefaultSyncSource() {
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(&graphLock_);
    ComPtr<IReferenceClock> clock;
    HRESULT hr = CSystemClock::Create(clock.ReleaseAndGetAddressOf());
    // On failure the previous clock stays in use.
    if (FAILED(hr)) return hr;
    clock_ = clock;
    clockChosen_ = true;
    DistributeClock();
    return S_OK;
  });
}

// ---- events ------------------------------------------------------------------------------

void CFilterGraph::Post(LONG code, LONG_PTR param1, LONG_PTR param2) {
  // The caller holds eventLock_. The event object serves those who wait on the handle and the
  // condition variable serves GetEvent, so both have to be signalled.
  events_.push_back({code, param1, param2});
  eventsWaiting_.Set();
  eventArrived_.notify_all();
}

void CFilterGraph::ResetCompletion() {
  std::lock_guard lock(eventLock_);
  expectedComplete_.clear();
  receivedComplete_.clear();
  counting_ = false;
  completeSent_ = false;
}

void CFilterGraph::ExpectCompletion(std::set<IBaseFilter*> renderers) {
  std::lock_guard lock(eventLock_);
  expectedComplete_ = std::move(renderers);
  counting_ = true;
  // An empty set is included in every other, so without the test for empty a graph without
  // renderers would complete at once. Reports that came in before this call, for example while
  // paused, are counted here.
  if (!completeSent_ && !expectedComplete_.empty() &&
      std::includes(receivedComplete_.begin(), receivedComplete_.end(), expectedComplete_.begin(),
                    expectedComplete_.end())) {
    completeSent_ = true;
    Post(EC_COMPLETE, S_OK, 0);
  }
}

HRESULT CFilterGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
  return GuardedCall([&]() -> HRESULT {
    std::lock_guard lock(eventLock_);
    if (code != EC_COMPLETE) {
      Post(code, param1, param2);
      return S_OK;
    }
    // One EC_COMPLETE for the graph, once every renderer running has sent
    // its own.
    receivedComplete_.insert(reinterpret_cast<IBaseFilter*>(param2));
    // With renderers A and B, A's report is only stored, and B's posts the single event with B's
    // param1. The pointers are compared by address and never followed; std::includes can be used
    // because both sets are sorted the same way. completeSent_ blocks a second event until the
    // graph is stopped.
    if (counting_ && !completeSent_ &&
        std::includes(receivedComplete_.begin(), receivedComplete_.end(), expectedComplete_.begin(),
                      expectedComplete_.end())) {
      completeSent_ = true;
      Post(EC_COMPLETE, param1, 0);
    }
    return S_OK;
  });
}

HRESULT CFilterGraph::GetEventHandle(OAEVENT* handle) {
  if (!handle) return E_POINTER;
  *handle = reinterpret_cast<OAEVENT>(&eventsWaiting_);
  return S_OK;
}

HRESULT CFilterGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) {
  if (!code || !param1 || !param2) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    std::unique_lock lock(eventLock_);
    auto any = [&] { return !events_.empty(); };
    // Waiting releases eventLock_, so Notify can still post. The predicate guards against wake-ups
    // without an event, and a timeout of 0 only polls.
    if (msTimeout < 0) eventArrived_.wait(lock, any);
    else eventArrived_.wait_for(lock, std::chrono::milliseconds(msTimeout), any);
    if (events_.empty()) return E_ABORT;
    QueuedEvent e = events_.front();
    events_.pop_front();
    // Reset under the same lock that Post needs, so an event arriving right after the last one was
    // taken cannot have its signal wiped out.
    if (events_.empty()) eventsWaiting_.Reset();
    *code = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
  });
}
