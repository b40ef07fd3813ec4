// The engine behind the bridge, offscreen: the user interface's event loop
// keeps turning while streams open, play and seek, and the latest seek
// wins.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

// Views whose every picture holds the streaming thread for two seconds
// while `stall` is set, as a decoder stuck on each picture would.
class StallingView : public pelisk_test::FakeCodecView {
 public:
  explicit StallingView(const std::atomic<bool>* stall) : FakeCodecView(16, 16), stall_(stall) {}
  HRESULT FetchPictureData() override {
    if (stall_->load()) std::this_thread::sleep_for(std::chrono::seconds(2));
    return FakeCodecView::FetchPictureData();
  }

 private:
  const std::atomic<bool>* stall_;
};

class StallingViews : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int) override { return std::make_unique<StallingView>(&stall); }
  std::atomic<bool> stall = false;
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

// The streaming thread stuck two seconds on every picture: the loop keeps
// turning, and the seeks given meanwhile run once the engine is free, the
// latest winning.
TEST_F(EngineBridgeOffscreen, AStreamStuckOnEveryPictureNeverStallsTheLoop) {
  qint64 machine = 0;
  {
    LoopProbe idle;
    Spin([] { return false; }, 500);
    machine = idle.WorstStallMs();
  }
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

  LoopProbe probe;
  stalling.stall = true;
  bridge->SetUseClock(false);
  bridge->PlayPause();
  // Commands given while the stream is stuck: a few seeks, spread out.
  int32_t last = 0;
  for (int i = 1; i <= 5; ++i) {
    Spin([] { return false; }, 300);
    last = (i * 7) % count;
    bridge->GoToFrame(last, true);
  }
  Spin([] { return false; }, 2500);
  const qint64 worst = probe.WorstStallMs();
  stalling.stall = false;
  ASSERT_TRUE(Spin([&] { return lastPosition == last; }, 30000));
  EXPECT_EQ(bridge->Navigator().CurrentPosition(), last);
  bridge.reset();
  EXPECT_LT(worst, kStallBoundMs + machine) << "the event loop stalled; the idle machine alone " << machine << " ms";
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
