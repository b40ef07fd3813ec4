/*
 * Builds raw-video sources without the registry and drives them through the interfaces a real
 * client would use. Parameters travel as a packed record in both directions, and files go in and
 * out as UTF-8 that is converted to UTF-16 at the interface. RawGraph puts such a source beside a
 * capture sink in a filter graph. The source must be configured before Connect, and the graph is
 * stopped when the fixture goes away.
 */
#include "outside/rawsource/tests/raw_source_harness.h"

#include <gtest/gtest.h>

#include "outside/rawsource/raw_source_filter.h"
#include "platform/com/module_loader.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"

namespace rawsource_test {

ComPtr<IBaseFilter> NewRawSource() {
  HRESULT hr = S_OK;
  CUnknown* object = outside::CreateRawVideoSource(nullptr, &hr);
  ComPtr<IBaseFilter> filter;
  if (!object) return filter;
  // This reference keeps the object alive during the query. Releasing it afterwards leaves the
  // caller's pointer as the sole owner, or destroys the object if the query failed.
  object->NonDelegatingAddRef();
  object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  object->NonDelegatingRelease();
  return filter;
}

ComPtr<outside::IRawVideoSourceConfig> ConfigOf(IBaseFilter* source) {
  ComPtr<outside::IRawVideoSourceConfig> config;
  source->QueryInterface(outside::IID_IRawVideoSourceConfig, config.ReleaseAndGetVoidAddress());
  return config;
}

outside::RawSourceParameters ReadParameters(IBaseFilter* source) {
  outside::RawSourceRecord record{};
  EXPECT_EQ(ConfigOf(source)->GetParameters(record.data()), S_OK);
  return outside::ReadRawSourceRecord(record.data());
}

HRESULT WriteParameters(IBaseFilter* source, const outside::RawSourceParameters& p) {
  const outside::RawSourceRecord record = outside::WriteRawSourceRecord(p);
  return ConfigOf(source)->SetParameters(record.data());
}

HRESULT LoadFile(IBaseFilter* source, const std::string& path) {
  ComPtr<IFileSourceFilter> file;
  HRESULT hr = source->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  return file->Load(Utf8ToUtf16(path).c_str(), nullptr);
}

std::string CurrentFile(IBaseFilter* source) {
  ComPtr<IFileSourceFilter> file;
  char16_t* name = nullptr;
  if (FAILED(source->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress())) ||
      FAILED(file->GetCurFile(&name, nullptr)) || !name)
    return {};
  std::string path = Utf16ToUtf8(name);
  // GetCurFile hands over a string from the COM task allocator, which the caller must free.
  CoTaskMemFree(name);
  return path;
}

RawGraph::RawGraph() {
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  graph.As(&control);
  graph.As(&seeking);
  ComPtr<IMediaFilter> filter;
  graph.As(&filter);
  // Without a clock, samples are not held back until their time, so tests run as fast as the
  // pictures can be read.
  filter->SetSyncSource(nullptr);
  source = NewRawSource();
  sink.Attach(dshow_test::CaptureSink::Create());
  EXPECT_EQ(graph->AddFilter(source.Get(), u"Raw"), S_OK);
  EXPECT_EQ(graph->AddFilter(sink.Get(), u"Sink"), S_OK);
}

RawGraph::~RawGraph() {
  // Streaming has to end before the members are released, which happens after this body.
  if (control) control->Stop();
}

IPin* RawGraph::SourcePin() const {
  ComPtr<IEnumPins> pins;
  source->EnumPins(pins.ReleaseAndGetAddressOf());
  ComPtr<IPin> pin;
  pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr);
  return pin.Get();  // the filter holds its pin
}

HRESULT RawGraph::Connect() { return graph->ConnectDirect(SourcePin(), sink->Input(), nullptr); }

}  // namespace rawsource_test
