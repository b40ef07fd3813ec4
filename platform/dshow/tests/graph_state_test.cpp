/*
 * Tests how the filter graph changes state, queues events and stops while its threads are busy.
 * Chain adds a source and a renderer and connects them, and can be called more than once to give
 * the graph several independent streams; NextEvent reads the graph's event queue. Tests that need
 * a set order or a held thread use mock filters, a gated sink or a renderer that waits to be
 * released. The blocked-thread cases share one test body, each supplying a function that builds
 * the graph and a check that tells when it is stuck.
 */
#include <chrono>
#include <thread>

#include "platform/dshow/errors.h"
#include "platform/dshow/tests/graph_fixture.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/mock_filter.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"

namespace {

using namespace dshow_test;
using Clock = std::chrono::steady_clock;

// The pictures follow each other without a gap: at the default spacing of 400,000 units, picture 2
// runs from 800,000 to 1,200,000. Each is 100 bytes filled with its index.
std::vector<ScriptedSample> Pictures(int n, REFERENCE_TIME spacing = UNITS / 25) {
  std::vector<ScriptedSample> samples(n);
  for (int i = 0; i < n; ++i) {
    samples[i].bytes.assign(100, uint8_t(i));
    samples[i].start = i * spacing;
    samples[i].stop = (i + 1) * spacing;
  }
  return samples;
}

class GraphState : public GraphTest {
 public:
  // source → renderer, both added; returns the renderer.
  NullRenderer* Chain(const char16_t* sourceName, const char16_t* rendererName, std::vector<ScriptedSample> samples,
                      LONG buffers = 4) {
    PushSource* source = PushSource::Create(VideoOf("YV12"));
    source->samples = std::move(samples);
    source->bufferCount = buffers;
    NullRenderer* renderer = NullRenderer::Create();
    // keep_ holds the references behind the raw pointer this returns. The source goes in just
    // before its renderer, which is why the connection below finds it at size() - 2, also on a
    // second call.
    keep_.push_back(Add(source, sourceName));
    keep_.push_back(Add(renderer, rendererName));
    EXPECT_EQ(graph->ConnectDirect(Pin(keep_[keep_.size() - 2].Get(), u"Out").Get(), Pin(renderer, u"In").Get(),
                                   nullptr),
              S_OK);
    return renderer;
  }
  LONG NextEvent(int ms) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    HRESULT hr = As<IMediaEventEx>()->GetEvent(&code, &p1, &p2, ms);
    // E_ABORT is GetEvent's answer when the time runs out, so only an empty queue gives -1.
    return hr == E_ABORT ? -1 : code;
  }
  std::vector<ComPtr<IBaseFilter>> keep_;
};

TEST_F(GraphState, StateChangesGoDownstreamFirstAndRunFromStoppedPausesFirst) {
  MockFilter* a = MockFilter::Create("A", &log);
  PinScript offers;
  offers.offered = {VideoOf("YV12")};
  a->AddOutput(u"Out", offers);
  MockFilter* b = MockFilter::Create("B", &log);
  b->AddInput(u"In");
  // Added source last, so the order is the graph's doing.
  ComPtr<IBaseFilter> sink = Add(b, u"B");
  ComPtr<IBaseFilter> source = Add(a, u"A");
  ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), Pin(sink.Get(), u"In").Get(), nullptr), S_OK);
  // Drops what was logged while adding and connecting, leaving the state changes.
  log.Clear();
  ASSERT_EQ(As<IMediaControl>()->Run(), S_OK);
  ASSERT_EQ(As<IMediaControl>()->Stop(), S_OK);
  std::vector<std::string> states;
  for (const std::string& e : log.Entries())
    if (e.ends_with(".Pause") || e.ends_with(".Run") || e.ends_with(".Stop")) states.push_back(e);
  // Each change visits the sink before the source, so a filter is ready before the one feeding it
  // starts to deliver. Run from stopped makes two full passes, Pause and then Run.
  EXPECT_EQ(states, (std::vector<std::string>{"B.Pause", "A.Pause", "B.Run", "A.Run", "B.Stop", "A.Stop"}));
}

