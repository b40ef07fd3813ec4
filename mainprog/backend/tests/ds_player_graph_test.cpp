// The player driving a real graph: a push source into a renderer.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "mainprog/backend/graph/ds_player.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/null_renderer.h"
#include "tests/dshow/push_source.h"
#include "tests/dshow/temp_registry.h"

namespace {

using Clock = std::chrono::steady_clock;
using dshow_test::CaptureSink;
using dshow_test::NullRenderer;
using dshow_test::PushSource;

CMediaType Mpeg4Video() {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = FourccGuid(MakeFourcc("MP4V"));
  return mt;
}

// Source → sink, built by the player's own build steps.
class PushPlayer : public CDSPlayer {
 public:
  PushPlayer(IBaseFilter* source, IBaseFilter* sink) : source_(source), sink_(sink) {}
  // Stops the thread while this class is still whole. Left to the base destructor, the thread
  // could still run after source_ and sink_ are gone and the overrides no longer apply.
  ~PushPlayer() override { StopPlayerThread(); }

  HRESULT CreateFilters() override {
    HRESULT hr = AddFilter(source_, u"Source");
    return SUCCEEDED(hr) ? AddFilter(sink_, u"Sink") : hr;
  }
  HRESULT BuildGraph() override { return ConnectFilters(source_, sink_, false); }

 private:
  FilterWrapper source_, sink_;
};

// Returns a new source whose reference the caller takes over with Attach. Only the first sample is
// marked as a sync point, and its bytes carry the picture's index.
PushSource* SourceOf(size_t pictures) {
  PushSource* source = PushSource::Create(Mpeg4Video());
  for (size_t i = 0; i < pictures; ++i) {
    dshow_test::ScriptedSample sample;
    sample.bytes.assign(64, uint8_t(i));
    sample.sync = i == 0;
    source->samples.push_back(sample);
  }
  source->StampAtRate(25, 1);
  return source;
}

class PlayerWithRealGraph : public ::testing::Test {
 protected:
  dshow_test::TempRegistry registry;
};

// Repeats the state changes without pausing between them, so that a race or deadlock between the
// player and the streaming side has many chances to appear.
TEST_F(PlayerWithRealGraph, SurvivesManyRunPauseStopCycles) {
  ComPtr<IBaseFilter> source, renderer;
  source.Attach(SourceOf(10));
  renderer.Attach(NullRenderer::Create());
  PushPlayer player(source.Get(), renderer.Get());
  ASSERT_EQ(player.Init(), S_OK);
  for (int cycle = 0; cycle < 200; ++cycle) {
    ASSERT_EQ(player.Run(false), S_OK) << "cycle " << cycle;
    ASSERT_EQ(player.Pause(false), S_OK) << "cycle " << cycle;
    ASSERT_EQ(player.Stop(false), S_OK) << "cycle " << cycle;
  }
  EXPECT_EQ(player.GetState(0), kPlayerStopped);
}

TEST_F(PlayerWithRealGraph, PlaysToTheEndAndStopsThere) {
  ComPtr<IBaseFilter> source, renderer;
  source.Attach(SourceOf(3));
  NullRenderer* nullRenderer = NullRenderer::Create();
  renderer.Attach(nullRenderer);
  PushPlayer player(source.Get(), renderer.Get());
  ASSERT_EQ(player.Init(), S_OK);
  ASSERT_EQ(player.Run(false), S_OK);
  // The wait is bounded so that a lost end-of-stream event fails the test instead of hanging it.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (player.GetState(0) != kPlayerStopped && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(player.GetState(0), kPlayerStopped) << "EC_COMPLETE stopped the graph";
  EXPECT_EQ(nullRenderer->Renders(), 3);
}

TEST_F(PlayerWithRealGraph, DestroyingAPlayerWhoseSinkHoldsASampleTakesUnderASecond) {
  ComPtr<IBaseFilter> source, sink;
  source.Attach(SourceOf(10));
  CaptureSink* capture = CaptureSink::Create();
  sink.Attach(capture);
  capture->CloseGate();
  auto player = std::make_unique<PushPlayer>(source.Get(), sink.Get());
  ASSERT_EQ(player->Init(), S_OK);
  ASSERT_EQ(player->Run(false), S_OK);
  // Makes sure a sample is really stuck in the sink before timing starts; without it the player
  // might be destroyed while idle, which says nothing about a blocked delivery.
  ASSERT_TRUE(capture->WaitForGatedReceive(2000));
  const auto start = Clock::now();
  player.reset();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 1000);
}

// A player whose idle wait ends with the graph's next event: a filter
// giving up, told while the player waits, ends play at once instead of at
// the next 100 ms poll.
TEST_F(PlayerWithRealGraph, AnEventEndsTheIdleWaitAtOnce) {
  class TimedPlayer : public PushPlayer {
   public:
    using PushPlayer::PushPlayer;
    // Stops the thread before `completed` is destroyed, as OnComplete may still set it. The
    // PushPlayer destructor then stops the thread once more, so StopPlayerThread has to bear a
    // repeated call.
    ~TimedPlayer() override { StopPlayerThread(); }
    Event completed{false, false};

   protected:
    HRESULT OnComplete() override {
      const HRESULT hr = PushPlayer::OnComplete();
      // Set after the base class has finished, so the next round's Run does not overlap the
      // handling of this completion.
      completed.Set();
      return hr;
    }
  };
  ComPtr<IBaseFilter> source, sink;
  source.Attach(SourceOf(1));
  CaptureSink* capture = CaptureSink::Create();
  sink.Attach(capture);
  capture->CloseGate();  // play stays under way until the abort
  TimedPlayer player(source.Get(), sink.Get());
  ASSERT_EQ(player.Init(), S_OK);
  ComPtr<IMediaEventSink> events;
  ASSERT_EQ(player.Graph()->QueryInterface(IMediaEventSink::iid, events.ReleaseAndGetVoidAddress()), S_OK);
  // Ends told from 20 to 86 ms after the player began to wait: waiting for
  // its 100 ms poll, five of the seven would take 30 ms or more.
  int slow = 0;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(player.Run(false), S_OK);
    // The delays are 20, 31, 42, 53, 64, 75 and 86 ms, which leave 80, 69, 58, 47, 36, 25 and 14
    // ms to a poll at 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 11 * i));
    const auto told = Clock::now();
    events->Notify(EC_ERRORABORT, E_FAIL, 0);
    ASSERT_TRUE(player.completed.Wait(2000));
    if (Clock::now() - told >= std::chrono::milliseconds(30)) ++slow;
  }
  // Two slow rounds are tolerated as scheduling delays, still well below the five that polling
  // alone would give.
  EXPECT_LE(slow, 2);
}

}  // namespace
