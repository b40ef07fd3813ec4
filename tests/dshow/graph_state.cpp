#include "tests/dshow/graph_state.h"

namespace dshow_test {

namespace {

template <class F>
HRESULT ForEach(std::initializer_list<IBaseFilter*> filters, F f) {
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

}  // namespace dshow_test
