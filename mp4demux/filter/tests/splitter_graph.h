#pragma once
// A file source connected to a new demultiplexer directly, as a graph's
// ConnectDirect does, with a CaptureSink on each output pin and a stand-in
// graph collecting the events. State changes go downstream first.

#include <string>
#include <vector>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "platform/com/com_ptr.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/stub_graph.h"

namespace mp4demux::testing {

class SplitterGraph {
 public:
  SplitterGraph();
  ~SplitterGraph();
  SplitterGraph(const SplitterGraph&) = delete;
  SplitterGraph& operator=(const SplitterGraph&) = delete;

  // Loads `path` into a file source and connects it to the splitter's
  // input; the connection's result.
  HRESULT Connect(const std::string& path);
  // Connects `out`, the output of `source`, to the splitter's input.
  HRESULT ConnectSource(IBaseFilter* source, IPin* out);
  // A CaptureSink on every output pin, or only on those `attach` accepts
  // (by output index).
  void AttachSinks();
  void AttachSink(size_t output);

  HRESULT Pause();
  HRESULT Run();
  HRESULT Stop();
  // Every attached sink has seen end of stream.
  bool WaitForEndOfStream(int ms);

  CMP4SplitterFilter* Splitter() const { return splitter_.Get(); }
  dshow_test::CaptureSink* Sink(size_t output) const {
    return output < sinks_.size() ? sinks_[output].Get() : nullptr;
  }
  IBaseFilter* Source() const { return source_.Get(); }
  IPin* SourcePin() const { return sourcePin_.Get(); }
  dshow_test::StubGraph* Graph() const { return graph_.Get(); }

 private:
  std::vector<IBaseFilter*> DownstreamFirst() const;

  ComPtr<dshow_test::StubGraph> graph_;
  ComPtr<IBaseFilter> source_;
  ComPtr<IPin> sourcePin_;
  ComPtr<CMP4SplitterFilter> splitter_;
  std::vector<ComPtr<dshow_test::CaptureSink>> sinks_;
};

}  // namespace mp4demux::testing
