/*
 * Builds a small filter graph around the demultiplexer and takes it apart again. Connect has to
 * come before AttachSinks, which makes one sink for each output pin present at that moment. Sinks
 * are stored under the index of their output, so sink and pin lookups agree. State changes pass
 * through one list ordered from the sinks back to the source.
 */
#include "outside/quellmar/tests/quellmar_graph.h"

#include "platform/dshow/filesource.h"
#include "platform/text/utf.h"
#include "tests/dshow/graph_state.h"

namespace quellmar::testing {
namespace {

// Breaks every connection of the filter's pins from both ends: connected
// pins keep each other's filters alive.
void DisconnectPins(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  // A null filter is accepted, which covers empty sink slots and a source that was never created.
  if (!filter || FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    // Next returns the pin with a reference already counted, so Attach takes it over without
    // adding another.
    ComPtr<IPin> own;
    own.Attach(pin);
    ComPtr<IPin> peer;
    if (SUCCEEDED(own->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
      peer->Disconnect();
      own->Disconnect();
    }
  }
}

}  // namespace

QuellmarGraph::QuellmarGraph() {
  graph_.Attach(new dshow_test::StubGraph);
  HRESULT hr = S_OK;
  auto* filter = static_cast<CQuellmarFilter*>(CQuellmarFilter::CreateInstance(nullptr, &hr));
  // CreateInstance returns the object with a count of zero. The reference added here is the one
  // Attach then owns.
  if (filter) filter->NonDelegatingAddRef();
  filter_.Attach(filter);
  if (filter) graph_->Join(filter, u"Quellmar");
}

QuellmarGraph::~QuellmarGraph() {
  // Streaming stops before any pin is disconnected, and the filters leave the graph while the
  // graph object still exists.
  Stop();
  for (auto& sink : sinks_) DisconnectPins(sink.Get());
  DisconnectPins(filter_.Get());
  DisconnectPins(source_.Get());
  for (auto& sink : sinks_)
    if (sink) sink->JoinFilterGraph(nullptr, nullptr);
  if (filter_) filter_->JoinFilterGraph(nullptr, nullptr);
  if (source_) source_->JoinFilterGraph(nullptr, nullptr);
  filter_.Reset();
  sinks_.clear();
}

HRESULT QuellmarGraph::Connect(const std::string& path) {
  HRESULT hr = CAsyncFileSource::CreateInstance(IID_IBaseFilter, source_.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  ComPtr<IFileSourceFilter> file;
  source_->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress());
  hr = file->Load(Utf8ToUtf16(path).c_str(), nullptr);
  if (FAILED(hr)) return hr;
  ComPtr<IPin> out;
  source_->FindPin(u"Output", out.ReleaseAndGetAddressOf());
  graph_->Join(source_.Get(), u"Source");
  return out->Connect(filter_->GetPin(0), nullptr);
}

void QuellmarGraph::AttachSinks() {
  sinks_.resize(OutputCount());
  for (size_t i = 0; i < OutputCount(); ++i) {
    ComPtr<dshow_test::CaptureSink> sink;
    sink.Attach(dshow_test::CaptureSink::Create());
    graph_->Join(sink.Get(), u"Sink");
    // A sink that fails to connect leaves its slot null, so later sinks keep the index of their
    // output.
    if (SUCCEEDED(Output(i)->Connect(sink->Input(), nullptr))) sinks_[i] = sink;
  }
}

std::vector<IBaseFilter*> QuellmarGraph::DownstreamFirst() const {
  return dshow_test::DownstreamFirst(sinks_, {static_cast<IBaseFilter*>(filter_.Get()), source_.Get()});
}

HRESULT QuellmarGraph::Pause() { return dshow_test::PauseAll(DownstreamFirst()); }
HRESULT QuellmarGraph::Run() { return dshow_test::RunAll(DownstreamFirst()); }
HRESULT QuellmarGraph::Stop() { return dshow_test::StopAll(DownstreamFirst()); }

bool QuellmarGraph::WaitForEndOfStream(int ms) {
  for (auto& sink : sinks_)
    if (sink && !sink->WaitForEndOfStream(ms)) return false;
  return true;
}

}  // namespace quellmar::testing
