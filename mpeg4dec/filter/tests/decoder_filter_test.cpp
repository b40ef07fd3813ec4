// The decoder filter object: what it answers, its pages, its parameters as
// a fresh filter holds them, the data blob, the state rules with connected
// and unconnected pins, and the output renegotiation a deinterlace change
// asks for. The engine is the recording stand-in.

#include <gtest/gtest.h>

#include <thread>

#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/input_pin.h"
#include "mpeg4dec/filter/output_pin.h"
#include "mpeg4dec/filter/tests/halcyd_rig.h"
#include "mpeg4dec/filter/tests/recording_decoder_stream.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/push_source.h"

namespace {

using namespace mpeg4dec;
using namespace dshow_test;

// Puts a decoder filter with a recording engine into a graph. Tests connect the input first and
// the output second, run the graph, and then read the sink's events, the filter's state or the
// engine's call log.
class DecoderFilterTest : public GraphTest {
 public:
  void SetUp() override {
    GraphTest::SetUp();
    // The script is set through a free function and not held by the fixture, so it is reset before
    // each filter is made.
    halcyd_test::SetStubScript(halcyd_test::StubScript{});
    HRESULT hr = E_FAIL;
    raw = CMpeg4DecoderFilter::CreateWithEngine(nullptr, &hr, &halcyd_test::CreateRecordingDecoderStream);
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(raw, nullptr);
    // A new filter starts without a reference of its own. This call adds the one that Attach takes
    // over; without it the first release would destroy the filter too early.
    raw->NonDelegatingAddRef();
    filter.Attach(static_cast<IBaseFilter*>(raw));
    ASSERT_TRUE(SUCCEEDED(graph->AddFilter(filter.Get(), u"Halcyd")));
  }
  void TearDown() override {
    // Stops the streaming before the members are released. The graph may be null when SetUp did
    // not get that far.
    if (graph) As<IMediaControl>()->Stop();
  }

  // GetPin returns a borrowed pointer, so In and Out need no Release and are valid only while the
  // filter lives.
  IPin* In() { return raw->GetPin(0); }
  IPin* Out() { return raw->GetPin(1); }

  // Scripts the given number of samples, back to back and 400000 units of 100 ns (40 ms) long:
  // sample 2 runs from 800000 to 1200000. The last byte numbers them, and only the first is a sync
  // point.
  void ConnectInput(int pictures = 3) {
    source = Add(PushSource::Create(halcyd_test::CompressedType("mp4v", 176, 144)), u"Source");
    auto* push = static_cast<PushSource*>(source.Get());
    for (int i = 0; i < pictures; ++i) {
      ScriptedSample s;
      s.bytes = {0, 0, 1, 0xB6, uint8_t(i)};
      s.start = REFERENCE_TIME{i} * 400000;
      s.stop = *s.start + 400000;
      s.sync = i == 0;
      push->samples.push_back(s);
    }
    ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), In(), nullptr), S_OK);
  }
  void ConnectOutput() {
    // The raw pointer gives access to the sink's recording methods; the ComPtr beside it keeps the
    // object alive.
    sinkFilter = CaptureSink::Create();
    sink = Add(sinkFilter, u"Sink");
    ASSERT_EQ(graph->ConnectDirect(Out(), Pin(sink.Get(), u"In").Get(), nullptr), S_OK);
  }
  // Adds 1 for each matching event, since the comparison converts to 0 or 1.
  size_t EndsOfStream() {
    size_t n = 0;
    for (const std::string& e : sinkFilter->Events()) n += e == "EndOfStream";
    return n;
  }
  // Sets one parameter and applies it, as the page's Apply does. If SetValue refuses the value,
  // its error is returned and nothing is applied. lVal also serves VT_UI4, as both share the same
  // 32 bits of the union.
  HRESULT Commit(const GUID& id, VARTYPE vt, int32_t value) {
    ComPtr<IModuleConfig> config;
    EXPECT_EQ(filter->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.lVal = value;
    const HRESULT hr = config->SetValue(&id, &v);
    if (FAILED(hr)) return hr;
    return config->ApplyChanges(nullptr);
  }
  DWORD ConnectedInterlaceFlags() {
    AM_MEDIA_TYPE mt{};
    EXPECT_EQ(Out()->ConnectionMediaType(&mt), S_OK);
    // Stays at all ones when the connection has no VIDEOINFOHEADER2 format, so a missing header is
    // not mistaken for flags of 0.
    DWORD flags = 0xFFFFFFFF;
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
      flags = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->dwInterlaceFlags;
    // ConnectionMediaType fills in a copy whose format block belongs to the caller.
    FreeMediaType(mt);
    return flags;
  }

  // Borrowed: the reference is held by filter, and raw only gives access to the class's own
  // methods.
  CMpeg4DecoderFilter* raw = nullptr;
  ComPtr<IBaseFilter> filter, source, sink;
  CaptureSink* sinkFilter = nullptr;
};

