// The engine behind the bridge, offscreen: the user interface's event loop
// keeps turning while streams open, play and seek, and the latest seek
// wins.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/qt/engine_bridge.h"
#include "mainprog/backend/qt/tests/event_loop.h"
#include "mainprog/backend/tests/fake_codec_view.h"
#include "mainprog/backend/video/headless_playback_window.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/sanitizer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using pelisk_test::Spin;
using test_support::kSanitizerSlowdown;

class FakeViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<pelisk_test::FakeCodecView>(16, 16); }
};

// Views that hold the streaming thread in a picture while `hold` is set,
// as a decoder stuck on it would, until the test lets it go. A stream held
// far longer than any test waits goes on by itself, so a user interface
// that waits for the stream ends the test as a failure rather than a hang.
class StreamHold {
 public:
  void Set() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // Whether the streaming thread is held in a picture now.
  bool Holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  void Enter() {
    std::unique_lock lock(mutex_);
    if (!hold_) return;
    holding_ = true;
    // Not let go in time: the stream goes on for good.
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !hold_; })) hold_ = false;
    holding_ = false;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false, holding_ = false;
};

class StallingView : public pelisk_test::FakeCodecView {
 public:
  explicit StallingView(StreamHold* hold) : FakeCodecView(16, 16), hold_(hold) {}
  HRESULT FetchPictureData() override {
    hold_->Enter();
    return FakeCodecView::FetchPictureData();
  }

 private:
  StreamHold* hold_;
};

class StallingViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<StallingView>(&hold); }
  StreamHold hold;
};

// A turn of the loop longer than this, beyond what the machine alone costs,
// is a wait for the engine. The loop's own work (the engine's queued
// signals) takes several times as long under a sanitizer, and the engine's
// threads then keep the machine busier than the idle measure shows.
constexpr qint64 kStallBoundMs = 30 * kSanitizerSlowdown;

// Measures the longest time the event loop went without turning.
class LoopProbe {
 public:
  LoopProbe() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      worst_ = std::max(worst_, now - last_ - 10);
      last_ = now;
    });
    clock_.start();
    timer_.start(10);
  }
  qint64 WorstStallMs() const { return worst_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0, worst_ = 0;
};

class EngineBridgeOffscreen : public ::testing::Test {
 protected:
  EngineBridgeOffscreen() { SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER); }
  ~EngineBridgeOffscreen() override { SetAppDirectoryForTesting({}); }

  dshow_test::TempRegistry registry;
  test_support::TempDir dir;
  SettingsStore settings;
  FakeViews views;
  HeadlessWindowFactory windows;
};

TEST_F(EngineBridgeOffscreen, TheEventLoopNeverStallsWhileTheEngineWorks) {
  // What the machine itself costs the loop (a loaded machine descheduling
  // this thread), measured with no engine at all.
  qint64 machine = 0;
  {
    LoopProbe idle;
    Spin([] { return false; }, 1000);
    machine = idle.WorstStallMs();
  }
  LoopProbe probe;
  auto bridge = std::make_unique<EngineBridge>(&settings, &views, &windows);
  int openResult = 1;
  int positionedCount = 0, lastPosition = -1, pictures = 0, ends = 0;
  QObject::connect(bridge.get(), &EngineBridge::opened, bridge.get(), [&](qint32 hr, qint32) { openResult = hr; });
  QObject::connect(bridge.get(), &EngineBridge::positioned, bridge.get(), [&](qint32, qint32 position) {
    ++positionedCount;
    lastPosition = position;
  });
  QObject::connect(bridge.get(), &EngineBridge::engineMessage, bridge.get(), [&](int message) {
    if (message == static_cast<int>(EngineMessage::kPictureShown)) ++pictures;
    if (message == static_cast<int>(EngineMessage::kEndOfStream)) ++ends;
  });

  bridge->Open(dir.File("stream.vlmix"), test_support::TestDataPath("ts_h264_aac.ts"), true);
  ASSERT_TRUE(Spin([&] { return openResult != 1; }, 20000));
  ASSERT_EQ(openResult, S_OK);
  const int32_t count = bridge->Navigator().GetFrameCount();
  ASSERT_GT(count, 10);

  bridge->SetUseClock(false);
  bridge->PlayPause();
  ASSERT_TRUE(Spin([&] { return ends > 0; }, 20000));
  EXPECT_GT(pictures, 0);
  bridge->PauseAndWait(10);

  for (int i = 0; i < 200; ++i) bridge->GoToFrame((i * 7) % count, true);
  const int32_t last = (199 * 7) % count;
  bridge->Flush();  // blocks the test only: the probe has seen the loop until here
  const qint64 worst = probe.WorstStallMs();
  ASSERT_TRUE(Spin([&] { return lastPosition == last; }, 20000));
  // The first seek may have started; every later one but the last was
  // replaced while it waited.
  EXPECT_LE(positionedCount, 2);
  EXPECT_EQ(bridge->Navigator().CurrentPosition(), last);
  bridge.reset();
  EXPECT_LT(worst, kStallBoundMs + machine) << "the event loop stalled; the idle machine alone " << machine << " ms";
}

