// A real graph saved and loaded: file source → Dunmarrow → Caldrith, the
// renderer left out. The loaded graph is the same, its decoder keeps the
// settings it had, and on a new renderer it plays the same pictures.

#include <gtest/gtest.h>

#include "moduleconfig/interfaces.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/common/tests/decoder_test_support.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/describe.h"
#include "platform/dshow/graph/graphfile.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/graph_helpers.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using dshow_test::CaptureSink;
using namespace pin_walk;

constexpr const char* kFile = "mp4_h264_aac.mp4";
// A setting the comparison program stores on the H.264 decoder.
constexpr GUID kSetting = MakeGuid("{23E71B01-F642-4A66-8C90-9749A5C094A4}");

// YV12 is the one type listed as accepted, since the picture comparison reads the samples as YV12.
// Attach takes over the reference from Create without adding another.
ComPtr<CaptureSink> AddYv12Sink(IGraphBuilder* graph) {
  ComPtr<CaptureSink> sink;
  sink.Attach(CaptureSink::Create());
  CMediaType yv12(MEDIATYPE_Video);
  yv12.subtype = MEDIASUBTYPE_YV12;
  sink->accepted.push_back(yv12);
  EXPECT_EQ(graph->AddFilter(sink.Get(), u"Renderer"), S_OK);
  return sink;
}

// Finds the decoder by class id, so its name in the graph does not matter. The result stays null
// when no filter matches or the match lacks IModuleConfig; callers assert on it.
ComPtr<IModuleConfig> DecoderConfig(IFilterGraph* graph) {
  ComPtr<IEnumFilters> filters;
  graph->EnumFilters(filters.ReleaseAndGetAddressOf());
  ComPtr<IBaseFilter> filter;
  ComPtr<IModuleConfig> config;
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    if (clsid == outside::CLSID_Caldrith) filter.As(&config);
  }
  return config;
}

TEST(SavedRealGraph, ReloadsTheSameAndPlaysTheSamePicturesOnANewRenderer) {
  // Comes before the registrations and, as the first local, is destroyed last, after the graphs
  // and their filters are released.
  dshow_test::TempRegistry registry;
  for (const char* path : {DUNMARROW_PATH, CALDRITH_PATH}) ASSERT_EQ(RegisterServerFile(path), S_OK) << path;
  test_support::TempDir dir;
  const std::string saved = dir.File("pair.grf");
  std::string before;
  {
    // This scope releases the first graph, its source and its sink before the load; only the file
    // and the description text carry over.
    ComPtr<IGraphBuilder> graph = dshow_test::NewFilterGraph();
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(Utf8ToUtf16(test_support::TestDataPath(kFile)).c_str(), u"File",
                                     source.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<CaptureSink> sink = AddYv12Sink(graph.Get());
    // Nothing here adds the two filters between source and sink: Connect has to find them among
    // the registered classes, so the decoder can be looked up only after it.
    ASSERT_EQ(graph->Connect(Pins(source.Get(), PINDIR_OUTPUT).front().Get(), sink->Input()), S_OK);
    ComPtr<IModuleConfig> config = DecoderConfig(graph.Get());
    ASSERT_TRUE(config);
    ASSERT_EQ(outside_test::StoreIntSetting(config.Get(), kSetting, 2), S_OK);
    before = DescribeGraph(graph.Get());
    // The sink is passed as the filter to leave out, which is why the decoder's output has no peer
    // after loading.
    ASSERT_EQ(SaveGraphFile(graph.Get(), saved, sink.Get()), S_OK);
  }

  ComPtr<IGraphBuilder> graph = dshow_test::NewFilterGraph();
  ASSERT_EQ(LoadGraphFile(graph.Get(), saved), S_OK);
  ComPtr<IModuleConfig> config = DecoderConfig(graph.Get());
  ASSERT_TRUE(config);
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(config->GetValue(&kSetting, &v), S_OK);
  EXPECT_EQ(v.intVal, 2);

  ComPtr<IBaseFilter> decoder;
  ASSERT_EQ(graph->FindFilterByName(u"Veloran H.264 Video Decoder", decoder.ReleaseAndGetAddressOf()), S_OK)
      << DescribeGraph(graph.Get());
  ComPtr<IPin> dangling = Pins(decoder.Get(), PINDIR_OUTPUT).front();
  ASSERT_FALSE(PeerOf(dangling.Get()));
  ComPtr<CaptureSink> sink = AddYv12Sink(graph.Get());
  // ConnectDirect never inserts a filter between the pins, so the loaded graph gains nothing but
  // the new sink.
  ASSERT_EQ(graph->ConnectDirect(dangling.Get(), sink->Input(), nullptr), S_OK);
  // The sink of the loaded graph was added by hand, not restored, so it is taken out of both texts
  // and the rest must match exactly.
  EXPECT_EQ(dshow_test::WithoutFilter(DescribeGraph(graph.Get()), "Renderer"),
            dshow_test::WithoutFilter(before, "Renderer"));

  ComPtr<IMediaFilter> clockless;
  ASSERT_EQ(graph.As(&clockless), S_OK);
  // Without a clock no sample waits for its presentation time, so the file plays as fast as it
  // decodes. It has to be set before Run.
  clockless->SetSyncSource(nullptr);
  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph.As(&control), S_OK);
  // Run may return S_FALSE while the state change is still under way, so any success code is
  // accepted.
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  ASSERT_TRUE(sink->WaitForEndOfStream(20000));
  control->Stop();
  const VIDEOINFOHEADER* info = VideoInfo(sink->Input()->CurrentMediaType());
  ASSERT_TRUE(info);
  const std::vector<std::string> expected = outside_test::FrameMd5(std::string(kFile) + ".framemd5");
  const std::vector<dshow_test::CapturedSample> got = sink->Samples();
  // Equal counts are required before the loop, which indexes expected by the sample's position.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // YV12 stores V before U and I420 the reverse, so the planes are reordered before hashing to
    // match the reference sums.
    const std::vector<uint8_t> i420 =
        outside_test::Yv12AsI420(got[i].bytes, info->bmiHeader.biWidth, info->bmiHeader.biHeight);
    EXPECT_EQ(outside_test::Md5Hex(i420.data(), i420.size()), expected[i]) << "picture " << i;
  }
}

}  // namespace