struct QiRow {
  const char* name;
  IID iid;
  bool answered;
};

class DecoderFilterQiTest : public DecoderFilterTest, public testing::WithParamInterface<QiRow> {};

TEST_P(DecoderFilterQiTest, AnswersItsInterfaceTable) {
  ComPtr<IUnknown> out;
  const HRESULT hr = filter->QueryInterface(GetParam().iid, out.ReleaseAndGetVoidAddress());
  EXPECT_EQ(hr, GetParam().answered ? S_OK : E_NOINTERFACE);
  // The out pointer must agree with the result: set when the interface is answered, null when it
  // is refused.
  EXPECT_EQ(out.Get() != nullptr, GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, DecoderFilterQiTest,
    testing::Values(QiRow{"Persist", IID_IPersist, true}, QiRow{"PersistStream", IID_IPersistStream, true},
                    QiRow{"ModuleConfig", IID_IModuleConfig, true},
                    QiRow{"SpecifyPropertyPages", IID_ISpecifyPropertyPages, true},
                    QiRow{"FilterObjectAlt", IID_FilterObjectAlt, true},
                    QiRow{"DecoderFrameInfo", IID_IDecoderFrameInfo, true},
                    QiRow{"DecoderRefusals", IID_IDecoderRefusals, true},
                    QiRow{"DataBlobNotify", IID_IDataBlobNotify, true}, QiRow{"BaseFilter", IID_IBaseFilter, true},
                    QiRow{"MediaFilter", IID_IMediaFilter, true}, QiRow{"AMovieSetup", IID_IAMovieSetup, true},
                    QiRow{"Unknown", IID_IUnknown, true},
                    QiRow{"ColourControlLookalike", IID_FilterObjectRefused, false},
                    QiRow{"PinFlowControl", IID_IPinFlowControl, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Asks for the class ID in two ways, through the IPersist that QueryInterface returns and through
// the filter interface itself. Both have to name the filter's class, since a saved graph uses that
// ID to create the filter again.
TEST_F(DecoderFilterTest, PersistThroughTheParameterSetStillNamesTheFilterClass) {
  ComPtr<IPersist> persist;
  ASSERT_EQ(filter->QueryInterface(IID_IPersist, persist.ReleaseAndGetVoidAddress()), S_OK);
  CLSID clsid{};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Mpeg4DecoderFilter);
  ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Mpeg4DecoderFilter);
  EXPECT_EQ(filter->GetClassID(nullptr), E_POINTER);
  EXPECT_EQ(filter->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
}

TEST_F(DecoderFilterTest, TheIdentityInterfaceAnswersLikeTheFilter) {
  ComPtr<IUnknown> identity;
  ASSERT_EQ(filter->QueryInterface(IID_FilterObjectAlt, identity.ReleaseAndGetVoidAddress()), S_OK);
  ComPtr<IBaseFilter> again;
  ASSERT_EQ(identity->QueryInterface(IID_IBaseFilter, again.ReleaseAndGetVoidAddress()), S_OK);
  // Going through the other interface and back must end at the same IBaseFilter pointer, as COM
  // requires for one object.
  EXPECT_EQ(again.Get(), filter.Get());
}

TEST_F(DecoderFilterTest, HasTheInputThenTheOutputAndNothingElse) {
  EXPECT_EQ(raw->GetPinCount(), 2);
  EXPECT_NE(raw->GetPin(0), nullptr);
  EXPECT_NE(raw->GetPin(1), nullptr);
  EXPECT_EQ(raw->GetPin(2), nullptr);
  EXPECT_EQ(raw->GetPin(-1), nullptr);
  PIN_INFO info{};
  ASSERT_EQ(In()->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.achName), u"Video In");
  EXPECT_EQ(info.dir, PINDIR_INPUT);
  // QueryPinInfo adds a reference to the filter it names, and the caller has to release it;
  // otherwise the filter would outlive the test.
  info.pFilter->Release();
  ASSERT_EQ(Out()->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.achName), u"Video Out");
  EXPECT_EQ(info.dir, PINDIR_OUTPUT);
  info.pFilter->Release();
}

TEST_F(DecoderFilterTest, NamesTheAboutPageBeforeTheSettingsPage) {
  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, pages.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
  CAUUID ids;
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  ASSERT_EQ(ids.cElems, 2u);
  // The order is checked along with the content: About comes first, Settings second.
  EXPECT_EQ(ids.pElems[0], MakeGuid("{FC31293E-3239-4C12-8FC6-B2B09F62FA3F}"));
  EXPECT_EQ(ids.pElems[1], MakeGuid("{78A09728-E250-47CE-A383-0AADAA9359E2}"));
  // GetPages allocates the array with the COM task allocator, and the caller frees it.
  CoTaskMemFree(ids.pElems);
}

TEST_F(DecoderFilterTest, FrameInfoWithoutAnEngineIsNullNotWhatTheCallerLeft) {
  ComPtr<IDecoderFrameInfo> info;
  ASSERT_EQ(filter->QueryInterface(IID_IDecoderFrameInfo, info.ReleaseAndGetVoidAddress()), S_OK);
  // A pointer that is not null and must not be followed. The call succeeds without an engine, so
  // only the overwritten null tells the caller that there is no record.
  DecodedFrameInfo* record = reinterpret_cast<DecodedFrameInfo*>(0x10);
  EXPECT_EQ(info->GetFrameInfo(&record), S_OK);
  EXPECT_EQ(record, nullptr);
}

struct FreshValue {
  const char* name;
  GUID id;
  int32_t value;
};

class FreshDecoderValuesTest : public DecoderFilterTest, public testing::WithParamInterface<FreshValue> {};

TEST_P(FreshDecoderValuesTest, AreTheDefaults) {
  ComPtr<IModuleConfig> config;
  ASSERT_EQ(filter->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  Variant value;
  ASSERT_EQ(config->GetValue(&GetParam().id, &value), S_OK);
  // Reading lVal works for each row because these parameters hold 32-bit values, signed or
  // unsigned.
  EXPECT_EQ(value.Get().lVal, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Parameters, FreshDecoderValuesTest,
                         testing::Values(FreshValue{"SkipMode", decoder_params::kSkipMode, 3},
                                         FreshValue{"ErrorMode", decoder_params::kErrorMode, 0},
                                         FreshValue{"PostProcessing", decoder_params::kPostProcessing, 0},
                                         FreshValue{"DeblockStrength", decoder_params::kDeblockStrength, 100},
                                         FreshValue{"Brightness", decoder_params::kBrightness, 128},
                                         FreshValue{"Contrast", decoder_params::kContrast, 128},
                                         FreshValue{"DisplayOsd", decoder_params::kOsd, 0},
                                         FreshValue{"Deinterlace", decoder_params::kDeinterlace, 0},
                                         FreshValue{"IdctPrecision", decoder_params::kIdctPrecision, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The skip mode parameter starts at 3, but the options made from it hold 0; the other defaults
// pass through unchanged. Stopping is already set, as nothing has run yet.
TEST_F(DecoderFilterTest, StartsWithOptionsBuiltFromTheDefaultsThatNeverAskForSkipMode3) {
  const DecoderOptions& o = raw->State().options;
  EXPECT_EQ(o.skipMode, 0u);
  EXPECT_EQ(o.deblockingStrength, 100);
  EXPECT_EQ(o.brightness, 128);
  EXPECT_EQ(o.contrast, 128);
  EXPECT_EQ(o.idctPrecision, 1u);
  EXPECT_TRUE(raw->State().stopping);
}

// ---- data blob ----------------------------------------------------------------

struct RecordingSink : IDataBlobSink {
  HRESULT OnDataBlob() override {
    // Counted before the throw, so calls holds the number of times the sink was called, failed
    // calls included.
    ++calls;
    if (throws) throw std::runtime_error("sink");
    return answer;
  }
  int calls = 0;
  bool throws = false;
  HRESULT answer = S_OK;
};

TEST_F(DecoderFilterTest, DataBlobSinksHearEachPublicationInTurnEvenPastOneThatThrows) {
  ComPtr<IDataBlobNotify> notify;
  ASSERT_EQ(filter->QueryInterface(IID_IDataBlobNotify, notify.ReleaseAndGetVoidAddress()), S_OK);
  RecordingSink first, throwing, last;
  throwing.throws = true;
  EXPECT_EQ(notify->AddSink(nullptr), E_POINTER);
  EXPECT_EQ(notify->AddSink(&first), S_OK);
  EXPECT_EQ(first.calls, 0);
  DWORD tag = 0, size = 0;
  // With no blob stored GetData fails with E_FAIL, while a missing tag pointer is reported as
  // E_POINTER.
  EXPECT_EQ(notify->GetData(&tag, nullptr, &size), E_FAIL);
  EXPECT_EQ(notify->GetData(nullptr, nullptr, &size), E_POINTER);
  EXPECT_EQ(notify->AddSink(&throwing), S_OK);
  EXPECT_EQ(notify->AddSink(&last), S_OK);

  const BYTE bytes[] = {1, 2, 3, 4, 5};
  const DWORD blobTag = 0x42, blobSize = sizeof bytes;
  raw->BlobSource()->SetDataBlob(&blobTag, bytes, &blobSize);
  // A publication without a tag is dropped: each sink still counts one call, and the blob from the
  // line before stays readable.
  raw->BlobSource()->SetDataBlob(nullptr, bytes, &blobSize);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(throwing.calls, 1);
  EXPECT_EQ(last.calls, 1);
  const BYTE* data = nullptr;
  ASSERT_EQ(notify->GetData(&tag, &data, &size), S_OK);
  EXPECT_EQ(tag, 0x42u);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::vector<BYTE>(data, data + size), std::vector<BYTE>(bytes, bytes + 5));

  // A sink added while a blob is stored hears it at once.
  RecordingSink late;
  late.answer = S_FALSE;
  // AddSink hands back the sink's own answer to that first call, here S_FALSE.
  EXPECT_EQ(notify->AddSink(&late), S_FALSE);
  RecordingSink lateThrowing;
  lateThrowing.throws = true;
  // The exception is turned into E_FAIL instead of reaching the caller.
  EXPECT_EQ(notify->AddSink(&lateThrowing), E_FAIL);
  EXPECT_EQ(notify->RemoveSink(&lateThrowing), S_OK);
  // Removing a sink that is no longer registered also succeeds, so callers may remove twice.
  EXPECT_EQ(notify->RemoveSink(&lateThrowing), S_OK);
  EXPECT_EQ(notify->RemoveSink(&throwing), S_OK);
  // The second valid publication reaches the sinks still registered: first goes to 2, while the
  // two removed ones stay at 1.
  raw->BlobSource()->SetDataBlob(&blobTag, bytes, &blobSize);
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(throwing.calls, 1);
  EXPECT_EQ(lateThrowing.calls, 1);
  EXPECT_EQ(notify->Reserved1(), E_NOTIMPL);
  EXPECT_EQ(notify->Reserved2(), E_NOTIMPL);
}

// ---- state rules ----------------------------------------------------------------

TEST_F(DecoderFilterTest, PausesWithNothingConnected) {
  // With neither pin connected there is nothing to stream, and Pause is allowed; an input without
  // an output is the case refused in the next test.
  EXPECT_EQ(filter->Pause(), S_OK);
  FILTER_STATE state;
  EXPECT_EQ(filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  EXPECT_EQ(filter->Stop(), S_OK);
}

TEST_F(DecoderFilterTest, RefusesToPauseWithAnInputButNoOutputAndStaysStopped) {
  ConnectInput();
  EXPECT_EQ(filter->Pause(), E_INVALIDARG);
  FILTER_STATE state;
  // The refusal must leave the filter stopped and not half way into the paused state.
  EXPECT_EQ(filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
}

TEST_F(DecoderFilterTest, AnUnconnectedInputEndsTheOutputStreamOncePerRunAndOnceMoreOnRun) {
  // The output connects only while the input is; it stays connected after.
  ConnectInput();
  ConnectOutput();
  ASSERT_EQ(graph->Disconnect(In()), S_OK);
  // The graph's Disconnect acts on one pin only, so the source's end is disconnected separately.
  ASSERT_EQ(graph->Disconnect(Pin(source.Get(), u"Out").Get()), S_OK);
  auto control = As<IMediaControl>();
  ASSERT_TRUE(SUCCEEDED(control->Pause()));
  EXPECT_EQ(EndsOfStream(), 1u);
  // Pausing again while paused must not send another end of stream. The count goes 1 for the first
  // Pause, still 1 here, 2 after Run, and 3 for the first Pause after a Stop.
  ASSERT_EQ(filter->Pause(), S_OK);
  EXPECT_EQ(EndsOfStream(), 1u);
  ASSERT_TRUE(SUCCEEDED(control->Run()));
  EXPECT_EQ(EndsOfStream(), 2u);
  ASSERT_EQ(control->Stop(), S_OK);
  ASSERT_TRUE(SUCCEEDED(control->Pause()));
  EXPECT_EQ(EndsOfStream(), 3u);
  ASSERT_EQ(control->Stop(), S_OK);
}

TEST_F(DecoderFilterTest, StreamingDecodesEachSampleAndStopDropsTheEngineAndTheBlob) {
  ConnectInput(3);
  ConnectOutput();
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  ASSERT_TRUE(sinkFilter->WaitForEndOfStream(5000));
  EXPECT_EQ(sinkFilter->SampleCount(), 3u);
  // The engine outlives the end of the stream; only the Stop below brings the count to 0.
  EXPECT_EQ(halcyd_test::StubStreamsAlive(), 1);
  const BYTE bytes[] = {9};
  const DWORD tag = 1, size = 1;
  // Stored while the graph still runs, so the E_FAIL after Stop shows that stopping discarded the
  // blob.
  raw->BlobSource()->SetDataBlob(&tag, bytes, &size);

  ASSERT_EQ(As<IMediaControl>()->Stop(), S_OK);
  EXPECT_EQ(halcyd_test::StubStreamsAlive(), 0);
  DWORD gotTag = 0, gotSize = 0;
  EXPECT_EQ(raw->GetData(&gotTag, nullptr, &gotSize), E_FAIL);
  EXPECT_TRUE(raw->State().stopping);
}

TEST_F(DecoderFilterTest, SkipMode3NeverReachesTheEngine) {
  ConnectInput(4);
  ConnectOutput();
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  ASSERT_TRUE(sinkFilter->WaitForEndOfStream(5000));
  // Stopping first ends the streaming, so the log is complete when it is read.
  ASSERT_EQ(As<IMediaControl>()->Stop(), S_OK);
  int sent = 0;
  for (const auto& call : halcyd_test::StubLog()) {
    if (call.command != DECODER_CMD_SET_OPTIONS) continue;
    ++sent;
    EXPECT_EQ(call.options.skipMode, 0u);
  }
  // Without this check the test would also pass if no options had been sent at all.
  EXPECT_GT(sent, 0);
}

TEST_F(DecoderFilterTest, ParameterCommitsWhileStreamingReachTheEngineAsWholeBlocks) {
  ConnectInput(100);
  ConnectOutput();
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  // The commits come from a second thread while the filter's own streaming goes on. Brightness and
  // contrast alternate between 100 and 101, committed one at a time, so the two may differ within
  // a block.
  std::thread settings([&] {
    for (int32_t i = 0; i < 100; ++i) {
      Commit(decoder_params::kBrightness, VT_I4, 100 + i % 2);
      Commit(decoder_params::kContrast, VT_I4, 100 + i % 2);
    }
  });
  settings.join();
  ASSERT_TRUE(sinkFilter->WaitForEndOfStream(20000));
  ASSERT_EQ(As<IMediaControl>()->Stop(), S_OK);
  for (const auto& call : halcyd_test::StubLog()) {
    if (call.command != DECODER_CMD_SET_OPTIONS) continue;
    EXPECT_EQ(call.options.deblockingStrength, 100);
    // 128 is the default, sent if the engine got its options before the first commit. Any other
    // value than these three would mean a block read half written, as would a changed strength or
    // skip mode.
    EXPECT_TRUE(call.options.brightness == 128 || call.options.brightness == 100 || call.options.brightness == 101);
    EXPECT_EQ(call.options.skipMode, 0u);
  }
}

// ---- deinterlace renegotiation -------------------------------------------------

TEST_F(DecoderFilterTest, DeinterlaceByTheEngineNeedsNoNewOutputType) {
  ConnectInput();
  ConnectOutput();
  const DWORD before = ConnectedInterlaceFlags();
  // Mode 1 leaves the interlace flags of the connected type as they were, so nothing has to be
  // renegotiated.
  ASSERT_EQ(Commit(decoder_params::kDeinterlace, VT_UI4, 1), S_OK);
  EXPECT_FALSE(raw->State().pendingRenegotiation);
  EXPECT_EQ(ConnectedInterlaceFlags(), before);
}

TEST_F(DecoderFilterTest, RendererDeinterlacingWhileStoppedReconnectsTheOutputAtOnce) {
  ConnectInput();
  ConnectOutput();
  ASSERT_EQ(ConnectedInterlaceFlags(), 0u);
  ASSERT_EQ(Commit(decoder_params::kDeinterlace, VT_UI4, 3), S_OK);
  // With the graph stopped the output reconnects within the commit, so nothing stays owed and the
  // new flags, 0x81 instead of 0, are visible at once.
  EXPECT_FALSE(raw->State().pendingRenegotiation);
  EXPECT_EQ(ConnectedInterlaceFlags(), 0x81u);
}

TEST_F(DecoderFilterTest, AChangeOwedWhileRunningSurvivesOtherCommitsAndGoesWhenUndone) {
  // Committed before the pins connect, so the output type is agreed under mode 3, and the later
  // modes are measured against it.
  ASSERT_EQ(Commit(decoder_params::kDeinterlace, VT_UI4, 3), S_OK);
  ConnectInput(1);
  ConnectOutput();
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  ASSERT_EQ(Commit(decoder_params::kDeinterlace, VT_UI4, 4), S_OK);
  EXPECT_TRUE(raw->State().pendingRenegotiation);
  ASSERT_EQ(Commit(decoder_params::kBrightness, VT_I4, 100), S_OK);
  // A commit of another parameter must not clear what is owed.
  EXPECT_TRUE(raw->State().pendingRenegotiation);
  ASSERT_EQ(Commit(decoder_params::kDeinterlace, VT_UI4, 2), S_OK);
  // Mode 2 also differs from the connected mode 3, so the change is still owed. Going back to 3
  // matches the connection again and clears it without a reconnect.
  EXPECT_TRUE(raw->State().pendingRenegotiation);
  ASSERT_EQ(Commit(decoder_params::kDeinterlace, VT_UI4, 3), S_OK);
  EXPECT_FALSE(raw->State().pendingRenegotiation);
}

}  // namespace
