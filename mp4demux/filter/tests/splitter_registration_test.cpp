// Dunmarrow as a registered filter: what its registration writes and
// removes, and graph building finding it between a file source and a
// renderer of the stream it carries.

#include <gtest/gtest.h>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mp4demux/filter/mp4_splitter_registration.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/filesource.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "tests/dshow/capture_sink.h"
#include "tests/support/test_data.h"

namespace mp4demux {
namespace {

using dshow_test::CaptureSink;
using dshow_test::GraphTest;
using dshow_test::VideoOf;

std::string FilterKey() { return "Filter\\" + GuidToString(CLSID_MP4SplitterFilter); }

bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  // Every failure to open counts as absent, not just a missing key.
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, &key) != 0) return false;
  RegCloseKey(key);
  return true;
}

class SplitterRegistration : public GraphTest {};

// Reads the registration back through the registry, then checks that unregistering leaves neither
// the filter's entry nor its class key.
TEST_F(SplitterRegistration, RegisterWritesMeritPinsAndItsKeyAndUnregisterTakesThemAway) {
  ASSERT_EQ(RegisterServerFile(DUNMARROW_MODULE_PATH), S_OK);
  const auto filter = filter_registry::ReadFilter(CLSID_MP4SplitterFilter);
  // Must stop the test here: the lines below dereference the optional.
  ASSERT_TRUE(filter.has_value());
  EXPECT_EQ(filter->name, "Veloran MP4 Demultiplexer");
  EXPECT_EQ(filter->merit, 0x00800101u);
  // The exact count is asserted because pins 0 to 2 are indexed next.
  ASSERT_EQ(filter->pins.size(), 3u);
  EXPECT_EQ(filter->pins[0].name, "Input");
  EXPECT_FALSE(filter->pins[0].IsOutput());
  EXPECT_EQ(filter->pins[0].types.size(), 5u);
  EXPECT_EQ(filter->pins[1].name, "Video Output");
  EXPECT_TRUE(filter->pins[1].IsOutput());
  EXPECT_EQ(filter->pins[1].types.size(), 4u);
  EXPECT_EQ(filter->pins[2].name, "Audio Output");
  EXPECT_EQ(filter->pins[2].types.size(), 4u);
  EXPECT_TRUE(KeyExists(FilterKey()));

  // Made by class id from the registered file.
  ComPtr<IBaseFilter> made;
  // Succeeds only if the registered class leads to a module that can really make the filter.
  EXPECT_EQ(CoCreateInstance(CLSID_MP4SplitterFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             made.ReleaseAndGetVoidAddress()),
            S_OK);
  // Let go before the module it came from is unregistered.
  made.Reset();

  ASSERT_EQ(UnregisterServerFile(DUNMARROW_MODULE_PATH), S_OK);
  EXPECT_FALSE(filter_registry::ReadFilter(CLSID_MP4SplitterFilter).has_value());
  EXPECT_FALSE(KeyExists(FilterKey()));
}

// The test adds only the source and the renderer to the graph. The source offers the file's bytes
// and the renderer takes nothing but mp4v video, so the connection needs a filter in between,
// which the graph has to find through the registration.
TEST_F(SplitterRegistration, GraphBuildingPutsItBetweenAFileSourceAndAnMpeg4Renderer) {
  ASSERT_EQ(RegisterServerFile(DUNMARROW_MODULE_PATH), S_OK);
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(CAsyncFileSource::CreateInstance(IID_IBaseFilter, source.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IFileSourceFilter> file;
  source->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress());
  ASSERT_EQ(file->Load(Utf8ToUtf16(test_support::TestDataPath("mp4demux/xvid.mp4")).c_str(), nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph->AddFilter(source.Get(), u"Source")));
  // The plain pointer stays in use for the sink's own members, while `renderer` holds it as a
  // filter.
  CaptureSink* sink = CaptureSink::Create();
  // Set before connecting, since it decides which media types the sink agrees to.
  sink->accepted = {VideoOf("mp4v")};
  ComPtr<IBaseFilter> renderer = Add(sink, u"Renderer");

  // The graph's Connect may insert filters, unlike a pin's own Connect, which joins just the two
  // pins.
  ASSERT_EQ(graph->Connect(Pin(source.Get(), u"Output").Get(), sink->Input()), S_OK);
  // Looks back from the renderer to see which filter and pin the graph chose.
  const Upstream upstream = UpstreamOf(sink->Input());
  EXPECT_EQ(upstream.filterClass, CLSID_MP4SplitterFilter);
  EXPECT_EQ(upstream.pinName, u"Video Output 0");
  // The application hears of the pin the demultiplexer made.
  ComPtr<IMediaEventEx> events = As<IMediaEventEx>();
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // A timeout of 0 does not wait: the event must already be queued when Connect has returned, and
  // it must be the first one.
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_GRAPH_CHANGED);

  // It plays through the graph it was put in.
  ComPtr<IMediaControl> control = As<IMediaControl>();
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  EXPECT_TRUE(sink->WaitForEndOfStream(10000));
  EXPECT_GT(sink->SampleCount(), 0u);
  control->Stop();
  // Taken away again so that the registration does not outlast the test.
  ASSERT_EQ(UnregisterServerFile(DUNMARROW_MODULE_PATH), S_OK);
}

}  // namespace
}  // namespace mp4demux
