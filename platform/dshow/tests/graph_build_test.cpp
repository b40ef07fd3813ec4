/*
 * Exercises a filter graph through its public interfaces, with mock filters and pins standing
 * where real sources, decoders and renderers would be. A typical test puts filters in with the
 * fixture's Add, joins their pins with ConnectDirect, and then checks the returned HRESULTs, the
 * text from Describe, or the hook calls that the mocks write to the shared log. Connections may
 * change only while the graph is stopped, so several tests pause it on purpose to see the refusal.
 * The two reconnection tests script an output pin's CompleteConnect to call back into the graph
 * while a connection is still being made.
 */
#include <thread>

#include "platform/dshow/clock.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "platform/text/utf.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"

namespace {

using namespace dshow_test;

class GraphBuilding : public GraphTest {};

// One row of the table below. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
struct BuiltinClass {
  const char* name;
  CLSID clsid;
  IID iid;
};

class BuiltinClasses : public GraphTest, public testing::WithParamInterface<BuiltinClass> {};

TEST_P(BuiltinClasses, AreCreatableByClassIdWithoutAFile) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(CoCreateInstance(GetParam().clsid, nullptr, CLSCTX_INPROC_SERVER, GetParam().iid,
                             object.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_NE(object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engine, BuiltinClasses,
                         testing::Values(BuiltinClass{"FilterGraph", CLSID_FilterGraph, IID_IMediaControl},
                                         BuiltinClass{"AsyncReader", CLSID_AsyncReader, IID_IFileSourceFilter},
                                         BuiltinClass{"SystemClock", CLSID_SystemClock, IID_IReferenceClock}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphBuilding, AnUnknownClassIsNotRegistered) {
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(MakeGuid("{0A1B2C3D-4E5F-4061-8273-849506172839}"), nullptr, CLSCTX_INPROC_SERVER,
                             IID_IUnknown, object.ReleaseAndGetVoidAddress()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(GraphBuilding, NamesInUseGetANumberAndFiltersListInTheOrderAdded) {
  ComPtr<IBaseFilter> a = Add(MockFilter::Create("A", &log), u"Mock");
  ComPtr<IBaseFilter> b;
  // Attach takes over the reference that Create hands out without adding another, so b is the
  // test's own hold on the filter, separate from the graph's.
  b.Attach(MockFilter::Create("B", &log));
  // A name clash is a success code, not an error: the filter joins under a changed name. The
  // second "Mock" becomes "Mock 0001" and the third "Mock 0002".
  EXPECT_EQ(graph->AddFilter(b.Get(), u"Mock"), VFW_S_DUPLICATE_NAME);
  ComPtr<IBaseFilter> c;
  c.Attach(MockFilter::Create("C", &log));
  EXPECT_EQ(graph->AddFilter(c.Get(), u"Mock"), VFW_S_DUPLICATE_NAME);
  ComPtr<IBaseFilter> d;
  d.Attach(MockFilter::Create("D", &log));
  EXPECT_EQ(graph->AddFilter(d.Get(), nullptr), S_OK);  // no name, no registered one
  // A filter already in the graph is refused even under a new name, and the listing below shows
  // that it keeps the name "Filter".
  EXPECT_EQ(graph->AddFilter(d.Get(), u"Again"), E_INVALIDARG);

  EXPECT_EQ(Describe(),
            "\"Mock\" {00000000-0000-0000-0000-000000000000}\n"
            "\"Mock 0001\" {00000000-0000-0000-0000-000000000000}\n"
            "\"Mock 0002\" {00000000-0000-0000-0000-000000000000}\n"
            "\"Filter\" {00000000-0000-0000-0000-000000000000}\n");
  ComPtr<IBaseFilter> found;
  ASSERT_EQ(graph->FindFilterByName(u"Mock 0002", found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), c.Get());
  EXPECT_EQ(graph->FindFilterByName(u"Mock 0003", found.ReleaseAndGetAddressOf()), VFW_E_NOT_FOUND);
  // QueryFilterInfo hands out pGraph with a reference added, so it has to be released here or the
  // graph would outlive the test.
  FILTER_INFO info{};
  ASSERT_EQ(c->QueryFilterInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.achName), u"Mock 0002");
  EXPECT_NE(info.pGraph, nullptr);
  info.pGraph->Release();
}

// Builds Source -> T -> Sink and takes out the middle filter, the one case where a single removal
// has to break a connection on each side.
TEST_F(GraphBuilding, RemoveFilterDisconnectsBothSidesAndLeavesTheGraph) {
  CMediaType type = VideoOf("MP4V");
  ComPtr<IBaseFilter> source = Add(PushSource::Create(type), u"Source");
  ComPtr<IBaseFilter> transform = Add(MockTransform::Create("T", &log, type, VideoOf("YV12"), false), u"T");
  ComPtr<IBaseFilter> sink = Add(NullRenderer::Create(), u"Sink");
  ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), Pin(transform.Get(), u"In").Get(), nullptr), S_OK);
  ASSERT_EQ(graph->ConnectDirect(Pin(transform.Get(), u"Out").Get(), Pin(sink.Get(), u"In").Get(), nullptr), S_OK);
  const std::string mp4v = GuidToString(MEDIATYPE_Video) + "/" + GuidToString(FourccGuid(MakeFourcc("MP4V")));
  const std::string yv12 = GuidToString(MEDIATYPE_Video) + "/" + GuidToString(MEDIASUBTYPE_YV12);
  const std::string null = GuidToString(GUID_NULL);
  // Each connection is listed twice, once from either end, and both ends must show the same media
  // type: MP4V before the transform, YV12 after it.
  EXPECT_EQ(Describe(), "\"Source\" " + null + "\n  out \"Out\" -> \"T\".\"In\" " + mp4v +
                            "\n\"T\" " + null + "\n  in \"In\" <- \"Source\".\"Out\" " + mp4v +
                            "\n  out \"Out\" -> \"Sink\".\"In\" " + yv12 + "\n\"Sink\" " + null +
                            "\n  in \"In\" <- \"T\".\"Out\" " + yv12 + "\n");

  ASSERT_EQ(graph->RemoveFilter(transform.Get()), S_OK);
  EXPECT_EQ(Describe(), "\"Source\" " + null + "\n  out \"Out\" unconnected\n\"Sink\" " + null +
                            "\n  in \"In\" unconnected\n");
  FILTER_INFO info{};
  ASSERT_EQ(transform->QueryFilterInfo(&info), S_OK);
  // The test's own reference keeps the transform alive after removal, so it can be asked directly
  // whether it has forgotten the graph.
  EXPECT_EQ(info.pGraph, nullptr);
  EXPECT_EQ(graph->RemoveFilter(transform.Get()), VFW_E_NOT_FOUND);
}

TEST_F(GraphBuilding, ConnectDirectChecksDirectionAndState) {
  CMediaType type = VideoOf("MP4V");
  ComPtr<IBaseFilter> source = Add(PushSource::Create(type), u"Source");
  ComPtr<IBaseFilter> sink = Add(NullRenderer::Create(), u"Sink");
  ComPtr<IPin> out = Pin(source.Get(), u"Out"), in = Pin(sink.Get(), u"In");
  // The output pin comes first. Swapped pins are refused before anything is joined, which is why
  // the same two pins connect on the next line.
  EXPECT_EQ(graph->ConnectDirect(in.Get(), out.Get(), nullptr), VFW_E_INVALID_DIRECTION);
  ASSERT_EQ(graph->ConnectDirect(out.Get(), in.Get(), nullptr), S_OK);
  // Pause may answer S_FALSE while a filter is still waiting for its first sample, so any success
  // code is accepted.
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Pause()));
  EXPECT_EQ(graph->Disconnect(in.Get()), VFW_E_NOT_STOPPED);
  EXPECT_EQ(graph->RemoveFilter(sink.Get()), VFW_E_NOT_STOPPED);
  ASSERT_EQ(As<IMediaControl>()->Stop(), S_OK);
  EXPECT_EQ(graph->Disconnect(in.Get()), S_OK);
  // Disconnecting a pin that has no connection is harmless and reported as S_FALSE, which
  // SUCCEEDED would not tell apart from S_OK; hence the exact comparison.
  EXPECT_EQ(graph->Disconnect(in.Get()), S_FALSE);
}

