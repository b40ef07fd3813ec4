/*
 * Checks the steps that prepare an analysis graph: recognising and numbering video pins, finding a
 * component's file through the registry, and loading a demultiplexer into a graph. The pin tests
 * work on names and a mock filter, while the others use the private registry and collected
 * messages of AnalyserTest. The path tests also replace the component folder with an empty
 * temporary one, so they decide exactly which files exist there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bufferanalysis/analysis_graph.h"
#include "bufferanalysis/component_path.h"
#include "bufferanalysis/demux_loader.h"
#include "bufferanalysis/tests/analyser_fixture.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "platform/registry/registry.h"
#include "tests/dshow/mock_filter.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vessrin;
using vessrin_test::AnalyserTest;
using vessrin_test::ScopedEnv;

struct PinNameCase {
  const char16_t* name;
  bool video;
};

class VideoPinNames : public ::testing::TestWithParam<PinNameCase> {};

TEST_P(VideoPinNames, AreRecognisedByTheirWordsCaseSensitively) {
  EXPECT_EQ(IsVideoPinName(GetParam().name), GetParam().video);
}

INSTANTIATE_TEST_SUITE_P(Names, VideoPinNames,
                         ::testing::Values(PinNameCase{u"Video", true}, PinNameCase{u"Video Output 2", true},
                                           PinNameCase{u"H264", true}, PinNameCase{u"VES", true},
                                           PinNameCase{u"AVC out", true}, PinNameCase{u"VC1", true},
                                           PinNameCase{u"video", false}, PinNameCase{u"Audio", false},
                                           PinNameCase{u"Subtitles", false}, PinNameCase{u"", false}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so other characters are replaced and the index is appended:
                           // "Video Output 2" becomes "Video_Output_2_1", and the empty name
                           // becomes "empty_9".
                           std::string name;
                           for (char16_t c : std::u16string(info.param.name))
                             name += std::isalnum(static_cast<int>(c)) ? static_cast<char>(c) : '_';
                           return (name.empty() ? std::string("empty") : name) + "_" + std::to_string(info.index);
                         });

// The two lookups number pins differently. NthVideoPin counts video pins alone, so 0 is "Video";
// VideoOutputPin counts every output, so 0 is "Audio" and gives nothing, and 1 is "Video". The
// input pin counts in neither.
TEST(DemultiplexerPins, NamesCountVideoPinsWhileConnectCountsEveryOutput) {
  ComPtr<dshow_test::MockFilter> demux;
  demux.Attach(dshow_test::MockFilter::Create("demux", nullptr));
  demux->AddInput(u"Input");
  demux->AddOutput(u"Audio");
  demux->AddOutput(u"Video");
  ComPtr<IPin> named = NthVideoPin(demux.Get(), 0);
  ASSERT_TRUE(named);
  EXPECT_EQ(pin_walk::PinName(named.Get()), u"Video");
  EXPECT_FALSE(NthVideoPin(demux.Get(), 1));
  EXPECT_FALSE(NthVideoPin(demux.Get(), -1));
  EXPECT_FALSE(VideoOutputPin(demux.Get(), 0));  // "Audio"
  ComPtr<IPin> connectable = VideoOutputPin(demux.Get(), 1);
  ASSERT_TRUE(connectable);
  EXPECT_EQ(pin_walk::PinName(connectable.Get()), u"Video");
  EXPECT_FALSE(VideoOutputPin(demux.Get(), 2));
}

class ComponentPath : public AnalyserTest {
 protected:
  void SetPath(const std::string& path) {
    ASSERT_EQ(RegWriteString(HKEY_CLASSES_ROOT, ComponentRegistryKey(CLSID_MpegDemultiplexer), "Path", path),
              ERROR_SUCCESS);
  }
  test_support::TempDir folder;
  // Declared after folder because it needs its path. It is destroyed before the base's own
  // ScopedEnv, so the nested values are put back in the right order.
  ScopedEnv folderEnv{"VELORAN_COMPONENT_DIR", folder.Path()};
};

TEST_F(ComponentPath, TheRegistryKeyNamesTheClassInUpperCaseWithBraces) {
  EXPECT_EQ(ComponentRegistryKey(CLSID_MpegDemultiplexer),
            "CLSID\\{8C896914-07A7-405C-8FF9-5F2C24FC1F2A}\\Components\\{136DCBF5-3874-4B70-AE3E-15997D6334F7}");
}

TEST_F(ComponentPath, IsTakenFromTheRegistryOnlyForAFileInTheComponentFolder) {
  test_support::TempDir elsewhere;
  std::ofstream(folder.File("Mine.so")) << "x";
  std::ofstream(elsewhere.File("Other.so")) << "x";
  // The link's own path lies inside the folder but its target does not, so comparing path text
  // alone would accept it.
  std::filesystem::create_symlink(elsewhere.File("Other.so"), folder.File("Link.so"));

  EXPECT_EQ(GetComponentPath(CLSID_MpegDemultiplexer), "");  // no key
  SetPath(folder.File("Mine.so"));
  EXPECT_EQ(GetComponentPath(CLSID_MpegDemultiplexer), folder.File("Mine.so"));
  SetPath(elsewhere.File("Other.so"));
  EXPECT_EQ(GetComponentPath(CLSID_MpegDemultiplexer), "");
  SetPath(folder.File("Link.so"));  // a link out of the folder
  EXPECT_EQ(GetComponentPath(CLSID_MpegDemultiplexer), "");
  // This path begins with the folder's name and then climbs out of it. With both temporary folders
  // under one parent it reaches the existing Other.so, so the refusal is not just a missing file.
  SetPath(folder.Path() + "/../" + std::filesystem::path(elsewhere.Path()).filename().string() + "/Other.so");
  EXPECT_EQ(GetComponentPath(CLSID_MpegDemultiplexer), "");
  SetPath(folder.File("Missing.so"));
  EXPECT_EQ(GetComponentPath(CLSID_MpegDemultiplexer), "");
}

TEST_F(ComponentPath, AMissingDemultiplexerIsToldAndItsLoadFails) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IGraphBuilder::iid,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IBaseFilter> filter;
  // The folder is empty and no registry key is set, so nothing can be loaded. The slot stays empty
  // and the user gets a single message with the full path that was expected.
  EXPECT_EQ(LoadDemultiplexer(graph.Get(), CLSID_MpegDemultiplexer, u"MPEG Demuxer", &filter),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(filter);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, "Component is not founded:\n\n" + folder.File("Quellmar.so"));
  EXPECT_EQ(told[0].second, "Information");
}

TEST_F(AnalyserTest, LoadDemultiplexerTakesOnlyTheTwoDemultiplexersAndAnEmptySlot) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IGraphBuilder::iid,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(LoadDemultiplexer(graph.Get(), CLSID_AsyncReader, u"x", &filter), E_FAIL);
  ASSERT_EQ(LoadDemultiplexer(graph.Get(), CLSID_MpegDemultiplexer, u"MPEG Demuxer", &filter), S_OK);
  // The class is accepted on its own, but the slot still holds the filter from the call above, and
  // a filled slot is refused.
  EXPECT_EQ(LoadDemultiplexer(graph.Get(), CLSID_Mp4Demultiplexer, u"MP4 Demuxer", &filter), E_FAIL);
  graph->RemoveFilter(filter.Get());
  // Neither refusal above is a missing component, so the user is told nothing.
  EXPECT_TRUE(told.empty());
}

}  // namespace
