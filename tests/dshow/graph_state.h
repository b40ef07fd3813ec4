#pragma once
// Filter-level state changes without a graph: filters are listed
// downstream-first (renderer first, source last), the order a graph applies
// them in, so a source never waits for a thread blocked downstream.

#include <initializer_list>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"
#include "tests/dshow/capture_sink.h"

namespace dshow_test {

HRESULT PauseAll(std::initializer_list<IBaseFilter*> downstreamFirst);
HRESULT RunAll(std::initializer_list<IBaseFilter*> downstreamFirst, REFERENCE_TIME tStart = 0);
HRESULT StopAll(std::initializer_list<IBaseFilter*> downstreamFirst);
// The same for a chain whose length the test decides at run time (one sink
// per output pin).
HRESULT PauseAll(const std::vector<IBaseFilter*>& downstreamFirst);
HRESULT RunAll(const std::vector<IBaseFilter*>& downstreamFirst, REFERENCE_TIME tStart = 0);
HRESULT StopAll(const std::vector<IBaseFilter*>& downstreamFirst);
// The connected capture sinks, then the filters upstream of them in order
// (null ones left out).
std::vector<IBaseFilter*> DownstreamFirst(const std::vector<ComPtr<CaptureSink>>& sinks,
                                          std::initializer_list<IBaseFilter*> upstream);

}  // namespace dshow_test
