/*
 * Creates the filter graph, holds the interfaces queried from it and waits for its events. Init
 * drops the old graph before making a new one and raises the ready flag only once the required
 * interfaces are there. The graph lock covers releasing, querying and copying the pointers.
 */
#include "mainprog/backend/graph/ds_graph.h"

#include "platform/com/module_loader.h"
#include "platform/dshow/guids.h"

// The qualified call states that only this class's release runs: by now the derived part is
// already destroyed.
CDSGraph::~CDSGraph() { CDSGraph::ReleaseGraph(); }

HRESULT CDSGraph::CreateGraph() {
  return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IGraphBuilder::iid,
                          graph_.ReleaseAndGetVoidAddress());
}

HRESULT CDSGraph::Init() {
  ReleaseGraph();
  HRESULT hr = CreateGraph();
  if (FAILED(hr)) return hr;
  hr = QueryInterfaces();
  if (FAILED(hr)) return hr;
  ready_ = true;
  return S_OK;
}

void CDSGraph::ReleaseGraph() {
  CAutoLock lock(&graphLock_);
  // Cleared before the pointers go, so the flag does not announce a graph that is being taken
  // apart.
  ready_ = false;
  config_ = nullptr;
  events_ = nullptr;
  seeking_ = nullptr;
  control_ = nullptr;
  graph_ = nullptr;
}

HRESULT CDSGraph::QueryInterfaces() {
  if (!graph_) return E_POINTER;
  CAutoLock lock(&graphLock_);
  HRESULT first = S_OK;
  auto query = [&](REFIID iid, void** out) {
    HRESULT hr = graph_->QueryInterface(iid, out);
    // Later queries still run after a failure, but the first error is the one kept.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  query(IMediaControl::iid, control_.ReleaseAndGetVoidAddress());
  query(IMediaSeeking::iid, seeking_.ReleaseAndGetVoidAddress());
  query(IMediaEventEx::iid, events_.ReleaseAndGetVoidAddress());
  if (FAILED(graph_->QueryInterface(IGraphConfig::iid, config_.ReleaseAndGetVoidAddress()))) config_ = nullptr;
  return first;
}

ComPtr<IMediaControl> CDSGraph::SharedControl() {
  CAutoLock lock(&graphLock_);
  return control_;
}

ComPtr<IMediaEventEx> CDSGraph::SharedEvents() {
  CAutoLock lock(&graphLock_);
  return events_;
}

HRESULT CDSGraph::WaitForEvent(LONG code, LONG timeoutMs, LONG_PTR* param1, LONG_PTR* param2) {
  if (param1) *param1 = 0;
  if (param2) *param2 = 0;
  ComPtr<IMediaEventEx> events = SharedEvents();
  // The wait uses this counted copy without the graph lock, so it does not hold up ReleaseGraph.
  if (!events) return E_FAIL;
  for (;;) {
    LONG got = 0;
    LONG_PTR p1 = 0, p2 = 0;
    HRESULT hr = events->GetEvent(&got, &p1, &p2, timeoutMs);
    if (FAILED(hr)) return hr;
    events->FreeEventParams(got, p1, p2);
    if (got == code) {
      if (param1) *param1 = p1;
      if (param2) *param2 = p2;
      return S_OK;
    }
  }
}
