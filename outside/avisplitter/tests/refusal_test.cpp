// What the splitter refuses at connect, and the order a player tries its
// splitters in: the MP4 demultiplexer, the MPEG demultiplexer, then the AVI
// splitter, the first that connects wins. And the component as a player
// creates it: registered, then made by its class.

#include <gtest/gtest.h>

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "outside/avifile/tests/avi_test_builder.h"
#include "outside/avisplitter/avi_splitter_filter.h"
#include "outside/avisplitter/tests/avi_graph.h"
#include "outside/avisplitter/tests/avi_oracle.h"
#include "outside/quellmar/quellmar_filter.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "platform/text/utf.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace avisplitter::testing {
namespace {

class Refused : public ::testing::TestWithParam<const char*> {};

TEST_P(Refused, AtConnect) {
  test_support::TempDir dir;
  std::string path = test_support::TestDataPath(GetParam());
  if (std::string(GetParam()) == "riff_wave") {  // RIFF, but no AVI
    path = dir.File("tone.wav");
    avifile_test::WriteFile(path, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  }
  AviGraph graph;
  EXPECT_TRUE(FAILED(graph.Open(path)));
  EXPECT_EQ(graph.OutputCount(), 0u);
  EXPECT_FALSE(graph.Splitter()->GetPin(0)->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Files, Refused,
                         ::testing::Values("mp4_h264_aac.mp4", "ts_mpeg2_mp2.ts", "refuse.mkv", "refuse_random.bin",
                                           "refuse_empty.bin", "riff_wave"),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

struct OrderCase {
  const char* fixture;
  Layout layout;
  const CLSID* winner;
};

class SplitterOrder : public ::testing::TestWithParam<OrderCase> {};

// As the player builds its graph: each splitter in turn gets the file
// source's output; one that refuses leaves it free for the next.
TEST_P(SplitterOrder, EndsAtTheSplitterOfTheFile) {
  RegisterBuiltinClasses();
  test_support::TempDir dir;
  std::string path = test_support::TestDataPath(GetParam().fixture);
  if (GetParam().layout != Layout::AsMade) {
    path = dir.File("file.avi");
    avifile_test::WriteFile(path, FixtureBytes(GetParam().fixture, GetParam().layout));
  }
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IBaseFilter> source;
  const std::u16string wide = Utf8ToUtf16(path);
  ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), u"AsyncReader", source.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IPin> out;
  ASSERT_EQ(source->FindPin(u"Output", out.ReleaseAndGetAddressOf()), S_OK);

  using Make = CUnknown* (*)(IUnknown*, HRESULT*);
  const Make makers[] = {&mp4demux::CMP4SplitterFilter::CreateInstance, &quellmar::CQuellmarFilter::CreateInstance,
                         &CAviSplitterFilter::CreateInstance};
  CLSID winner = GUID_NULL;
  for (Make make : makers) {
    HRESULT hr = S_OK;
    ComPtr<IBaseFilter> splitter;
    if (CUnknown* made = make(nullptr, &hr))
      made->NonDelegatingQueryInterface(IID_IBaseFilter, splitter.ReleaseAndGetVoidAddress());
    ASSERT_TRUE(splitter);
    ASSERT_EQ(graph->AddFilter(splitter.Get(), u"Splitter"), S_OK);
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> in;
    splitter->EnumPins(pins.ReleaseAndGetAddressOf());
    ASSERT_EQ(pins->Next(1, in.ReleaseAndGetAddressOf(), nullptr), S_OK);
    if (SUCCEEDED(graph->ConnectDirect(out.Get(), in.Get(), nullptr))) {
      splitter->GetClassID(&winner);
      break;
    }
    EXPECT_EQ(graph->RemoveFilter(splitter.Get()), S_OK);
  }
  EXPECT_EQ(winner, *GetParam().winner);
}

const OrderCase kOrder[] = {
    {"mp4_h264_aac.mp4", Layout::AsMade, &mp4demux::CLSID_MP4SplitterFilter},
    {"ts_mpeg2_mp2.ts", Layout::AsMade, &quellmar::CLSID_Quellmar},
    {"ps_mp2.vob", Layout::AsMade, &quellmar::CLSID_Quellmar},
    {"avi_xvid_bf1_mp3.avi", Layout::AsMade, &CLSID_AviSplitter},
    {"avi_xvid_bf2_pcm.avi", Layout::OpenDmlParts, &CLSID_AviSplitter},
    {"avi_mpeg4.avi", Layout::AsMade, &CLSID_AviSplitter},
};
INSTANTIATE_TEST_SUITE_P(Files, SplitterOrder, ::testing::ValuesIn(kOrder), [](const auto& info) {
  return test_support::FixtureTestName(info.param.fixture) + "_" + LayoutName(info.param.layout);
});

using DllEntry = HRESULT (*)();

// The player makes the splitter by class alone: the component registers
// it under that class with the name the player gives it in the graph.
TEST(Component, RegistersTheClassThePlayerCreates) {
  RegisterBuiltinClasses();
  dshow_test::TempRegistry registry;
  HMODULE module = CoLoadLibrary(AVISPLITTER_PATH);
  ASSERT_TRUE(module);
  auto registerServer = reinterpret_cast<DllEntry>(GetProcAddress(module, "DllRegisterServer"));
  ASSERT_TRUE(registerServer);
  ASSERT_EQ(registerServer(), S_OK);
  const auto filter = filter_registry::ReadFilter(CLSID_AviSplitter);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->name, "AVI Splitter Filter");
  ComPtr<IBaseFilter> made;
  ASSERT_EQ(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             made.ReleaseAndGetVoidAddress()),
            S_OK);
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(made->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_AviSplitter);
}

}  // namespace
}  // namespace avisplitter::testing