// Covers three moments of joining: before the clock is chosen, after it is chosen, and after it is
// set to none. The graph has to push a change to the filters it already holds and also hand the
// current choice to each newcomer.
TEST_F(GraphBuilding, TheClockChosenReachesFiltersAddedLaterAndNullRemovesIt) {
  ComPtr<IBaseFilter> early = Add(MockFilter::Create("A", &log), u"A");
  ASSERT_EQ(graph->SetDefaultSyncSource(), S_OK);
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(As<IMediaFilter>()->GetSyncSource(clock.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_NE(clock, nullptr);
  ComPtr<IBaseFilter> late = Add(MockFilter::Create("B", &log), u"B");
  for (IBaseFilter* f : {early.Get(), late.Get()}) {
    ComPtr<IReferenceClock> got;
    ASSERT_EQ(f->GetSyncSource(got.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(got.Get(), clock.Get());
  }
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
  ComPtr<IBaseFilter> later = Add(MockFilter::Create("C", &log), u"C");
  for (IBaseFilter* f : {early.Get(), late.Get(), later.Get()}) {
    ComPtr<IReferenceClock> got;
    ASSERT_EQ(f->GetSyncSource(got.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(got, nullptr);
  }
  // Chosen as none: Pause takes no clock of its own.
  ASSERT_EQ(As<IMediaControl>()->Pause(), S_OK);
  ASSERT_EQ(As<IMediaFilter>()->GetSyncSource(clock.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(clock, nullptr);
}

TEST_F(GraphBuilding, ReconnectAskedInsideCompleteConnectRunsAfterTheOuterCall) {
  // The transform's output asks for its own reconnection while connecting,
  // as a decoder does when it learns a better output type.
  CMediaType type = VideoOf("MP4V");
  ComPtr<IBaseFilter> source = Add(PushSource::Create(type), u"Source");
  MockFilter* t = MockFilter::Create("T", &log);
  t->AddInput(u"In");
  PinScript outScript;
  outScript.offered.push_back(VideoOf("YV12"));
  int reconnects = 0;
  MockOutputPin* tOut = nullptr;
  // The script's action takes the place of the pin's own CompleteConnect. The call to the base
  // class is qualified, which bypasses virtual dispatch and so does not run this action again.
  // tOut is captured by reference because the pin is created only afterwards, from this very
  // script.
  outScript.actions["CompleteConnect"] = [&]() -> HRESULT {
    HRESULT hr = tOut->CBaseOutputPin::CompleteConnect(tOut->GetConnected());
    // Only the first successful pass asks for a reconnection. The counter goes from 0 to 1 there
    // and from 1 to 2 on the second pass, which asks for nothing; without this test the pin would
    // reconnect without end.
    if (SUCCEEDED(hr) && reconnects++ == 0) {
      EXPECT_EQ(graph->Reconnect(tOut), S_OK);
    }
    // Written after Reconnect has returned, so a BreakConnect logged before this mark would mean
    // that the reconnection ran nested inside the first connection.
    log.Add("T.CompleteConnect.done");
    return hr;
  };
  tOut = t->AddOutput(u"Out", outScript);
  ComPtr<IBaseFilter> transform = Add(t, u"T");
  ComPtr<IBaseFilter> sink = Add(NullRenderer::Create(), u"Sink");
  ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), Pin(transform.Get(), u"In").Get(), nullptr), S_OK);
  // Drops the calls made while the transform's input was connected, leaving only those of the
  // output.
  log.Clear();
  ASSERT_EQ(graph->ConnectDirect(tOut, Pin(sink.Get(), u"In").Get(), nullptr), S_OK);
  // The first connection completed before the reconnection began.
  std::vector<std::string> out = log.With("T.");
  // Two identical runs of six calls with one BreakConnect between them, thirteen in all.
  std::vector<std::string> expected = {
      "T.CheckConnect", "T.CheckMediaType",  "T.SetMediaType",        "T.CompleteConnect", "T.DecideBufferSize",
      "T.CompleteConnect.done", "T.BreakConnect", "T.CheckConnect", "T.CheckMediaType",  "T.SetMediaType",
      "T.CompleteConnect", "T.DecideBufferSize", "T.CompleteConnect.done"};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(reconnects, 2);
  EXPECT_TRUE(tOut->IsConnected());
}

TEST_F(GraphBuilding, GraphConfigReconnectWorksStoppedAndRefusesABusyGraphAtOnce) {
  CMediaType type = VideoOf("MP4V");
  ComPtr<IBaseFilter> source = Add(PushSource::Create(type), u"Source");
  MockFilter* t = MockFilter::Create("T", &log);
  t->AddInput(u"In");
  PinScript outScript;
  // The order matters: with no type given, the first offer, YV12, is the one connected, so a later
  // YUY2 can only come from the explicit request.
  outScript.offered = {VideoOf("YV12"), VideoOf("YUY2")};
  HRESULT fromOtherThread = S_OK;
  bool busy = false;
  outScript.actions["CompleteConnect"] = [&]() -> HRESULT {
    if (busy) {
      // Another thread asking while this thread holds the graph: refused,
      // not queued behind us (which would deadlock).
      std::thread other([&] {
        fromOtherThread = As<IGraphConfig>()->Reconnect(t->GetPin(1), nullptr, nullptr, nullptr, nullptr, 0);
      });
      other.join();
    }
    // Pin 1 is the output, since "In" was added first and has index 0. It is looked up by index
    // because tOut is declared only after this lambda.
    return static_cast<MockOutputPin*>(t->GetPin(1))->CBaseOutputPin::CompleteConnect(t->GetPin(1)->GetConnected());
  };
  MockOutputPin* tOut = t->AddOutput(u"Out", outScript);
  ComPtr<IBaseFilter> transform = Add(t, u"T");
  ComPtr<IBaseFilter> sink = Add(NullRenderer::Create(), u"Sink");
  ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), Pin(transform.Get(), u"In").Get(), nullptr), S_OK);
  ASSERT_EQ(graph->ConnectDirect(tOut, Pin(sink.Get(), u"In").Get(), nullptr), S_OK);
  EXPECT_EQ(tOut->CurrentMediaType().subtype, MEDIASUBTYPE_YV12);

  CMediaType yuy2 = VideoOf("YUY2");
  // Set only now, so that the two connections above went through without starting a thread.
  busy = true;
  ASSERT_EQ(As<IGraphConfig>()->Reconnect(tOut, nullptr, &yuy2, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(fromOtherThread, VFW_E_WRONG_STATE);
  EXPECT_EQ(tOut->CurrentMediaType().subtype, MEDIASUBTYPE_YUY2);
  busy = false;

  HRESULT paused = As<IMediaControl>()->Pause();
  ASSERT_TRUE(SUCCEEDED(paused)) << DescribeHResult(paused);
  EXPECT_EQ(As<IGraphConfig>()->Reconnect(tOut, nullptr, &yuy2, nullptr, nullptr, 0), VFW_E_WRONG_STATE);
  As<IMediaControl>()->Stop();
}

TEST_F(GraphBuilding, ReleasingTheGraphStopsAndFreesItsFilters) {
  CMediaType type = VideoOf("MP4V");
  PushSource* raw = PushSource::Create(type);
  raw->samples.resize(3);
  ComPtr<IBaseFilter> source = Add(raw, u"Source");
  ComPtr<IBaseFilter> sink = Add(NullRenderer::Create(), u"Sink");
  ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), Pin(sink.Get(), u"In").Get(), nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  // Drops the fixture's reference to a running graph. source and sink still hold theirs, so the
  // filters survive and can be asked what the graph did to them on its way out.
  graph = nullptr;
  FILTER_STATE state;
  // With a timeout of 0, S_OK means that the stop has already finished and is not still under way.
  ASSERT_EQ(sink->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  ComPtr<IPin> in = Pin(sink.Get(), u"In");
  ComPtr<IPin> peer;
  EXPECT_EQ(in->ConnectedTo(peer.ReleaseAndGetAddressOf()), VFW_E_NOT_CONNECTED);
}

}  // namespace
