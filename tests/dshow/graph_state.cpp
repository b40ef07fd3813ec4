/*
 * Applies one state change to a list of filters in the order given, through the shared ForEach.
 * The lists hold plain pointers, so the caller keeps the filters alive, and the state calls expect
 * no null entries.
 */
#include "tests/dshow/graph_state.h"

namespace dshow_test {

namespace {

// Goes on after a failure, so one bad filter does not leave the rest in the old state. The first
// failure is returned: S_FALSE, E_FAIL, E_INVALIDARG gives E_FAIL. Success codes such as S_FALSE
// come back as S_OK.
template <class Filters, class F>
HRESULT ForEach(const Filters& filters, F f) {
  HRESULT result = S_OK;
  for (IBaseFilter* filter : filters) {
    HRESULT hr = f(filter);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace

HRESULT PauseAll(std::initializer_list<IBaseFilter*> filters) {
  return ForEach(filters, [](IBaseFilter* f) { return f->Pause(); });
}

HRESULT RunAll(std::initializer_list<IBaseFilter*> filters, REFERENCE_TIME tStart) {
  return ForEach(filters, [tStart](IBaseFilter* f) { return f->Run(tStart); });
}

HRESULT StopAll(std::initializer_list<IBaseFilter*> filters) {
  return ForEach(filters, [](IBaseFilter* f) { return f->Stop(); });
}

// Adds no references, so the result must not outlive the sinks and filters passed in.
std::vector<IBaseFilter*> DownstreamFirst(const std::vector<ComPtr<CaptureSink>>& sinks,
                                          std::initializer_list<IBaseFilter*> upstream) {
  std::vector<IBaseFilter*> filters;
  for (const auto& sink : sinks)
    if (sink) filters.push_back(sink.Get());
  for (IBaseFilter* filter : upstream)
    if (filter) filters.push_back(filter);
  return filters;
}

HRESULT PauseAll(const std::vector<IBaseFilter*>& filters) {
  return ForEach(filters, [](IBaseFilter* f) { return f->Pause(); });
}

HRESULT RunAll(const std::vector<IBaseFilter*>& filters, REFERENCE_TIME tStart) {
  return ForEach(filters, [tStart](IBaseFilter* f) { return f->Run(tStart); });
}

HRESULT StopAll(const std::vector<IBaseFilter*>& filters) {
  return ForEach(filters, [](IBaseFilter* f) { return f->Stop(); });
}

}  // namespace dshow_test
