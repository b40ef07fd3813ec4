/*
 * Runs the fixed build sequence of a custom graph, stopping at the first step that fails and
 * reporting it.
 */
#include "mainprog/backend/graph/ds_graph.h"

HRESULT CDSCustomGraph::Fail(HRESULT hr, const char* text) {
  if (notifier_) notifier_->Message(text, "", MessageIcon::kNone);
  return hr;
}

// A failing step leaves what was built so far in place, with the ready flag clear, until the next
// ReleaseGraph.
HRESULT CDSCustomGraph::Init() {
  ReleaseGraph();
  HRESULT hr = CreateGraph();
  if (FAILED(hr)) return Fail(hr, "CDSCustomGraph::Init CoCreateInstance failed");
  hr = CreateFilters();
  if (FAILED(hr)) return Fail(hr, "CDSCustomGraph::Init CreateFilters failed");
  hr = BuildGraph();
  if (FAILED(hr)) return Fail(hr, "CDSCustomGraph::Init BuildGraph failed");
  hr = QueryInterfaces();
  if (FAILED(hr)) return Fail(hr, "CDSCustomGraph::Init QueryInterfaces failed");
  return SetReady();
}

HRESULT CDSCustomGraph::SetReady() {
  ready_ = true;
  return S_OK;
}
