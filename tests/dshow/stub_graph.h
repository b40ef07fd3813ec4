#pragma once
// Stands in for the graph: filters join it and send their events here, so
// renderer and decoder tests see them without the real graph object.

#include <mutex>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/interfaces.h"

namespace dshow_test {

struct RecordedEvent {
  LONG code;
  LONG_PTR param1, param2;
};

class StubGraph : public ComObject<IFilterGraph, IMediaEventSink, IGraphConfig> {
 public:
  // Makes `filter` a member under `name` (a weak link, as in a real graph).
  void Join(IBaseFilter* filter, const char16_t* name) { filter->JoinFilterGraph(this, name); }

  std::vector<RecordedEvent> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int Count(LONG code) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& e : events_) n += e.code == code;
    return n;
  }
  HRESULT reconnectAnswer = VFW_E_WRONG_STATE;
  int reconnectCalls = 0;

  // IMediaEventSink
  HRESULT Notify(LONG code, LONG_PTR p1, LONG_PTR p2) override {
    std::lock_guard lock(mutex_);
    events_.push_back({code, p1, p2});
    return S_OK;
  }
  // IGraphConfig
  HRESULT Reconnect(IPin*, IPin*, const AM_MEDIA_TYPE*, IBaseFilter*, Event*, DWORD) override {
    ++reconnectCalls;
    return reconnectAnswer;
  }
  // IFilterGraph: not used by the filters under test.
  HRESULT AddFilter(IBaseFilter*, const char16_t*) override { return E_NOTIMPL; }
  HRESULT RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
  HRESULT EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
  HRESULT FindFilterByName(const char16_t*, IBaseFilter**) override { return E_NOTIMPL; }
  HRESULT ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT Disconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT SetDefaultSyncSource() override { return E_NOTIMPL; }

 private:
  std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

}  // namespace dshow_test