// The streaming thread stuck in a picture: commands given meanwhile return
// and events posted meanwhile are handled while it is still stuck, and the
// seeks run once the engine is free, the latest winning.
TEST_F(EngineBridgeOffscreen, AStreamStuckInAPictureNeverStallsTheLoop) {
  StallingViews stalling;
  auto bridge = std::make_unique<EngineBridge>(&settings, &stalling, &windows);
  int openResult = 1;
  int lastPosition = -1;
  QObject::connect(bridge.get(), &EngineBridge::opened, bridge.get(), [&](qint32 hr, qint32) { openResult = hr; });
  QObject::connect(bridge.get(), &EngineBridge::positioned, bridge.get(),
                   [&](qint32, qint32 position) { lastPosition = position; });
  bridge->Open(dir.File("stream.vlmix"), test_support::TestDataPath("ves_mpeg2.m2v"), true);
  ASSERT_TRUE(Spin([&] { return openResult != 1; }, 20000));
  ASSERT_EQ(openResult, S_OK);
  const int32_t count = bridge->Navigator().GetFrameCount();
  ASSERT_GT(count, 10);

  stalling.hold.Set();
  bridge->SetUseClock(false);
  bridge->PlayPause();
  ASSERT_TRUE(Spin([&] { return stalling.hold.Holding(); }, 20000));
  // Commands given while the stream is stuck: a few seeks, spread out, each
  // followed by an event that must be handled before the stream moves on.
  int32_t last = 0;
  for (int i = 1; i <= 5; ++i) {
    pelisk_test::SpinFor(100);
    last = (i * 7) % count;
    bridge->GoToFrame(last, true);
    EXPECT_TRUE(stalling.hold.Holding()) << "seek " << i << " waited for the stream";
    bool handled = false, heldWhenHandled = false;
    QTimer::singleShot(0, bridge.get(), [&] {
      handled = true;
      heldWhenHandled = stalling.hold.Holding();
    });
    ASSERT_TRUE(Spin([&] { return handled; }, 120000));
    EXPECT_TRUE(heldWhenHandled) << "the loop waited for the stream after seek " << i;
  }
  stalling.hold.Release();
  ASSERT_TRUE(Spin([&] { return lastPosition == last; }, 30000));
  EXPECT_EQ(bridge->Navigator().CurrentPosition(), last);
  bridge.reset();
}

TEST_F(EngineBridgeOffscreen, ACancelledIndexStepSaysSo) {
  auto bridge = std::make_unique<EngineBridge>(&settings, &views, &windows);
  int openResult = 1;
  std::vector<std::string> messages;
  QObject::connect(bridge.get(), &EngineBridge::opened, bridge.get(), [&](qint32 hr, qint32) { openResult = hr; });
  QObject::connect(bridge.get(), &EngineBridge::message, bridge.get(),
                   [&](const QString& text, const QString&, int) { messages.push_back(text.toStdString()); });
  bridge->CancelIndexing();
  bridge->Open(dir.File("stream.vlmix"), test_support::TestDataPath("ts_h264_aac.ts"), true);
  bridge->CancelIndexing();
  ASSERT_TRUE(Spin([&] { return openResult != 1; }, 20000));
  // The index may have been complete before the cancel was seen.
  if (FAILED(openResult)) {
    EXPECT_EQ(messages, std::vector<std::string>{"Index creating canceled."});
  }
  EXPECT_FALSE(SUCCEEDED(openResult) && !bridge->Navigator().IsOpen());
}

}  // namespace
