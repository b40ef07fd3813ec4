#include "mp4demux/filter/tests/splitter_graph.h"

#include "platform/dshow/filesource.h"
#include "platform/text/utf.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/graph_state.h"

namespace mp4demux::testing {

SplitterGraph::SplitterGraph() {
  graph_.Attach(new dshow_test::StubGraph);
  HRESULT hr = S_OK;
  // Attach takes over a reference without adding one, so one is taken by hand first.
  auto* filter = static_cast<CMP4SplitterFilter*>(CMP4SplitterFilter::CreateInstance(nullptr, &hr));
  if (filter) filter->NonDelegatingAddRef();
  splitter_.Attach(filter);
  if (filter) graph_->Join(filter, u"Veloran MP4 Demultiplexer");
}

namespace {

// Breaks every connection of `filter`'s pins from both ends, as a graph
// does when it removes a member: a connected pin holds a reference on its
// peer's filter, so two connected filters otherwise keep each other alive.
void DisconnectPins(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    ComPtr<IPin> own;
    // Next hands over a counted reference, which Attach adopts without counting it again.
    own.Attach(pin);
    ComPtr<IPin> peer;
    // An unconnected pin gives no peer and is skipped. The local reference keeps the peer alive
    // through both calls.
    if (SUCCEEDED(own->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
      peer->Disconnect();
      own->Disconnect();
    }
  }
}

}  // namespace

SplitterGraph::~SplitterGraph() {
  // Filters must be stopped before their pins can be disconnected. They leave the graph last,
  // since a filter holds its graph uncounted; graph_ is declared first and so destroyed after
  // them.
  Stop();
  for (auto& sink : sinks_) DisconnectPins(sink.Get());
  DisconnectPins(splitter_.Get());
  DisconnectPins(source_.Get());
  for (auto& sink : sinks_)
    if (sink) sink->JoinFilterGraph(nullptr, nullptr);
  if (splitter_) splitter_->JoinFilterGraph(nullptr, nullptr);
  if (source_) source_->JoinFilterGraph(nullptr, nullptr);
  splitter_.Reset();
  sinks_.clear();
}

HRESULT SplitterGraph::Connect(const std::string& path) {
  ComPtr<IBaseFilter> source;
  HRESULT hr = CAsyncFileSource::CreateInstance(IID_IBaseFilter, source.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  ComPtr<IFileSourceFilter> file;
  source->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress());
  hr = file->Load(Utf8ToUtf16(path).c_str(), nullptr);
  if (FAILED(hr)) return hr;
  ComPtr<IPin> out;
  source->FindPin(u"Output", out.ReleaseAndGetAddressOf());
  return ConnectSource(source.Get(), out.Get());
}

HRESULT SplitterGraph::ConnectSource(IBaseFilter* source, IPin* out) {
  // Stored before connecting, so the destructor also cleans up after a refused connection.
  source_ = source;
  sourcePin_ = out;
  graph_->Join(source, u"Source");
  return out->Connect(splitter_->GetPin(0), nullptr);
}

void SplitterGraph::AttachSinks() {
  for (size_t i = 0; i < splitter_->OutputCount(); ++i) AttachSink(i);
}

void SplitterGraph::AttachSink(size_t output) {
  // Sinks are indexed by output: attaching only output 1 leaves a null slot 0, which the loops
  // here skip. Pin 0 is the input, so output 1 is pin 2.
  if (sinks_.size() <= output) sinks_.resize(output + 1);
  ComPtr<dshow_test::CaptureSink> sink;
  sink.Attach(dshow_test::CaptureSink::Create());
  graph_->Join(sink.Get(), u"Sink");
  if (SUCCEEDED(splitter_->GetPin(int(output) + 1)->Connect(sink->Input(), nullptr))) sinks_[output] = sink;
}

std::vector<IBaseFilter*> SplitterGraph::DownstreamFirst() const {
  return dshow_test::DownstreamFirst(sinks_, {static_cast<IBaseFilter*>(splitter_.Get()), source_.Get()});
}

HRESULT SplitterGraph::Pause() { return dshow_test::PauseAll(DownstreamFirst()); }
HRESULT SplitterGraph::Run() { return dshow_test::RunAll(DownstreamFirst()); }
HRESULT SplitterGraph::Stop() { return dshow_test::StopAll(DownstreamFirst()); }

bool SplitterGraph::WaitForEndOfStream(int ms) {
  // The limit counts for each sink in turn, so two sinks may take twice `ms`. Without sinks the
  // result is true.
  for (auto& sink : sinks_)
    if (sink && !sink->WaitForEndOfStream(ms)) return false;
  return true;
}

}  // namespace mp4demux::testing
