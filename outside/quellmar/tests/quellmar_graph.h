#pragma once
// A file source connected to a new demultiplexer directly, as a graph's
// ConnectDirect does, with a CaptureSink on each output pin and a stand-in
// graph collecting the events. State changes go downstream first.

#include <string>
#include <vector>

#include "outside/quellmar/quellmar_filter.h"
#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/stub_graph.h"

namespace quellmar::testing {

class QuellmarGraph {
 public:
  QuellmarGraph();
  ~QuellmarGraph();
  QuellmarGraph(const QuellmarGraph&) = delete;
  QuellmarGraph& operator=(const QuellmarGraph&) = delete;

  // Loads `path` into a file source and connects it to the input.
  HRESULT Connect(const std::string& path);
  // A CaptureSink on every output pin.
  void AttachSinks();

  HRESULT Pause();
  HRESULT Run();
  HRESULT Stop();
  bool WaitForEndOfStream(int ms);

  CQuellmarFilter* Filter() const { return filter_.Get(); }
  size_t OutputCount() const { return filter_ ? static_cast<size_t>(filter_->GetPinCount() - 1) : 0; }
  CBasePin* Output(size_t i) const { return filter_->GetPin(static_cast<int>(i) + 1); }
  dshow_test::CaptureSink* Sink(size_t output) const {
    return output < sinks_.size() ? sinks_[output].Get() : nullptr;
  }

 private:
  std::vector<IBaseFilter*> DownstreamFirst() const;

  ComPtr<dshow_test::StubGraph> graph_;
  ComPtr<IBaseFilter> source_;
  ComPtr<CQuellmarFilter> filter_;
  std::vector<ComPtr<dshow_test::CaptureSink>> sinks_;
};

}  // namespace quellmar::testing
