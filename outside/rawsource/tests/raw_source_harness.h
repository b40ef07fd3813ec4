#pragma once
// The raw-video source in tests: made directly from the library, set up
// through its record, and played into a capture sink in a filter graph
// without a clock.

#include <string>

#include "outside/rawsource/raw_source_config.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/temp_registry.h"

namespace rawsource_test {

// A new raw-video source filter.
ComPtr<IBaseFilter> NewRawSource();
ComPtr<outside::IRawVideoSourceConfig> ConfigOf(IBaseFilter* source);

// The source's parameters as its record says.
outside::RawSourceParameters ReadParameters(IBaseFilter* source);
HRESULT WriteParameters(IBaseFilter* source, const outside::RawSourceParameters& p);
HRESULT LoadFile(IBaseFilter* source, const std::string& path);
// The file IFileSourceFilter::GetCurFile names; empty when it fails.
std::string CurrentFile(IBaseFilter* source);

// Raw source → capture sink in a graph with no clock.
struct RawGraph {
  dshow_test::TempRegistry registry;
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaSeeking> seeking;
  ComPtr<IBaseFilter> source;
  ComPtr<dshow_test::CaptureSink> sink;

  RawGraph();
  ~RawGraph();
  // Connects a configured source to the sink.
  HRESULT Connect();
  IPin* SourcePin() const;
};

}  // namespace rawsource_test