TEST_F(GraphState, PauseIsIntermediateUntilTheRendererHoldsAPicture) {
  MockFilter* a = MockFilter::Create("A", &log);
  PinScript offers;
  offers.offered = {VideoOf("YV12")};
  MockOutputPin* out = a->AddOutput(u"Out", offers);
  ComPtr<IBaseFilter> source = Add(a, u"A");
  NullRenderer* renderer = NullRenderer::Create();
  ComPtr<IBaseFilter> sink = Add(renderer, u"R");
  ASSERT_EQ(graph->ConnectDirect(out, Pin(sink.Get(), u"In").Get(), nullptr), S_OK);

  // S_FALSE says the change has begun but is not finished: the renderer has no picture yet.
  EXPECT_EQ(As<IMediaControl>()->Pause(), S_FALSE);
  OAFilterState state = -1;
  EXPECT_EQ(As<IMediaControl>()->GetState(0, &state), VFW_S_STATE_INTERMEDIATE);
  // While the change is pending, the state reported is already the one being entered.
  EXPECT_EQ(state, State_Paused);
  // Deliver does not return while the renderer holds the picture, so it needs a thread of its own;
  // on the test's thread, Stop would not be reached.
  std::thread sender([&] {
    ComPtr<IMediaSample> sample;
    if (SUCCEEDED(out->GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0))) {
      sample->SetActualDataLength(1);
      out->Deliver(sample.Get());  // held until Stop
    }
  });
  EXPECT_EQ(As<IMediaControl>()->GetState(5000, &state), S_OK);
  EXPECT_EQ(renderer->FirstSamples(), 1);
  EXPECT_EQ(As<IMediaControl>()->Stop(), S_OK);
  // Joined only after Stop, which is what lets Deliver return. The other way round, the test would
  // hang.
  sender.join();
}

TEST_F(GraphState, OneCompleteAfterEveryRendererAndAgainAfterStop) {
  NullRenderer* fast = Chain(u"S1", u"R1", Pictures(3));
  NullRenderer* held = Chain(u"S2", u"R2", Pictures(3));
  held->holdEachRender = true;
  // Without a clock the pictures do not wait for their times, so only holdEachRender slows the
  // second renderer.
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  ASSERT_TRUE(BoundedWait([&] { return fast->Renders() == 3; }, 5000));
  EXPECT_EQ(NextEvent(100), -1);  // one renderer done is not the graph done
  // Each render of the second renderer waits to be let go.
  LONG event = -1;
  // Up to 500 tries of 10 ms, about five seconds. Each pass lets go whatever is held by then, and
  // three pictures have to get through before the renderer can finish.
  for (int i = 0; i < 500 && event == -1; ++i) {
    held->ReleaseHeld();
    event = NextEvent(10);
  }
  EXPECT_EQ(event, EC_COMPLETE);
  EXPECT_EQ(NextEvent(50), -1);

  ASSERT_EQ(As<IMediaControl>()->Stop(), S_OK);
  // A second run needs a completion from both renderers again. A count kept from the first run
  // would report the end too early or not at all.
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  event = -1;
  for (int i = 0; i < 500 && event == -1; ++i) {
    held->ReleaseHeld();
    event = NextEvent(10);
  }
  EXPECT_EQ(event, EC_COMPLETE);
  EXPECT_EQ(NextEvent(50), -1);
  As<IMediaControl>()->Stop();
}

