/*
 * Plays scripted samples from a push source into a renderer and checks what is shown when, through
 * pause, run, flush and stop. The source delivers on its own thread and the renderer holds that
 * thread in Receive while paused, so the tests poll with bounded waits for states they cannot see
 * at once. Playback joins both filters to a stub graph that gathers events and to a recorder that
 * gathers quality messages. A clock, where a test uses one, is set before Pause.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/com/com_ptr.h"
#include "platform/dshow/clock.h"
#include "platform/dshow/errors.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/graph_state.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/stub_graph.h"

namespace {

using namespace dshow_test;

// Reference times count units of 100 ns, so a millisecond is 10000 of them and the 400000 used
// below is 40 ms.
constexpr REFERENCE_TIME kMs = MILLISECONDS;

// Records the quality messages a source pin receives.
class QualityRecorder : public ComObject<IQualityControl> {
 public:
  HRESULT Notify(IBaseFilter*, Quality q) override {
    // Messages may arrive on the streaming thread while the test reads them.
    std::lock_guard lock(mutex);
    messages.push_back(q);
    return S_OK;
  }
  HRESULT SetSink(IQualityControl*) override { return S_OK; }
  // Returns a copy made under the lock, so the caller can go through it while more messages
  // arrive.
  std::vector<Quality> Messages() {
    std::lock_guard lock(mutex);
    return messages;
  }
  std::mutex mutex;
  std::vector<Quality> messages;
};

// Source → renderer inside a stub graph that collects their events.
struct Playback {
  ComPtr<StubGraph> graph;
  ComPtr<PushSource> source;
  ComPtr<NullRenderer> renderer;
  ComPtr<QualityRecorder> quality;

  // Makes one sample per start time, each 40 ms long and filled with its own index. An empty list
  // makes a stream that ends without a sample.
  explicit Playback(std::vector<REFERENCE_TIME> starts) {
    graph.Attach(new StubGraph);
    CMediaType type(MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_YV12);
    source.Attach(PushSource::Create(type));
    for (size_t i = 0; i < starts.size(); ++i) {
      ScriptedSample s;
      s.bytes.assign(16, uint8_t(i));
      s.start = starts[i];
      s.stop = starts[i] + 40 * kMs;
      source->samples.push_back(s);
    }
    renderer.Attach(NullRenderer::Create());
    graph->Join(source.Get(), u"source");
    graph->Join(renderer.Get(), u"renderer");
    quality.Attach(new QualityRecorder);
    source->Output()->SetSink(quality.Get());
    EXPECT_EQ(source->Output()->Connect(renderer->GetPin(0), nullptr), S_OK);
  }
  ~Playback() {
    // Stop comes first so that the source's thread has ended before the pins are disconnected and
    // the filters leave the graph.
    Stop();
    source->Output()->Disconnect();
    renderer->GetPin(0)->Disconnect();
    source->JoinFilterGraph(nullptr, nullptr);
    renderer->JoinFilterGraph(nullptr, nullptr);
  }
  HRESULT Pause() { return PauseAll({renderer.Get(), source.Get()}); }
  HRESULT Run(REFERENCE_TIME tStart) { return RunAll({renderer.Get(), source.Get()}, tStart); }
  HRESULT Stop() { return StopAll({renderer.Get(), source.Get()}); }
  // Gives only the result code: S_OK once the state is reached, VFW_S_STATE_INTERMEDIATE while a
  // pause still waits for its first sample. With 0 ms it does not wait, which suits polling.
  HRESULT RendererState(DWORD ms) {
    FILTER_STATE s;
    return renderer->GetState(ms, &s);
  }
};

TEST(RendererPause, HoldsTheFirstSampleShowsItOnceAndRendersItAgainOnRun) {
  Playback p({0, 400000, 800000});
  // No clock: samples render as soon as the renderer runs.
  EXPECT_EQ(p.RendererState(0), S_OK);  // stopped
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  // Leaves time for a wrongly repeated or early picture to show up in the counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(p.renderer->FirstSamples(), 1);
  EXPECT_EQ(p.renderer->Renders(), 0);

  ASSERT_EQ(p.Run(0), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.graph->Count(EC_COMPLETE) == 1; }, 5000));
  EXPECT_EQ(p.renderer->Renders(), 3);  // the held picture once more, then the rest
  EXPECT_EQ(p.renderer->FirstSamples(), 1);
  auto events = p.graph->Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].param1, S_OK);
  // Cast to IBaseFilter before the comparison, since the address of a base can differ from that of
  // the whole object.
  EXPECT_EQ(events[0].param2, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(p.renderer.Get())));
  EXPECT_TRUE(p.quality->Messages().empty());  // no clock, no quality messages
}

TEST(RendererPause, UnconnectedRendererIsCuedAtOnce) {
  Playback p({0});
  p.renderer->GetPin(0)->Disconnect();
  p.source->Output()->Disconnect();
  ASSERT_EQ(p.renderer->Pause(), S_OK);
  // No polling here: without a connection no sample can come, so the pause must be complete at
  // once.
  EXPECT_EQ(p.RendererState(0), S_OK);
  ASSERT_EQ(p.renderer->Stop(), S_OK);
}

TEST(RendererPause, EndOfStreamWithoutSamplesCompletesThePauseAndCompletesOnRun) {
  Playback p({});
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  EXPECT_EQ(p.graph->Count(EC_COMPLETE), 0);  // paused: not yet
  ASSERT_EQ(p.Run(0), S_OK);
  // Checked without waiting: the end of the stream came during the pause, so the event must be
  // there when Run returns.
  EXPECT_EQ(p.graph->Count(EC_COMPLETE), 1);
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_EQ(p.Run(0), S_OK);
  EXPECT_EQ(p.graph->Count(EC_COMPLETE), 1);  // once per stream
}

TEST(RendererPause, StopReleasesTheHeldSampleAndTheStreamingThread) {
  Playback p({0, 400000});
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(p.Stop(), S_OK);  // joins the source thread held in Receive
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(p.renderer->Renders(), 0);
  EXPECT_FALSE(p.renderer->IsCued());
}

TEST(RendererPause, FlushWhilePausedDropsTheHeldSampleAndShowsTheNext) {
  Playback p({0, 400000});
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  IPin* in = p.renderer->GetPin(0);
  ASSERT_EQ(in->BeginFlush(), S_OK);
  EXPECT_FALSE(p.renderer->IsCued());
  // With the held picture gone, the pause is incomplete again until another sample arrives.
  EXPECT_EQ(p.RendererState(0), VFW_S_STATE_INTERMEDIATE);
  ASSERT_EQ(in->EndFlush(), S_OK);
  // The source's first Receive returned S_FALSE and ended its pass; the
  // next sample after the flush is shown as the new paused picture.
  ComPtr<IMediaSample> s;
  ASSERT_EQ(p.source->Output()->GetDeliveryBuffer(s.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  // Delivered on a thread of its own, because the paused renderer keeps the caller in Receive.
  std::thread deliver([&] { p.source->Output()->Deliver(s.Get()); });
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  EXPECT_EQ(p.renderer->FirstSamples(), 2);
  // Has to come before the join, as stopping is what lets the delivering thread return.
  ASSERT_EQ(p.Stop(), S_OK);
  deliver.join();
}

TEST(RendererClock, SamplesRenderNoEarlierThanDueAndLateOnesAtOnceWithQuality) {
  Playback p({0, 40 * kMs, 80 * kMs});
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(CSystemClock::Create(clock.ReleaseAndGetAddressOf()), S_OK);
  p.renderer->SetSyncSource(clock.Get());
  p.source->SetSyncSource(clock.Get());
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  // A start 10 ms ahead leaves time for the filters to run before the first sample is due.
  REFERENCE_TIME tStart = CSystemClock::Now() + 10 * kMs;
  ASSERT_EQ(p.Run(tStart), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.graph->Count(EC_COMPLETE) == 1; }, 5000));
  auto log = p.renderer->RenderLog();
  ASSERT_EQ(log.size(), 3u);
  // A sample is due at the start of the run plus its own start time.
  for (const auto& r : log) EXPECT_GE(r.clockTime, tStart + r.start);
  auto messages = p.quality->Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].TimeStamp, 40 * kMs);
  // A proportion of 1000 stands for the normal rate.
  EXPECT_EQ(messages[1].Proportion, 1000);

  // Again with a start long past: every sample is late and goes at once.
  ASSERT_EQ(p.Stop(), S_OK);
  // Cleared without the lock, which is fine only because the playback has been stopped.
  p.quality->messages.clear();
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  auto t0 = std::chrono::steady_clock::now();
  // The start lies 10 seconds back, so even the last sample, stamped 80 ms, is long overdue.
  ASSERT_EQ(p.Run(CSystemClock::Now() - 10 * UNITS), S_OK);
  // The graph still counts the event of the first run, so the second one makes two.
  ASSERT_TRUE(BoundedWait([&] { return p.graph->Count(EC_COMPLETE) == 2; }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  messages = p.quality->Messages();
  ASSERT_EQ(messages.size(), 3u);
  for (const Quality& q : messages) {
    EXPECT_EQ(q.Type, Famine);
    EXPECT_GT(q.Late, 0);
  }
}

TEST(RendererClock, WithoutAClockSamplesRenderAtOnceWithoutQualityMessages) {
  // The stamps reach 20 seconds, yet the stream must end within 2: without a clock they are not
  // waited for.
  Playback p({0, 10 * UNITS, 20 * UNITS});
  ASSERT_EQ(p.Pause(), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
  ASSERT_EQ(p.Run(CSystemClock::Now()), S_OK);
  ASSERT_TRUE(BoundedWait([&] { return p.graph->Count(EC_COMPLETE) == 1; }, 2000));
  EXPECT_TRUE(p.quality->Messages().empty());
}

TEST(RendererWaits, ClockWaitAndWaitUntilReturnWithinASecondOfStop) {
  {
    // A sample due in an hour.
    Playback p({0, 36000 * UNITS});
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(CSystemClock::Create(clock.ReleaseAndGetAddressOf()), S_OK);
    p.renderer->SetSyncSource(clock.Get());
    ASSERT_EQ(p.Pause(), S_OK);
    ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
    ASSERT_EQ(p.Run(CSystemClock::Now()), S_OK);
    ASSERT_TRUE(BoundedWait([&] { return p.renderer->Renders() == 1; }, 5000));
    // Gives the streaming thread time to get from the first picture into the wait for the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(p.Stop(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  }
  {
    // A renderer that holds every picture until released.
    Playback p({0});
    // Set before Pause, so that it already holds for the first picture.
    p.renderer->holdEachRender = true;
    ASSERT_EQ(p.Pause(), S_OK);
    ASSERT_TRUE(BoundedWait([&] { return p.RendererState(0) == S_OK; }, 5000));
    ASSERT_EQ(p.Run(0), S_OK);
    ASSERT_TRUE(BoundedWait([&] { return p.renderer->Renders() == 1; }, 5000));
    auto t0 = std::chrono::steady_clock::now();
    // ReleaseHeld is never called here, so Stop itself has to end the hold.
    ASSERT_EQ(p.Stop(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(p.renderer->holdResults, 1);
  }
}

}  // namespace
