// Halcyd as a component: what its registration writes and removes, the
// classes its file makes without being registered, and graph building
// putting the decoder between an MPEG-4 source and a YV12 renderer.

#include <gtest/gtest.h>

#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/decoder_interfaces.h"
#include "mpeg4dec/filter/tests/halcyd_rig.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/push_source.h"
#include "tests/support/test_data.h"

namespace {

using namespace dshow_test;
using mpeg4dec::CLSID_Mpeg4DecoderFilter;

// The ids of both pages are spelled out here, so a change of either id in the module makes its
// creation test fail.
constexpr CLSID kSettingsPage = MakeGuid("{78A09728-E250-47CE-A383-0AADAA9359E2}");
constexpr CLSID kAboutPage = MakeGuid("{FC31293E-3239-4C12-8FC6-B2B09F62FA3F}");

class DecoderRegistration : public GraphTest {};

// Works on the system's real registration, so the steps depend on their order: register, read
// back, create, unregister, then show that both the filter entry and the class are gone.
TEST_F(DecoderRegistration, RegisterWritesMeritAndPinTypesAndUnregisterTakesThemAway) {
  ASSERT_EQ(RegisterServerFile(HALCYD_MODULE_PATH), S_OK);
  const auto filter = filter_registry::ReadFilter(CLSID_Mpeg4DecoderFilter);
  ASSERT_TRUE(filter.has_value());
  EXPECT_EQ(filter->name, "Corvantis Mpeg-4 Video Decoder");
  EXPECT_EQ(filter->merit, 0x00800000u);
  ASSERT_EQ(filter->pins.size(), 2u);
  EXPECT_EQ(filter->pins[0].name, "In");
  EXPECT_FALSE(filter->pins[0].IsOutput());
  // The list is compared in order. Upper and lower case spellings are separate entries because a
  // subtype GUID carries the four characters as they are, so "divx" and "DIVX" are different
  // types.
  std::vector<RegisteredMediaType> expected;
  for (const char* fourcc :
       {"dx50", "DX50", "divx", "DIVX", "xvid", "XVID", "MP4V", "mp4v", "mp4s", "MP4S", "H263", "h263", "s263"})
    expected.push_back({MEDIATYPE_Video, FourccGuid(MakeFourcc(fourcc))});
  EXPECT_EQ(filter->pins[0].types, expected);
  EXPECT_EQ(filter->pins[1].name, "Out");
  EXPECT_TRUE(filter->pins[1].IsOutput());
  // The output pin is registered as video with a null subtype, so the entry names no particular
  // picture format.
  EXPECT_EQ(filter->pins[1].types,
            (std::vector<RegisteredMediaType>{{MEDIATYPE_Video, GUID_NULL}}));

  ComPtr<IBaseFilter> made;
  EXPECT_EQ(CoCreateInstance(CLSID_Mpeg4DecoderFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             made.ReleaseAndGetVoidAddress()),
            S_OK);
  // Lets go of the filter before its file is unregistered, and leaves the pointer empty for the
  // second attempt.
  made.Reset();

  ASSERT_EQ(UnregisterServerFile(HALCYD_MODULE_PATH), S_OK);
  EXPECT_FALSE(filter_registry::ReadFilter(CLSID_Mpeg4DecoderFilter).has_value());
  // Just the failure matters here, so no particular error code is expected.
  EXPECT_NE(CoCreateInstance(CLSID_Mpeg4DecoderFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             made.ReleaseAndGetVoidAddress()),
            S_OK);
}

struct ModuleClass {
  const char* name;
  CLSID clsid;
  IID iid;
  // S_OK also means an object must come back. With any other code the pointer must stay null.
  HRESULT expected;
};

class DecoderModuleClasses : public testing::TestWithParam<ModuleClass> {};

TEST_P(DecoderModuleClasses, AreMadeFromTheUnregisteredFileLoadedByPath) {
  HMODULE module = CoLoadLibrary(HALCYD_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  {
    // The inner scope releases the object before the library is freed. Its code lives in that
    // module, so a later Release would call into unloaded memory.
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstanceFromModule(module, GetParam().clsid, GetParam().iid, object.ReleaseAndGetVoidAddress()),
              GetParam().expected);
    EXPECT_EQ(object.Get() != nullptr, GetParam().expected == S_OK);
  }
  CoFreeLibrary(module);
}

// The filter's class is asked for two interfaces, its own and the one for its parameters. The last
// id belongs to none of the module's classes and must be refused as such.
INSTANTIATE_TEST_SUITE_P(
    Classes, DecoderModuleClasses,
    testing::Values(ModuleClass{"Filter", CLSID_Mpeg4DecoderFilter, IID_IBaseFilter, S_OK},
                    ModuleClass{"FilterParameters", CLSID_Mpeg4DecoderFilter, IID_IModuleConfig, S_OK},
                    ModuleClass{"SettingsPage", kSettingsPage, IID_IUnknown, S_OK},
                    ModuleClass{"AboutPage", kAboutPage, IID_IUnknown, S_OK},
                    ModuleClass{"Unknown", MakeGuid("{0A1B2C3D-4E5F-4061-8273-849506172839}"), IID_IUnknown,
                                CLASS_E_CLASSNOTAVAILABLE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderRegistration, GraphBuildingPutsItBetweenAnMpeg4SourceAndAYv12Renderer) {
  // Graph building finds candidate filters through their registration, so this has to come before
  // Connect.
  ASSERT_EQ(RegisterServerFile(HALCYD_MODULE_PATH), S_OK);
  PushSource* push = PushSource::Create(halcyd_test::CompressedType("mp4v", 352, 288));
  const std::vector<uint8_t> stream = test_support::ReadTestData("es_mpeg4.m4v");
  push->LoadElementaryStream(stream, EsKind::Mpeg4Part2, 400000);
  ComPtr<IBaseFilter> source = Add(push, u"Source");
  CaptureSink* sink = CaptureSink::Create();
  // The sink takes nothing but YV12 and the source offers compressed video, so the two cannot be
  // joined directly and Connect has to put a decoder between them.
  sink->accepted = {VideoOf("YV12")};
  sink->countOnly = true;
  ComPtr<IBaseFilter> renderer = Add(sink, u"Renderer");

  ASSERT_EQ(graph->Connect(push->Output(), sink->Input()), S_OK);
  ComPtr<IPin> upstream;
  // Walks back from the sink to find out which filter was inserted: its input's peer is that
  // filter's output pin.
  ASSERT_EQ(sink->Input()->ConnectedTo(upstream.ReleaseAndGetAddressOf()), S_OK);
  PIN_INFO info;
  ASSERT_EQ(upstream->QueryPinInfo(&info), S_OK);
  ComPtr<IBaseFilter> inserted;
  // QueryPinInfo returns the filter with a reference already added. Attach takes that reference
  // over without adding another, so it is released exactly once.
  inserted.Attach(info.pFilter);
  CLSID clsid{};
  inserted->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_Mpeg4DecoderFilter);
  // The pin's name in a running graph is "Video Out", not the "Out" written at registration.
  EXPECT_EQ(std::u16string(info.achName), u"Video Out");

  // It decodes through the graph it was put in.
  ComPtr<IMediaControl> control = As<IMediaControl>();
  // Run may answer S_FALSE while the graph is still changing state, so any success code will do.
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  EXPECT_TRUE(sink->WaitForEndOfStream(10000));
  EXPECT_GT(sink->SampleCount(), 0u);
  control->Stop();
  ASSERT_EQ(UnregisterServerFile(HALCYD_MODULE_PATH), S_OK);
}

}  // namespace
