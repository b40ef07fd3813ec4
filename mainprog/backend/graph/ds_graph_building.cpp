// CDSGraph's building operations: adding, connecting, listing and pruning
// filters.

#include <algorithm>

#include "mainprog/backend/graph/ds_graph.h"
#include "platform/com/module_loader.h"

// The graph holds its own reference once AddFilter succeeds, so the local pointer may go on return
// even when the caller passes no wrapper.
HRESULT CDSGraph::AddFilterByClsid(REFCLSID clsid, const std::u16string& name, FilterWrapper* out) {
  ComPtr<IBaseFilter> filter;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IBaseFilter::iid,
                                filter.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  FilterWrapper wrapper(filter.Get());
  hr = AddFilter(wrapper, name);
  if (FAILED(hr)) return hr;
  if (out) *out = filter.Get();  // refreshed after AddFilter: the graph may rename it
  return S_OK;
}

HRESULT CDSGraph::AddFileSourceFilter(REFCLSID clsid, const std::u16string& name, const char16_t* fileName,
                                      FilterWrapper* out) {
  if (!fileName) return E_POINTER;
  FilterWrapper source;
  HRESULT hr = AddFilterByClsid(clsid, name, &source);
  if (FAILED(hr)) return hr;
  ComPtr<IFileSourceFilter> load;
  hr = source.Get()->QueryInterface(IFileSourceFilter::iid, load.ReleaseAndGetVoidAddress());
  if (SUCCEEDED(hr)) hr = load->Load(fileName, nullptr);
  // A failed Load returns its error but leaves the filter in the graph; out receives it either
  // way, so the caller can still reach it.
  if (out) *out = source;
  return hr;
}

HRESULT CDSGraph::AddFilter(FilterWrapper& filter, const std::u16string& name) {
  if (!graph_) return E_POINTER;
  if (!filter) return E_POINTER;
  char16_t buffer[MAX_FILTER_NAME] = {};
  // The buffer starts zeroed and its last element is never written, so the name stays terminated:
  // a 200-character name keeps its first 127.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), MAX_FILTER_NAME - 1), buffer);
  HRESULT hr = graph_->AddFilter(filter.Get(), buffer);
  if (FAILED(hr)) return hr;
  filter = filter.Get();  // the snapshot now carries the name the graph gave
  return S_OK;
}

HRESULT CDSGraph::ConnectFilters(FilterWrapper& upstream, FilterWrapper& downstream, bool intelligent) {
  if (!graph_) return E_POINTER;
  // Only this one output is tried; if no input takes it, the filter's other outputs are not
  // attempted.
  PinWrapper out = FindPin(upstream, 0, IsUnconnectedOutput);
  if (!out) return E_FAIL;
  PinWrapperArray inputs;
  EnumPins(downstream, inputs, IsUnconnectedInput);
  // Stands when downstream has no free input; otherwise the error of the last input tried is
  // returned.
  HRESULT hr = E_FAIL;
  for (PinWrapper& in : inputs) {
    hr = intelligent ? graph_->Connect(out.Get(), in.Get()) : graph_->ConnectDirect(out.Get(), in.Get(), nullptr);
    if (SUCCEEDED(hr)) return hr;
  }
  return hr;
}

int CDSGraph::EnumFilters(FilterWrapperArray& filters, FilterPredicate predicate) {
  filters.clear();
  if (!graph_) return 0;
  ComPtr<IEnumFilters> all;
  if (FAILED(graph_->EnumFilters(all.ReleaseAndGetAddressOf())) || !all) return 0;
  IBaseFilter* filter = nullptr;
  ULONG fetched = 0;
  // A graph that never says "no more" cannot hold the caller forever.
  constexpr int kMaxFilters = 1024;
  // The limit counts filters seen, not those the predicate keeps.
  for (int i = 0; i < kMaxFilters && all->Next(1, &filter, &fetched) == S_OK && fetched == 1 && filter; ++i) {
    FilterWrapper wrapper(filter);
    // Next hands over a counted reference, which is given back here once the wrapper has been
    // built.
    filter->Release();
    if (!predicate || predicate(wrapper)) filters.push_back(std::move(wrapper));
  }
  return static_cast<int>(filters.size());
}

HRESULT CDSGraph::RemoveUnconnectedFilters() {
  FilterWrapperArray filters;
  // The list is completed before anything is removed, because changing the graph puts a running
  // enumerator out of step. The predicate answers 1 for the filters to remove.
  EnumFilters(filters, [](FilterWrapper& filter) { return HasConnectedPin(filter) ? 0 : 1; });
  HRESULT first = S_OK;
  for (FilterWrapper& filter : filters) {
    HRESULT hr = filter.RemoveFromGraph();
    // One filter that cannot be removed does not stop the rest; the first error is returned at the
    // end.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}
