// Pictures coming faster than the window paints: the engine publishes each
// one undrawn and only the pictures the window takes are converted. What
// the window takes, whenever it takes it, is the newest picture drawn
// exactly as it would have been drawn at once; pausing, seeking and
// stepping show the right picture; every picture still reaches its record.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "mainprog/backend/render/render_frame.h"
#include "mainprog/backend/tests/opened_stream.h"

namespace {

using namespace std::chrono_literals;
using pelisk_test::OpenedStream;

// Whether `shown` holds the same bytes as the manager's last picture drawn
// at once with the current settings.
bool DrawnAsAtOnce(const std::shared_ptr<const RgbPicture>& shown, const CGraphManager& manager,
                   const SettingsStore& settings) {
  if (!shown) return false;
  RenderSurface reference;
  if (FAILED(reference.Create(shown->width, shown->height))) return false;
  if (FAILED(RenderFrame(reference, manager.LastPicture(), manager.View(), *settings.Current(), nullptr))) return false;
  const auto drawn = reference.Published();
  return drawn->pitch == shown->pitch &&
         std::memcmp(drawn->bits.get(), shown->bits.get(), size_t(shown->pitch) * size_t(shown->height)) == 0;
}

// A window that paints only every third picture it is told of, as a slow
// one would, and checks each picture it takes.
class SlowPainterWindow : public HeadlessPlaybackWindow {
 public:
  SlowPainterWindow(CGraphManager* const* manager, const SettingsStore* settings)
      : manager_(manager), settings_(settings) {}
  void PicturePublished() override {
    HeadlessPlaybackWindow::PicturePublished();
    // Told on the streaming thread, right after the publish: the last
    // picture is the one published.
    if (!*manager_ || Published() % 3 != 0) return;
    painted.fetch_add(1);
    if (!DrawnAsAtOnce(Surface().Published(), **manager_, *settings_)) wrong.fetch_add(1);
  }
  std::atomic<int> painted{0}, wrong{0};

 private:
  CGraphManager* const* manager_;
  const SettingsStore* settings_;
};

class SlowPainterWindows : public VideoWindowFactory {
 public:
  SlowPainterWindows(CGraphManager* const* manager, const SettingsStore* settings)
      : manager_(manager), settings_(settings) {}
  std::unique_ptr<PlaybackWindow> Create(int width, int height, CodecView*, HRESULT* hr) override {
    auto window = std::make_unique<SlowPainterWindow>(manager_, settings_);
    window->SetPictureSize(width, height);
    *hr = window->Surface().Create(width, height, RenderSurface::Creation::kWindow);
    last = window.get();
    return window;
  }
  SlowPainterWindow* last = nullptr;

 private:
  CGraphManager* const* manager_;
  const SettingsStore* settings_;
};

struct PaintingCase {
  const char* stream;
  int32_t colourMode;
};

class SlowPainter : public ::testing::TestWithParam<PaintingCase> {};

TEST_P(SlowPainter, TakesTheNewestPictureDrawnAsAtOnceAndPauseSeekAndStepShowTheirOwn) {
  OpenedStream stream(GetParam().stream);
  AppSettings settings = *stream.parts.settings.Current();
  settings.m_eVPresentMode = GetParam().colourMode;
  stream.parts.settings.Publish(settings);
  SlowPainterWindows windows(&stream.manager, &stream.parts.settings);
  stream.graphParts.windows = &windows;
  ASSERT_NO_FATAL_FAILURE(stream.Open());
  ASSERT_NE(windows.last, nullptr);
  const auto shownIsLast = [&](const std::string& where) {
    EXPECT_TRUE(DrawnAsAtOnce(windows.last->Surface().Published(), *stream.manager, stream.parts.settings)) << where;
  };

  ASSERT_EQ(stream.navigator.GoToFrame(0, true), S_OK);
  ASSERT_EQ(stream.manager->PlayFromCurrentFrame(), S_OK);
  ASSERT_TRUE(stream.WaitForEnd(20s));
  ASSERT_EQ(stream.navigator.PauseAndWait(10), S_OK);
  EXPECT_GT(windows.last->painted.load(), 0);
  EXPECT_EQ(windows.last->wrong.load(), 0);
  shownIsLast("after the end");
  const int32_t count = stream.navigator.GetFrameCount();
  ASSERT_EQ(size_t(count), stream.expected.size());
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(stream.HashOnRecord(i), stream.ExpectedAt(i)) << "record " << i;

  for (const int32_t target : {count - 1, 0, count / 2, 3}) {
    ASSERT_EQ(stream.navigator.GoToFrame(target, true), S_OK) << target;
    EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(target)) << "record " << target;
    shownIsLast("seek to " + std::to_string(target));
  }
  for (int step = 0; step < 4; ++step) {
    ASSERT_EQ(step < 2 ? stream.navigator.GoToNextFrame() : stream.navigator.GoToPrevFrame(), S_OK);
    EXPECT_EQ(stream.ShownHash(), stream.ExpectedAt(stream.navigator.CurrentPosition())) << "step " << step;
    shownIsLast("step " + std::to_string(step));
  }
  EXPECT_EQ(windows.last->wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, SlowPainter,
                         ::testing::Values(PaintingCase{"ves_mpeg2.m2v", 0}, PaintingCase{"ts_h264_aac.ts", 0},
                                           PaintingCase{"ves_mpeg2_interlaced.m2v", 2}),
                         [](const ::testing::TestParamInfo<PaintingCase>& info) {
                           return test_support::FixtureTestName(info.param.stream) + "_mode" +
                                  std::to_string(info.param.colourMode);
                         });

}  // namespace