TEST_F(GraphState, OtherEventsPassThroughInOrder) {
  ComPtr<IMediaEventSink> sink = As<IMediaEventSink>();
  // Sent through the sink interface that filters use, with no filter in the graph.
  sink->Notify(EC_ERRORABORT, E_FAIL, 0);
  sink->Notify(EC_GRAPH_CHANGED, 0, 0);
  EXPECT_EQ(NextEvent(0), EC_ERRORABORT);
  EXPECT_EQ(NextEvent(0), EC_GRAPH_CHANGED);
  EXPECT_EQ(NextEvent(0), -1);
}

TEST_F(GraphState, TheEventHandleIsSetExactlyWhileEventsWait) {
  OAEVENT handle = 0;
  ASSERT_EQ(As<IMediaEventEx>()->GetEventHandle(&handle), S_OK);
  ASSERT_NE(handle, 0);
  // The handle carries the address of an Event object, so it is waited on through that class.
  Event* waiting = reinterpret_cast<Event*>(handle);
  EXPECT_FALSE(waiting->Wait(0));
  ComPtr<IMediaEventSink> sink = As<IMediaEventSink>();
  sink->Notify(EC_ERRORABORT, E_FAIL, 0);
  // Two events, so that taking the first can be seen to leave the handle set and taking the second
  // to clear it.
  sink->Notify(EC_GRAPH_CHANGED, 0, 0);
  EXPECT_TRUE(waiting->Wait(0));
  EXPECT_EQ(NextEvent(0), EC_ERRORABORT);
  EXPECT_TRUE(waiting->Wait(0)) << "one event still waits";
  EXPECT_EQ(NextEvent(0), EC_GRAPH_CHANGED);
  EXPECT_FALSE(waiting->Wait(0));
  // The graph's own end of stream, once every renderer has sent its own.
  NullRenderer* renderer = Chain(u"S", u"R", Pictures(2));
  ASSERT_EQ(As<IMediaFilter>()->SetSyncSource(nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  // Waits on the handle alone, without calling GetEvent, as a program with its own wait loop
  // would.
  ASSERT_TRUE(waiting->Wait(5000));
  EXPECT_EQ(renderer->Renders(), 2);
  EXPECT_EQ(NextEvent(0), EC_COMPLETE);
  EXPECT_FALSE(waiting->Wait(0));
  As<IMediaControl>()->Stop();
}

// A graph whose streaming threads are all blocked somewhere when Stop comes.
struct BlockedCase {
  const char* name;
  // Builds and connects the graph, and sets the check that says its threads are stuck. The vector
  // keeps references for cases that do not use Chain, which stores its own in keep_.
  std::function<void(GraphState&, std::vector<ComPtr<IBaseFilter>>&, std::function<bool()>&)> build;
  // True starts the graph with Run, false only pauses it.
  bool run;
};

class StopWhileBlocked : public GraphState, public testing::WithParamInterface<BlockedCase> {};

TEST_P(StopWhileBlocked, ReturnsWithinOneSecond) {
  std::vector<ComPtr<IBaseFilter>> filters;
  std::function<bool()> blocked;
  GetParam().build(*this, filters, blocked);
  HRESULT hr = GetParam().run ? As<IMediaControl>()->Run() : As<IMediaControl>()->Pause();
  ASSERT_TRUE(SUCCEEDED(hr));
  ASSERT_TRUE(BoundedWait(blocked, 5000));
  // The check can see one thread's wait but not the others'. This gives the rest, such as a source
  // asking for its next buffer, time to get stuck too.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto before = Clock::now();
  EXPECT_EQ(As<IMediaControl>()->Stop(), S_OK);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Threads, StopWhileBlocked,
    testing::Values(
        // The renderer holds the paused picture; the source waits for a buffer.
        BlockedCase{"RendererWaitAndGetBuffer",
                    [](GraphState& g, auto&, auto& blocked) {
                      // With a single buffer, the picture held by the renderer leaves the source
                      // none for the second of its ten.
                      NullRenderer* r = g.Chain(u"S", u"R", Pictures(10), 1);
                      blocked = [r] { return r->FirstSamples() == 1; };
                    },
                    false},
        BlockedCase{"RendererWaitingForATimeFarAhead",
                    [](GraphState& g, auto&, auto& blocked) {
                      // The pictures are an hour apart: the first is due at 0 and is rendered,
                      // then the renderer waits on the clock for the second.
                      NullRenderer* r = g.Chain(u"S", u"R", Pictures(3, 3600 * UNITS));
                      blocked = [r] { return r->Renders() == 1; };
                    },
                    true},
        BlockedCase{"DerivedRendererWaitUntil",
                    [](GraphState& g, auto&, auto& blocked) {
                      NullRenderer* r = g.Chain(u"S", u"R", Pictures(3));
                      r->holdEachRender = true;
                      g.As<IMediaFilter>()->SetSyncSource(nullptr);
                      // True at once, so the 20 ms sleep in the test is the time this case has to
                      // reach its wait.
                      blocked = [] { return true; };
                    },
                    true},
        BlockedCase{"GatedSinkBehindAQueue",
                    [](GraphState& g, auto& filters, auto& blocked) {
                      PushSource* s = PushSource::Create(VideoOf("MP4V"));
                      s->samples = Pictures(10);
                      s->bufferCount = 1;
                      auto* t = MockTransform::Create("T", &g.log, VideoOf("MP4V"), VideoOf("YV12"), true);
                      CaptureSink* c = CaptureSink::Create();
                      // Closed before the graph starts, so the first picture to arrive is already
                      // stopped at the gate.
                      c->CloseGate();
                      filters = {g.Add(s, u"S"), g.Add(t, u"T"), g.Add(c, u"C")};
                      g.graph->ConnectDirect(GraphTest::Pin(filters[0].Get(), u"Out").Get(),
                                             GraphTest::Pin(filters[1].Get(), u"In").Get(), nullptr);
                      g.graph->ConnectDirect(GraphTest::Pin(filters[1].Get(), u"Out").Get(),
                                             GraphTest::Pin(filters[2].Get(), u"In").Get(), nullptr);
                      blocked = [c] { return c->WaitForGatedReceive(0); };
                    },
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphState, GraphConfigReconnectFromAStreamingThreadIsRefusedAtOnce) {
  PushSource* s = PushSource::Create(VideoOf("YV12"));
  s->samples = Pictures(3);
  MockFilter* m = MockFilter::Create("M", &log);
  MockInputPin* in = m->AddInput(u"In");
  // Written on the streaming thread and read by the test, hence atomic.
  std::atomic<HRESULT> answer{S_OK};
  std::atomic<int64_t> tookMs{-1};
  ComPtr<IGraphConfig> config = As<IGraphConfig>();
  in->onReceive = [&](IMediaSample*) {
    // Only the first picture asks for the reconnection; later ones pass straight through.
    if (tookMs >= 0) return S_OK;
    auto t0 = Clock::now();
    answer = config->Reconnect(in->GetConnected(), nullptr, nullptr, nullptr, nullptr, 0);
    // Stored after answer, because the test reads answer as soon as this is no longer -1.
    tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    return S_OK;
  };
  ComPtr<IBaseFilter> source = Add(s, u"S");
  ComPtr<IBaseFilter> sink = Add(m, u"M");
  ASSERT_EQ(graph->ConnectDirect(Pin(source.Get(), u"Out").Get(), in, nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(As<IMediaControl>()->Run()));
  ASSERT_TRUE(BoundedWait([&] { return tookMs >= 0; }, 5000));
  EXPECT_EQ(answer.load(), VFW_E_WRONG_STATE);
  // The refusal has to be immediate: reconnecting means stopping the stream, and a call that
  // waited for that on the streaming thread would be waiting for itself.
  EXPECT_LT(tookMs.load(), 100);
  // Stopped before the test returns, because the callback refers to its local variables.
  As<IMediaControl>()->Stop();
}

}  // namespace
