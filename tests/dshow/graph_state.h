#pragma once
// Filter-level state changes without a graph: filters are listed
// downstream-first (renderer first, source last), the order a graph applies
// them in, so a source never waits for a thread blocked downstream.

#include <initializer_list>

#include "platform/dshow/interfaces.h"

namespace dshow_test {

HRESULT PauseAll(std::initializer_list<IBaseFilter*> downstreamFirst);
HRESULT RunAll(std::initializer_list<IBaseFilter*> downstreamFirst, REFERENCE_TIME tStart = 0);
HRESULT StopAll(std::initializer_list<IBaseFilter*> downstreamFirst);

}  // namespace dshow_test
