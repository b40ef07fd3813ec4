#include "outside/quellmar/tests/quellmar_graph.h"

#include "platform/dshow/filesource.h"
#include "platform/text/utf.h"

namespace quellmar::testing {
namespace {

// Breaks every connection of the filter's pins from both ends: connected
// pins keep each other's filters alive.
void DisconnectPins(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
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
  if (filter) filter->NonDelegatingAddRef();
  filter_.Attach(filter);
  if (filter) graph_->Join(filter, u"Quellmar");
}

QuellmarGraph::~QuellmarGraph() {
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
    if (SUCCEEDED(Output(i)->Connect(sink->Input(), nullptr))) sinks_[i] = sink;
  }
}

HRESULT QuellmarGraph::ForEachDownstreamFirst(HRESULT (*change)(IBaseFilter*)) {
  HRESULT result = S_OK;
  for (auto& sink : sinks_)
    if (sink) {
      const HRESULT hr = change(sink.Get());
      if (FAILED(hr)) result = hr;
    }
  for (IBaseFilter* f : {static_cast<IBaseFilter*>(filter_.Get()), source_.Get()}) {
    if (!f) continue;
    const HRESULT hr = change(f);
    if (FAILED(hr)) result = hr;
  }
  return result;
}

HRESULT QuellmarGraph::Pause() {
  return ForEachDownstreamFirst([](IBaseFilter* f) { return f->Pause(); });
}
HRESULT QuellmarGraph::Run() {
  return ForEachDownstreamFirst([](IBaseFilter* f) { return f->Run(0); });
}
HRESULT QuellmarGraph::Stop() {
  return ForEachDownstreamFirst([](IBaseFilter* f) { return f->Stop(); });
}

bool QuellmarGraph::WaitForEndOfStream(int ms) {
  for (auto& sink : sinks_)
    if (sink && !sink->WaitForEndOfStream(ms)) return false;
  return true;
}

}  // namespace quellmar::testing
